/*
 * Drives compute_engine_ranges with hand-built package entries and checks the ranges, changes,
 * conflicts, kept declarations and debug events that come out. A package entry holds a pointer to
 * its Engines, so the tests keep those values in locals that outlive the call. Where the engine
 * list is left empty, node, npm and yarn are computed. Ranges are compared as text, so the
 * expected strings pin the printed form as well as the meaning. Order is checked too: packages are
 * handled by name, which decides whose range wins when two are disjoint.
 */
#include "zul/engine/compute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "debug_events.h"
#include "zul/diag/capture.h"

namespace zul::engine {
namespace {

using common::Engines;
using common::PackageEngines;
using diag::CapturedEvent;
using semver::Precision;

constexpr std::string_view kTarget = "mevo_zul::compute";

Engines map(Engines::Map m) { return Engines{std::move(m)}; }
Engines list(Engines::List l) { return Engines{std::move(l)}; }

// The node pass alone, over the packages in the order given.
ComputeResult compute_node(std::vector<PackageEngines> packages) {
  // Root engines and precision stay at their defaults, so no root pass runs and ranges print in
  // full, as ^16.0.0.
  ComputeInput input;
  input.package_engines = std::move(packages);
  input.engines = {Engine::Node};
  return compute_engine_ranges(input);
}

TEST(EngineRangeOfPackage, MapByExactKeyListBySubstring) {
  struct Case {
    Engines engines;
    Engine engine;
    std::optional<std::string> expected;
  };
  // A map needs the exact key, so Node does not answer for node. A list gives the first entry
  // containing the name, with the name cut out wherever it occurs: npm is found inside "pnpm >=7",
  // which leaves "p >=7" and hides the later "npm >=6". An entry that is the bare name gives an
  // empty text, which differs from the nullopt of an engine that is not mentioned.
  const Case cases[] = {
      {map({{"node", ">=14"}}), Engine::Node, ">=14"},
      {map({{"Node", ">=14"}}), Engine::Node, std::nullopt},
      {map({{"node", ">=14"}}), Engine::Npm, std::nullopt},
      {list({"node >=14", "npm >=6"}), Engine::Node, ">=14"},
      {list({"node >=14", "npm >=6"}), Engine::Npm, ">=6"},
      {list({"pnpm >=7", "npm >=6"}), Engine::Npm, "p >=7"},
      {list({" node >= 14 node "}), Engine::Node, ">= 14"},
      // Unicode White_Space goes too, as in range texts.
      {list({"node\u00a0>=14\u3000"}), Engine::Node, ">=14"},
      {list({"node"}), Engine::Node, ""},
      {list({"yarn 1"}), Engine::Node, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_range_of_package(c.engines, c.engine), c.expected);
  }
}

// One input and its expected outcome. It owns the Engines values; the compute input only points at
// them.
struct Scenario {
  const char* name;
  std::optional<Engines::Map> root;
  std::vector<std::pair<std::string, Engines>> packages;
  Precision precision;
  std::string node;  // computed node range
  std::vector<Change> changes;
};

TEST(ComputeEngineRanges, Scenarios) {
  // Changes compare text, not meaning: ">= 16" becomes ">=16.0.0" and is a change, while
  // ">=16.0.0" is printed back alike and is none. An undeclared engine counts as "*". Major
  // precision drops trailing zero parts, so ^18.0.0 prints as ^18 but >=9.1 keeps its minor.
  const Scenario scenarios[] = {
      {"nothing at all", std::nullopt, {}, Precision::Patch, "*", {}},
      {"declared range narrowed",
       Engines::Map{{"node", ">=16"}},
       {{"a", map({{"node", "^18.0.0"}})}},
       Precision::Patch,
       "^18.0.0",
       {{Engine::Node, ">=16", "^18.0.0"}}},
      {"unparseable range is skipped",
       std::nullopt,
       {{"a", map({{"node", "latest"}})}, {"b", map({{"node", ">=14"}})}},
       Precision::Patch,
       ">=14.0.0",
       {{Engine::Node, "*", ">=14.0.0"}}},
      {"list engines", std::nullopt, {{"a", list({"node >= 14"})}}, Precision::Patch, ">=14.0.0",
       {{Engine::Node, "*", ">=14.0.0"}}},
      {"declared star, nothing narrows", Engines::Map{{"node", "*"}}, {{"a", map({{"npm", "*"}})}},
       Precision::Patch, "*", {}},
      {"declared range written differently", Engines::Map{{"node", ">= 16"}}, {}, Precision::Patch,
       ">=16.0.0", {{Engine::Node, ">= 16", ">=16.0.0"}}},
      {"declared range written the same", Engines::Map{{"node", ">=16.0.0"}}, {}, Precision::Patch,
       ">=16.0.0", {}},
      {"major precision", std::nullopt, {{"a", map({{"node", "^18.0.0"}, {"npm", ">=9.1"}})}},
       Precision::Major, "^18", {{Engine::Node, "*", "^18"}, {Engine::Npm, "*", ">=9.1"}}},
      {"root entry among packages", Engines::Map{{"yarn", ">=1"}}, {{"", map({{"yarn", "^1.22.0"}})}},
       Precision::Patch, "*", {{Engine::Yarn, ">=1", "^1.22.0"}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    ComputeInput input;
    // Binding by reference is needed: the stored pointer must lead into the scenario, as a copy
    // would be gone after its iteration.
    for (const auto& [name, engines] : s.packages) input.package_engines.push_back(PackageEngines{name, &engines});
    input.root_engines = s.root ? &*s.root : nullptr;
    input.precision = s.precision;
    const auto result = compute_engine_ranges(input);
    ASSERT_EQ(result.computed.size(), 3u);
    EXPECT_EQ(result.computed.at(Engine::Node), s.node);
    EXPECT_EQ(result.changes, s.changes);
  }
}

TEST(ComputeEngineRanges, DisjointRangesGiveOneAnswerInEveryOrderAndAConflictEach) {
  // By package name, ties in the order given; every package left out is named.
  const Engines a16 = map({{"node", "^16.0.0"}}), a20 = map({{"node", "^20.0.0"}});
  const Engines b18 = map({{"node", "^18.0.0"}}), c18 = map({{"node", "^18.0.0"}});
  const Engines wide = map({{"node", ">=14"}});
  // A conflict names the engine, the package left out, its range and the range it clashed with.
  // The first entry of a sets ^16.0.0; its ^20.0.0 and the ranges of b and c do not meet that. The
  // >=14 of w contains ^16.0.0 and so adds nothing.
  const std::vector<Conflict> conflicts = {{Engine::Node, "a", "^20.0.0", "^16.0.0"},
                                           {Engine::Node, "b", "^18.0.0", "^16.0.0"},
                                           {Engine::Node, "c", "^18.0.0", "^16.0.0"}};
  // In each order a16 stands before a20. Their names are equal, so the given order decides; with
  // the two swapped the answer would be ^20.0.0.
  const std::vector<std::vector<PackageEngines>> orders = {
      {{"a", &a16}, {"a", &a20}, {"b", &b18}, {"c", &c18}, {"w", &wide}},
      {{"w", &wide}, {"c", &c18}, {"b", &b18}, {"a", &a16}, {"a", &a20}},
      {{"b", &b18}, {"a", &a16}, {"w", &wide}, {"a", &a20}, {"c", &c18}},
  };
  for (const auto& order : orders) {
    const auto result = compute_node(order);
    EXPECT_EQ(result.computed.at(Engine::Node), "^16.0.0");
    EXPECT_EQ(result.conflicts, conflicts);
  }
  // A range that contains the range so far is no conflict.
  ComputeInput input;
  input.package_engines = {{"a", &a16}, {"w", &wide}};
  EXPECT_TRUE(compute_engine_ranges(input).conflicts.empty());
}

TEST(ComputeEngineRanges, NamesCompareByteByBytePastAnyCommonStart) {
  // Names sharing their first sixteen bytes and more, one a prefix of another.
  const Engines a = map({{"node", "^18.0.0"}}), b = map({{"node", "^20.0.0"}}), c = map({{"node", "^22.0.0"}});
  // "@aws-sdk/client-" is exactly sixteen bytes and a prefix of the others, so it sorts first and
  // its ^22.0.0 is the answer. Then '3' is below 't', which puts client-s3 before client-sts among
  // the conflicts.
  const std::vector<std::vector<PackageEngines>> orders = {
      {{"@aws-sdk/client-sts", &a}, {"@aws-sdk/client-s3", &b}, {"@aws-sdk/client-", &c}},
      {{"@aws-sdk/client-s3", &b}, {"@aws-sdk/client-", &c}, {"@aws-sdk/client-sts", &a}},
  };
  for (const auto& order : orders) {
    const auto result = compute_node(order);
    EXPECT_EQ(result.computed.at(Engine::Node), "^22.0.0");
    ASSERT_EQ(result.conflicts.size(), 2u);
    EXPECT_EQ(result.conflicts[0].package, "@aws-sdk/client-s3");
    EXPECT_EQ(result.conflicts[1].package, "@aws-sdk/client-sts");
  }
}

TEST(ComputeEngineRanges, EntriesAreHandledInTheByteOrderOfTheirNames) {
  // Names around every eight-byte step: prefixes of each other, NUL and
  // non-ASCII bytes, repeats; then enough made-up ones of the same kinds for
  // the sort of large inputs. Every package gets a range of its own, so the
  // first handled gives the answer and the others are conflicts, in order.
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL, where a plain literal would end. "ab" and
  // "abcdefghi" occur twice to produce ties.
  std::vector<std::string> names = {
      "", "a", "a\0"s, "a\0\0"s, "ab", "abcdefg", "abcdefgh", "abcdefgh\0"s, "abcdefghi", "abcdefghij",
      "abcdefgh\xff", "abcdefg\x80", "abcdefghijklmnop", "abcdefghijklmnopq", "abcdefghijklmnoo", "b",
      "ab", "abcdefghi", "\xc3\xa9", "@scope/a", "@scope/ab"};
  std::mt19937 random(7);
  for (const std::size_t count : {names.size(), std::size_t{3000}}) {
    while (names.size() < count) {
      std::string name = std::vector<std::string>{"", "@scope/", "abcdefgh", "abcdefghijklmnop"}[random() % 4];
      for (std::size_t n = random() % 12; n > 0; --n) name += "ab\0\xff"[random() % 4];
      names.push_back(name);
    }
    std::vector<Engines> engines;
    // Version i + 1 exactly, so no two packages overlap and a range identifies its package even
    // when names repeat.
    for (std::size_t i = 0; i < names.size(); ++i) engines.push_back(map({{"node", std::to_string(i + 1) + ".0.0"}}));
    std::vector<PackageEngines> given;
    // Taken after the engines vector is complete, since growth would move its elements and leave
    // the pointers dangling.
    for (std::size_t i = 0; i < names.size(); ++i) given.push_back({names[i], &engines[i]});
    for (int round = 0; round < 5; ++round) {
      const auto result = compute_node(given);
      // In a tie the one given first comes first.
      std::vector<PackageEngines> expected = given;
      // Standard strings compare bytes as unsigned, so 0x80 and 0xff come after ASCII, and a
      // prefix comes before the longer name. Stability keeps repeated names in the given order,
      // the rule the pass must match.
      std::ranges::stable_sort(expected, {}, &PackageEngines::name);
      ASSERT_EQ(result.conflicts.size(), names.size() - 1);
      EXPECT_EQ(result.computed.at(Engine::Node), engine_range_of_package(*expected[0].engines, Engine::Node));
      // expected[0] supplied the answer and has no conflict, so entry i matches conflict i - 1.
      // The empty name is reported as <root>.
      for (std::size_t i = 1; i < expected.size(); ++i) {
        ASSERT_EQ(result.conflicts[i - 1].package, expected[i].name.empty() ? "<root>" : expected[i].name) << i;
        ASSERT_EQ(result.conflicts[i - 1].range, engine_range_of_package(*expected[i].engines, Engine::Node)) << i;
      }
      std::ranges::shuffle(given, random);
    }
  }
}

TEST(ComputeEngineRanges, ADeclaredTextThatIsNotARangeIsKept) {
  const Engines pkg = map({{"node", ">=18"}, {"npm", ">=9"}, {"yarn", ">=1.22"}});
  for (const std::string text : {"Please use pnpm instead", "", "  ", "latest"}) {
    for (const Engine e : {Engine::Node, Engine::Npm, Engine::Yarn}) {
      SCOPED_TRACE(std::string(engine_name(e)) + " '" + text + "'");
      Engines::Map root;
      // One engine at a time is declared; the other two start from "*" and do change.
      root.emplace(std::string(engine_name(e)), text);
      ComputeInput input;
      input.package_engines = {{"a", &pkg}};
      input.root_engines = &root;
      const auto result = compute_engine_ranges(input);
      // Computed as ever, but no change for that engine; the others change.
      const std::vector<KeptDeclaration> kept = {{e, text}};
      EXPECT_EQ(result.kept, kept);
      EXPECT_EQ(result.changes.size(), 2u);
      for (const Change& c : result.changes) EXPECT_NE(c.engine, e);
      // Keeping the text affects the changes, not the computed range: the package's range is still
      // reported.
      EXPECT_NE(result.computed.at(e), "*");
    }
  }
}

TEST(ComputeEngineRanges, EngineListedTwiceCountsOnceWhereItComesFirst) {
  const Engines e = map({{"npm", ">=8"}, {"node", ">=18"}});
  ComputeInput input;
  input.package_engines = {{"a", &e}};
  // Npm comes first and is repeated. The order of the changes below follows this list, and the
  // repeat adds neither a second result nor a second change.
  input.engines = {Engine::Npm, Engine::Node, Engine::Npm};
  const auto result = compute_engine_ranges(input);
  EXPECT_EQ(result.computed.size(), 2u);
  EXPECT_EQ(result.computed.at(Engine::Npm), ">=8.0.0");
  const std::vector<Change> expected = {{Engine::Npm, "*", ">=8.0.0"}, {Engine::Node, "*", ">=18.0.0"}};
  EXPECT_EQ(result.changes, expected);
}

TEST(ComputeEngineRanges, EventsTellEachDecision) {
  const Engines::Map root = {{"node", ">=16"}};
  const Engines a = map({{"node", "^18.0.0"}});
  const Engines b = map({{"node", ">=17"}});
  const Engines c = map({{"node", "latest"}});
  const Engines d = map({{"npm", ">=8"}});
  const Engines e = map({{"node", "*"}});
  ComputeInput input;
  // b2 shares the Engines of b so that the same range text turns up twice. The last three reach
  // further branches: an unparseable range, no node entry, and "*".
  input.package_engines = {{"a", &a}, {"b", &b}, {"b2", &b}, {"c", &c}, {"d", &d}, {"e", &e}};
  input.engines = {Engine::Node};
  input.root_engines = &root;
  input.precision = Precision::Major;

  diag::CaptureSubscriber capture;
  diag::ScopedSubscriber scope(capture);
  compute_engine_ranges(input);

  const DebugEvents ev{kTarget};
  const EventFields node = {{"engine", "node"}};
  const auto pkg = [](std::string p) { return EventFields{{"engine", "node"}, {"package", std::move(p)}}; };
  const auto rng = [](std::string p, std::string r) {
    return EventFields{{"engine", "node"}, {"package", std::move(p)}, {"range", std::move(r)}};
  };
  // The left side of a comparison is the range so far in printed form, the right side the text as
  // declared. ^18.0.0 lies within >=17, so b narrows nothing and its text is cached; b2 then gets
  // the ignored event with no comparison before it. The two closing events of a pass show the full
  // form and the one cut to major precision.
  const std::vector<CapturedEvent> expected = {
      // root pass
      ev("Compare: * and >=16", pkg("<root>")),
      ev("New most restrictive range: >=16.0.0", node),
      ev("Final computed engine range constraint: >=16.0.0", node),
      ev("Simplified computed engine range constraint: >=16", node),
      // full pass
      ev("Compare: * and >=16", pkg("<root>")),
      ev("New most restrictive range: >=16.0.0", node),
      ev("Compare: >=16.0.0 and ^18.0.0", pkg("a")),
      ev("New most restrictive range: ^18.0.0", node),
      ev("Compare: ^18.0.0 and >=17", pkg("b")),
      ev("Range >=17 did not narrow ^18.0.0 — cached as ignored", node),
      ev("Ignored range (already proven non-narrowing)", rng("b2", ">=17")),
      ev("Skipped unparseable range", rng("c", "latest")),
      ev("Package has no engines", pkg("d")),
      ev("Package has no constraints for current engine", pkg("e")),
      ev("Final computed engine range constraint: ^18.0.0", node),
      ev("Simplified computed engine range constraint: ^18", node),
  };
  EXPECT_EQ(capture.events(), expected);
}

TEST(ComputeEngineRanges, WithoutRootEnginesOnlyTheFullPassRuns) {
  ComputeInput input;
  input.engines = {Engine::Yarn};
  diag::CaptureSubscriber capture;
  diag::ScopedSubscriber scope(capture);
  compute_engine_ranges(input);
  // The full pass still visits the root and reports it as a package without engines. The single
  // Final message shows that no root pass ran.
  const std::vector<std::string> expected = {"Package has no engines",
                                             "Final computed engine range constraint: *"};
  EXPECT_EQ(capture.messages(kTarget), expected);
  EXPECT_EQ(capture.events()[0].fields, (EventFields{{"engine", "yarn"}, {"package", "<root>"}}));
}

}  // namespace
}  // namespace zul::engine
