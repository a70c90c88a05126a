/*
 * Checks the lifecycle policy function by function against one small made-up table, then as a
 * whole through Pass, which fills in the inputs a case leaves out. The expected ranges, npm floors
 * and warnings follow from the rows of sample(), so a changed row alters many cases at once. The
 * last group runs the plain computation, the node rewrite and the npm coupling together and looks
 * at ranges, changes and events.
 */
#include "zul/engine/lifecycle.h"

#include <gtest/gtest.h>

#include "debug_events.h"
#include "zul/diag/capture.h"

namespace zul::engine {
namespace {

using namespace std::chrono_literals;
using common::Engines;
using common::PackageEngines;
using diag::CapturedEvent;
using lifecycle::LifecycleData;
using lifecycle::LifecycleStatus;
using lifecycle::MajorInfo;
using lifecycle::NodePolicy;
using semver::Precision;
using semver::Version;

// Separates these events from those the plain computation logs into the same capture.
constexpr std::string_view kTarget = "mevo_zul::lifecycle";

Version v(std::string_view text) { return *Version::parse(text); }

// A made-up date that can be read off the major: 16 gives 2016-04-30, the date the event test
// expects. The status is set apart from it, and the rewrite looks at the status to decide on a
// warning.
std::chrono::year_month_day end_of(unsigned major) { return std::chrono::year{2000 + static_cast<int>(major)} / 4 / 30; }

// A small table: (major, status, releases as node/npm pairs, lowest npm of the line).
struct Line {
  std::uint32_t major;
  LifecycleStatus status;
  std::vector<std::pair<const char*, const char*>> releases;
  // Serves as the floor when a range starts at a version not listed in releases.
  const char* npm_min;
};

LifecycleData table(std::initializer_list<Line> lines) {
  LifecycleData data;
  data.fetched_at = std::chrono::sys_days{2026y / 1 / 2};
  for (const Line& l : lines) {
    MajorInfo info;
    info.major = l.major;
    info.status = l.status;
    info.start = std::chrono::year{2000 + static_cast<int>(l.major) - 3} / 4 / 1;
    info.end = end_of(l.major);
    info.npm_min_in_major = v(l.npm_min);
    for (const auto& [node, npm] : l.releases) info.releases.push_back({v(node), v(npm), info.start});
    // Comes last because the move empties info, whose start date the releases above still read.
    data.majors.emplace(l.major, std::move(info));
  }
  return data;
}

// Admitted: Supported 20 22 24; Lts 20 22; Stable adds the end-of-life 16 18 21; Any adds 25.
const LifecycleData& sample() {
  // Built once and handed out by reference, so it lives until the program ends. 25 has no
  // releases, so its floor can come from 11.6.0 alone.
  static const LifecycleData data = table({
      {16, LifecycleStatus::EndOfLife, {{"16.0.0", "7.10.0"}}, "7.10.0"},
      {18, LifecycleStatus::EndOfLife, {{"18.0.0", "8.6.0"}}, "8.6.0"},
      {20, LifecycleStatus::Maintenance, {{"20.0.0", "9.6.4"}, {"20.11.0", "10.2.4"}}, "9.6.4"},
      {21, LifecycleStatus::EndOfLife, {{"21.0.0", "10.2.0"}}, "10.2.0"},
      {22, LifecycleStatus::Active, {{"22.0.0", "10.5.1"}}, "10.5.1"},
      {24, LifecycleStatus::Current, {{"24.0.0", "11.3.0"}}, "11.3.0"},
      {25, LifecycleStatus::Pending, {}, "11.6.0"},
  });
  return data;
}

TEST(RewriteNodeRange, Cases) {
  struct Case {
    const char* range;
    NodePolicy policy;
    Precision precision;
    bool allow_eol;
    std::optional<std::string> rewritten;  // nothing: unsatisfiable
    std::vector<std::string> dropped;
    std::vector<std::pair<std::string, std::string>> bumped;
    std::vector<std::uint32_t> warned;
  };
  const auto P = Precision::Patch;
  const auto M = Precision::Major;
  // >=20.5.0 keeps its bound in the first piece and then gets ^22.0.0 and >=24.0.0 under
  // Supported, but ends at ^22.0.0 under Lts. Under Stable >=18.5.0 stays open and warns of 18
  // alone, the major it starts in. >=26 lies above the highest major of the table and is dropped
  // even under Any. 5000000000 does not fit the 32-bit majors of the table and is dropped as well.
  const Case cases[] = {
      {"*", NodePolicy::Supported, M, false, "^20 || ^22 || >=24", {}, {{"*", "^20 || ^22 || >=24"}}, {}},
      {"*", NodePolicy::Lts, M, false, "^20 || ^22", {}, {{"*", "^20 || ^22"}}, {}},
      {"*", NodePolicy::Any, M, false, "^16 || ^18 || ^20 || ^21 || ^22 || ^24 || ^25", {},
       {{"*", "^16 || ^18 || ^20 || ^21 || ^22 || ^24 || ^25"}}, {16, 18, 21}},
      {"*", NodePolicy::Any, M, true, "^16 || ^18 || ^20 || ^21 || ^22 || ^24 || ^25", {},
       {{"*", "^16 || ^18 || ^20 || ^21 || ^22 || ^24 || ^25"}}, {}},
      {">=18 <23", NodePolicy::Supported, M, false, "^20 || ^22", {},
       {{"^18 || ^19 || ^20 || ^21 || ^22", "^20 || ^22"}}, {}},
      {">=18.5.0", NodePolicy::Stable, P, false, ">=18.5.0", {}, {}, {18}},
      {">=18.5.0", NodePolicy::Stable, P, true, ">=18.5.0", {}, {}, {}},
      {">=20.5.0", NodePolicy::Supported, P, false, "^20.5.0 || ^22.0.0 || >=24.0.0", {},
       {{">=20.5.0", "^20.5.0 || ^22.0.0 || >=24.0.0"}}, {}},
      {">=20.5.0", NodePolicy::Lts, P, false, "^20.5.0 || ^22.0.0", {}, {{">=20.5.0", "^20.5.0 || ^22.0.0"}}, {}},
      {">=24.1.0", NodePolicy::Supported, P, false, ">=24.1.0", {}, {}, {}},
      {">=19.0.0", NodePolicy::Stable, P, false, ">=20.0.0", {}, {{">=19.0.0", ">=20.0.0"}}, {}},
      {">=17", NodePolicy::Supported, M, false, "^20 || ^22 || >=24", {}, {{">=17", "^20 || ^22 || >=24"}}, {}},
      // A span of majors too wide to print piece by piece still keeps the allowed ones.
      {"<1000", NodePolicy::Supported, M, false, "^20 || ^22 || ^24", {}, {{">=0 <1000", "^20 || ^22 || ^24"}}, {}},
      {"^14 || ^20", NodePolicy::Supported, M, false, "^20", {"^14"}, {}, {}},
      {"^18.1.0 || ^18.2.0", NodePolicy::Any, P, false, "^18.1.0 || ^18.2.0", {}, {}, {18}},
      {"^16", NodePolicy::Supported, M, false, std::nullopt, {"^16"}, {}, {}},
      {">=26 || ^16", NodePolicy::Any, M, false, "^16", {">=26"}, {}, {16}},
      {">=5000000000.0.0", NodePolicy::Any, P, false, std::nullopt, {">=5000000000.0.0"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    auto r = rewrite_node_range(c.range, sample(), c.policy, c.precision, c.allow_eol);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->rewritten, c.rewritten);
    EXPECT_EQ(r->unsatisfiable, !c.rewritten.has_value());
    EXPECT_EQ(r->dropped_disjuncts, c.dropped);
    EXPECT_EQ(r->bumped_disjuncts, c.bumped);
    std::vector<EolWarning> warnings;
    // Warnings are expected in the order of the pieces, with the end date from the table.
    for (std::uint32_t m : c.warned) warnings.push_back({m, end_of(m)});
    EXPECT_EQ(r->warnings, warnings);
  }
}

TEST(RewriteNodeRange, UnparseableRangeGivesTheParserMessage) {
  const auto r = rewrite_node_range("not a range", sample(), NodePolicy::Supported, Precision::Patch, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), semver::parse_range("not a range").error());
}

TEST(RewriteNodeRange, EmptyTableLeavesNothing) {
  // With no majors at all even Any allows nothing; that is a dropped disjunct and not an error.
  const LifecycleData empty;
  const auto r = rewrite_node_range("*", empty, NodePolicy::Any, Precision::Patch, false);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->unsatisfiable);
  EXPECT_EQ(r->dropped_disjuncts, std::vector<std::string>{"*"});
}

TEST(NpmFloor, FromNodeRange) {
  // "^22.0.0 || ^20.11.0" offers 10.5.1 and 10.2.4, and the lower is taken. "*" starts at major 0,
  // which the table lacks, so a star that has not been rewritten gives no floor.
  const std::pair<const char*, std::optional<const char*>> cases[] = {
      {"^20.11.0", "10.2.4"},            // a release: its own npm
      {"^22.0.0 || ^20.11.0", "10.2.4"}, // the lowest candidate
      {">=20.5.0", "9.6.4"},             // never released: the lowest npm of the line
      {">20.11.0", "10.2.4"},            // the operator is not looked at
      {"^25", "11.6.0"},
      {"*", std::nullopt},
      {"^99", std::nullopt},
      {"latest", std::nullopt},
  };
  for (const auto& [range, floor] : cases) {
    SCOPED_TRACE(range);
    const auto got = npm_floor_from_node_range(range, sample());
    EXPECT_EQ(got, floor ? std::optional<Version>(v(*floor)) : std::nullopt);
  }
}

TEST(NpmFloor, Decision) {
  // A text that does not parse is treated as missing, with the same reason. "*" does parse and
  // counts as 0.0.0. In ">=11 || >=9.0.0" the lower bound decides although it is written second. A
  // prerelease ranks below its release, so 10.5.1-rc.1 misses the floor, while 10.5.1 itself meets
  // it.
  const std::pair<std::optional<const char*>, NpmBump> cases[] = {
      {std::nullopt, {v("10.5.1"), true, "declared npm missing; setting floor to 10.5.1"}},
      {"latest", {v("10.5.1"), true, "declared npm missing; setting floor to 10.5.1"}},
      {"*", {v("10.5.1"), true, "declared npm 0.0.0 below floor 10.5.1"}},
      {">=11 || >=9.0.0", {v("10.5.1"), true, "declared npm 9.0.0 below floor 10.5.1"}},
      {">=10.5.1-rc.1", {v("10.5.1"), true, "declared npm 10.5.1-rc.1 below floor 10.5.1"}},
      {">=10.5.1", {v("10.5.1"), false, "declared npm 10.5.1 already meets floor 10.5.1"}},
      {"^11.0.0", {v("10.5.1"), false, "declared npm 11.0.0 already meets floor 10.5.1"}},
  };
  for (const auto& [current, expected] : cases) {
    const NpmBump got = npm_floor_decision(current, v("10.5.1"));
    EXPECT_EQ(got.target, expected.target);
    EXPECT_EQ(got.applied, expected.applied);
    EXPECT_EQ(got.reason, expected.reason);
  }
}

TEST(RecordChange, ReplacesTheFirstOrAppendsARealChange) {
  ComputeResult r;
  record_change(r, Engine::Node, "*", "*");
  EXPECT_TRUE(r.changes.empty());
  record_change(r, Engine::Node, ">=16", "^18");
  record_change(r, Engine::Npm, "*", ">=9");
  // The node entry exists, so its `from` stays ">=16" and the one given here is dropped. The entry
  // keeps its first place and remains even though both sides are now equal.
  record_change(r, Engine::Node, "ignored", ">=16");
  const std::vector<Change> expected = {{Engine::Node, ">=16", ">=16"}, {Engine::Npm, "*", ">=9"}};
  EXPECT_EQ(r.changes, expected);
}

// Inputs of one full run. Tests set members by designated initializers, which have to follow the
// order of declaration here.
struct Pass {
  std::optional<Engines::Map> root;
  std::vector<Engines> packages;
  std::vector<Engine> engines;
  NodePolicy policy = NodePolicy::Supported;
  Precision precision = Precision::Major;
  bool npm_coupling = true;

  PolicyResult run() const {
    ComputeInput input;
    // The inputs point into this Pass. A temporary Pass lives to the end of the full expression,
    // long enough for run().
    for (const Engines& e : packages) input.package_engines.push_back(PackageEngines{"pkg", &e});
    input.engines = engines;
    input.root_engines = root ? &*root : nullptr;
    input.precision = precision;
    // Patch applies to the text of the npm floor, the precision member to the computed ranges.
    // End-of-life majors are not waved through, so warnings do appear.
    const PolicyContext context{sample(), 2026y / 1 / 2, policy, Precision::Patch, false, npm_coupling};
    auto result = apply_lifecycle_policy(input, context);
    EXPECT_TRUE(result.has_value());
    return std::move(*result);
  }
};

TEST(ApplyLifecyclePolicy, OnlyYarnRunsNeitherPass) {
  diag::CaptureSubscriber capture;
  diag::ScopedSubscriber scope(capture);
  const auto r = Pass{.engines = {Engine::Yarn}}.run();
  EXPECT_EQ(r.result.computed.size(), 1u);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_TRUE(r.dropped_disjuncts.empty());
  EXPECT_TRUE(r.bumped_disjuncts.empty());
  EXPECT_FALSE(r.unsatisfiable);
  EXPECT_FALSE(r.npm_bump.has_value());
  EXPECT_EQ(r.data_fetched_at, sample().fetched_at);
  // The rewrite finds no node entry and the coupling finds npm not listed; both return before
  // their first event.
  EXPECT_TRUE(capture.messages(kTarget).empty());
}

TEST(ApplyLifecyclePolicy, StarIsGatedAndNpmFollowsTheLowestMajor) {
  diag::CaptureSubscriber capture;
  diag::ScopedSubscriber scope(capture);
  const auto r = Pass{.policy = NodePolicy::Stable}.run();

  // Nothing is declared and no package narrows node, so "*" is split into the majors of Stable,
  // each bounded. The floor comes from the lowest, 16.0.0 with npm 7.10.0.
  EXPECT_EQ(r.result.computed.at(Engine::Node), "^16 || ^18 || ^20 || ^21 || ^22 || ^24");
  EXPECT_EQ(r.result.computed.at(Engine::Npm), ">=7.10.0");
  const std::vector<Change> changes = {{Engine::Node, "*", "^16 || ^18 || ^20 || ^21 || ^22 || ^24"},
                                       {Engine::Npm, "*", ">=7.10.0"}};
  EXPECT_EQ(r.result.changes, changes);
  ASSERT_TRUE(r.npm_bump.has_value());
  EXPECT_EQ(r.npm_bump->reason, "declared npm 0.0.0 below floor 7.10.0");
  EXPECT_EQ(r.policy, NodePolicy::Stable);

  const DebugEvents ev{kTarget};
  std::vector<CapturedEvent> lifecycle;
  for (const CapturedEvent& e : capture.events()) {
    if (e.target == kTarget) lifecycle.push_back(e);
  }
  // Follows the order of rewrite_node: the bump, a warning for each end-of-life major, the result;
  // the npm events come after. "*" shows up as the declared npm because the computation has filled
  // in an entry for it.
  const std::vector<CapturedEvent> expected = {
      ev("Rewriting node range under policy gate: *", {{"policy", "Stable"}}),
      ev("Bumped disjunct: * → ^16 || ^18 || ^20 || ^21 || ^22 || ^24"),
      ev("EOL warning emitted for major 16 (eol on 2016-04-30)", {{"major", "16"}}),
      ev("EOL warning emitted for major 18 (eol on 2018-04-30)", {{"major", "18"}}),
      ev("EOL warning emitted for major 21 (eol on 2021-04-30)", {{"major", "21"}}),
      ev("Rewritten node range: ^16 || ^18 || ^20 || ^21 || ^22 || ^24"),
      ev("npm floor derived from node range: target 7.10.0 (declared: Some(\"*\"))", {{"apply", "true"}}),
      ev("Bumping engines.npm floor to: >=7.10.0"),
  };
  EXPECT_EQ(lifecycle, expected);
}

TEST(ApplyLifecyclePolicy, DeclaredNpmEqualAtPatchPrecisionIsKeptAsWritten) {
  const auto r = Pass{.root = Engines::Map{{"npm", ">=10"}},
                      .packages = {Engines{Engines::Map{{"node", "^20.0.0"}, {"npm", ">=10.0.0"}}}},
                      .precision = Precision::Patch}
                     .run();
  // The computation prints >=10.0.0, a change against the declared >=10. The floor from 20.0.0 is
  // 9.6.4 and already met, and since both texts mean the same, the declared one returns and its
  // change goes. The rewrite leaves ^20.0.0 alone, so the node change is the computation's.
  EXPECT_EQ(r.result.computed.at(Engine::Npm), ">=10");
  ASSERT_TRUE(r.npm_bump.has_value());
  EXPECT_FALSE(r.npm_bump->applied);
  EXPECT_EQ(r.npm_bump->reason, "declared npm 10.0.0 already meets floor 9.6.4");
  const std::vector<Change> changes = {{Engine::Node, "*", "^20.0.0"}};
  EXPECT_EQ(r.result.changes, changes);
}

TEST(ApplyLifecyclePolicy, DeclaredRangesAreTheFromOfNewChanges) {
  // The node rewrite replaces the `to` of the computed change; the npm change
  // starts from the declared text.
  const auto r = Pass{.root = Engines::Map{{"node", ">=18"}, {"npm", "^9 || >=10"}},
                      .packages = {Engines{Engines::List{"node >=20.11.0"}}}}
                     .run();
  // The node bound 20.11.0 is a listed release with npm 10.2.4; the later pieces offer 10.5.1 and
  // 11.3.0. The declared npm starts at 9.0.0, below the floor, so one open range replaces both of
  // its parts.
  const std::vector<Change> changes = {{Engine::Node, ">=18", "^20.11 || ^22 || >=24"},
                                       {Engine::Npm, "^9 || >=10", ">=10.2.4"}};
  EXPECT_EQ(r.result.changes, changes);
  EXPECT_EQ(r.bumped_disjuncts.size(), 1u);
}

TEST(ApplyLifecyclePolicy, ADeclaredTextThatIsNotARangeGetsNoChangeFromEitherPass) {
  // Neither the node rewrite nor the npm floor replaces it; the computed
  // ranges still say what the pass found.
  const auto r = Pass{.root = Engines::Map{{"node", "use 20"}, {"npm", "latest"}},
                      .packages = {Engines{Engines::List{"node >=20.11.0"}}}}
                     .run();
  // Both declarations are in the kept list, where record_change stops before touching the changes.
  EXPECT_TRUE(r.result.changes.empty());
  EXPECT_EQ(r.result.computed.at(Engine::Node), "^20.11 || ^22 || >=24");
  EXPECT_EQ(r.result.computed.at(Engine::Npm), ">=10.2.4");
  ASSERT_TRUE(r.npm_bump.has_value());
  // Applied refers to the computed npm range, not to the declared text.
  EXPECT_TRUE(r.npm_bump->applied);
}

TEST(ApplyLifecyclePolicy, WithoutCouplingNpmStaysAsComputed) {
  const auto r = Pass{.packages = {Engines{Engines::Map{{"npm", ">=6"}}}}, .npm_coupling = false}.run();
  // The computed range stays even though the node rewrite ran, and no decision is reported.
  EXPECT_EQ(r.result.computed.at(Engine::Npm), ">=6");
  EXPECT_FALSE(r.npm_bump.has_value());
}

TEST(ApplyLifecyclePolicy, UnsatisfiableRewriteKeepsNodeAndStillCouplesNpm) {
  const auto r = Pass{.packages = {Engines{Engines::Map{{"node", "^16.0.0"}}}}}.run();
  EXPECT_TRUE(r.unsatisfiable);
  EXPECT_EQ(r.dropped_disjuncts, std::vector<std::string>{"^16"});
  // Supported does not admit 16, so nothing is left and the computed ^16 stays. The floor lookup
  // does not ask the policy, so it still finds 16.0.0 and its npm 7.10.0.
  EXPECT_EQ(r.result.computed.at(Engine::Node), "^16");
  ASSERT_TRUE(r.npm_bump.has_value());
  EXPECT_EQ(r.npm_bump->target, v("7.10.0"));
  EXPECT_EQ(r.result.computed.at(Engine::Npm), ">=7.10.0");
}

}  // namespace
}  // namespace zul::engine
