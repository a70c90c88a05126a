/*
 * Checks the lockfile reader from text to entries: dialects, optional packages, shared engines,
 * choice of document, error texts and package names. Most tests feed a small inline lockfile
 * through must_parse or error_of and compare either the whole map from entries_of or the exact
 * message; two read lockfiles from the test data. Two tests call detail::read_pnpm_lockfile with
 * the scan on and off, since both routes must give the same model.
 */
#include "zul/pnpm/lock.h"

#include "zul/common/text_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zul::pnpm {
namespace {

std::string read_testdata(const std::string& name) {
  return common::read_text_file(std::string(ZUL_TESTDATA_DIR) + "/" + name).value();
}

// name -> engines rendered as "node=..;npm=.." or "[a,b]", for comparing
// whole results regardless of hash order.
std::map<std::string, std::string> entries_of(const common::Lockfile& lock) {
  // Keyed by name, and emplace keeps the first, so two versions of one package show up as one
  // entry. Tests that count items walk the iterator themselves.
  std::map<std::string, std::string> out;
  auto it = lock.entries();
  while (auto item = it->next()) {
    std::string shown;
    if (item->engines->is_map()) {
      // The engines map keeps the order in which its names were written; the sorted copy makes the
      // rendering independent of it.
      std::map<std::string, std::string> sorted(item->engines->map().begin(), item->engines->map().end());
      for (const auto& [k, v] : sorted) shown += (shown.empty() ? "" : ";") + k + "=" + v;
    } else {
      shown = "[";
      // The opening bracket is already in the string, so a size above 1 means an element came
      // before and a comma is due.
      for (const auto& v : item->engines->list()) shown += (shown.size() > 1 ? "," : "") + v;
      shown += "]";
    }
    out.emplace(std::string(item->name), shown);
  }
  return out;
}

// On a failed parse the test is marked as failed but goes on with an empty major 9 model, made by
// parsing a minimal lockfile because PnpmLock has no public default constructor.
PnpmLock must_parse(std::string text) {
  auto lock = parse_pnpm_lockfile(std::move(text));
  if (!lock) ADD_FAILURE() << lock.error().message();
  return lock ? std::move(*lock) : std::move(*parse_pnpm_lockfile("lockfileVersion: '9.0'\n"));
}

// "(parsed)" stands in for the message when the text reads without error, so a test that expects a
// failure shows plainly what happened.
std::string error_of(std::string text) {
  auto lock = parse_pnpm_lockfile(text);
  return lock ? "(parsed)" : lock.error().message();
}

// Covers both forms of an importer's dependency: in the major 5 file a bare version text, held as
// the string alternative, and in the major 6 file an object with specifier and version. In both,
// the version text keeps its peer suffix, as only package keys are cut.
TEST(PnpmLock, ReadsTheLockfilesOfEachMajor) {
  PnpmLock v5 = must_parse(read_testdata("pnpm-v5-lock.yaml"));
  EXPECT_EQ(v5.dialect, PnpmDialect::V5);
  EXPECT_EQ(entries_of(v5), (std::map<std::string, std::string>{
                                {"@babel/core", "node=>=6.9.0"},
                                {"react", "node=>=0.10.0"},
                                {"react-dom/18.2.0_react", "[node >= 0.10]"},  // the peer suffix stays
                            }));
  const auto& short_deps = v5.raw.importers.at(".").dependencies;
  EXPECT_EQ(std::get<std::string>(short_deps.at("react-dom").value), "18.2.0_react@18.2.0");

  PnpmLock v6 = must_parse(read_testdata("pnpm-v6-lock.yaml"));
  EXPECT_EQ(v6.dialect, PnpmDialect::V6);
  EXPECT_EQ(entries_of(v6), (std::map<std::string, std::string>{
                                // @esbuild/linux-x64 is optional: left out
                                {"esbuild", "node=>=12"},
                                {"react-dom", "node=^14.17.0 || ^16.13.0 || >=18.0.0;npm=>=7"},
                            }));
  const auto& dep = std::get<ImporterDep::Object>(v6.raw.importers.at(".").dependencies.at("react-dom").value);
  EXPECT_EQ(dep.specifier, "^18.2.0");
  EXPECT_EQ(dep.version, "18.2.0(react@18.2.0)");
}

TEST(PnpmLock, ReadsARealMajorNineLockfile) {
  std::string text = read_testdata("pnpm-v9-lock.yaml");
  PnpmLock lock = must_parse(text);
  EXPECT_EQ(lock.dialect, PnpmDialect::V9);
  EXPECT_EQ(lock.raw.packages.size(), 409u);
  EXPECT_EQ(lock.raw.importers.at(".").devDependencies.size(), 4u);
  std::size_t items = 0;
  auto it = lock.entries();
  // Taken before the first next(), so the upper bound is the full count of packages, including
  // those that will be skipped. Once the walk is over it must have dropped to 0.
  EXPECT_EQ(it->size_hint(), (std::pair<std::size_t, std::optional<std::size_t>>{0, 409}));
  std::map<std::string, std::string> seen;
  while (auto item = it->next()) {
    // Counts each item yielded, so several versions of one package count separately here, unlike
    // in the maps keyed by name.
    ++items;
    if (item->engines->is_map() && item->engines->map().contains("node")) {
      // Assignment keeps the last version of a name, whereas entries_of keeps the first, so the
      // two maps are compared by size and not by content. Equal sizes show that no name with
      // engines lacks a node range in this file.
      seen[std::string(item->name)] = item->engines->map().at("node");
    }
  }
  EXPECT_EQ(items, 287u);  // fsevents, the one optional package with engines, left out
  EXPECT_TRUE(lock.raw.packages.at("fsevents@2.3.3").optional);
  EXPECT_EQ(it->size_hint().second, 0u);
  EXPECT_EQ(seen.at("@babel/code-frame"), ">=6.9.0");
  // Two passes yield the same items.
  EXPECT_EQ(entries_of(lock).size(), seen.size());
  EXPECT_EQ(entries_of(lock), entries_of(lock));
}

TEST(PnpmLock, OptionalPackagesAreLeftOut) {
  using Entries = std::map<std::string, std::string>;
  const std::pair<std::string, Entries> cases[] = {
      // majors 5 and 6: the flag of the packages entry
      {"lockfileVersion: 5.4\npackages:\n"
       "  /a/1.0.0: {engines: {node: '>=1'}, optional: true}\n"
       "  /b/1.0.0: {engines: {node: '>=2'}, optional: false}\n"
       "  /c/1.0.0: {engines: {node: '>=3'}, optional: ~}\n",
       {{"b", "node=>=2"}, {"c", "node=>=3"}}},
      {"lockfileVersion: '6.0'\npackages:\n"
       "  /@img/sharp-win32-ia32@0.33.5: {engines: {node: ^20.9.0}, os: [win32], optional: true}\n"
       "  /sharp@0.33.5: {engines: {node: ^18.17.0 || >=20.3.0}}\n",
       {{"sharp", "node=^18.17.0 || >=20.3.0"}}},
      // major 9: the snapshots decide; a package is optional when every one of its snapshots is
      {"lockfileVersion: '9.0'\npackages:\n"
       "  '@img/sharp-win32-ia32@0.33.5': {engines: {node: ^20.9.0}, os: [win32]}\n"
       "  both@1.0.0: {engines: {node: '>=2'}}\n"
       "  peers@1.0.0: {engines: {node: '>=3'}}\n"
       "  lonely@1.0.0: {engines: {node: '>=4'}}\n"
       "snapshots:\n"
       "  '@img/sharp-win32-ia32@0.33.5': {optional: true}\n"
       "  both@1.0.0(x@1.0.0): {optional: true}\n"
       "  both@1.0.0(x@2.0.0): {}\n"
       "  peers@1.0.0(x@1.0.0): {optional: true}\n"
       "  peers@1.0.0(x@2.0.0):\n    optional: true\n",
       {{"both", "node=>=2"}, {"lonely", "node=>=4"}}},
      // snapshots written before the packages
      {"lockfileVersion: '9.0'\nsnapshots:\n  a@1.0.0:\n    optional: true\npackages:\n"
       "  a@1.0.0:\n    engines: {node: '>=1'}\n  b@1.0.0:\n    engines: {node: '>=2'}\n",
       {{"b", "node=>=2"}}},
      // before major 9 a snapshots section is not read
      {"lockfileVersion: '6.0'\npackages:\n  /a@1.0.0: {engines: {node: '>=1'}}\nsnapshots: {a@1.0.0: {optional: true}}\n",
       {{"a", "node=>=1"}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(entries_of(must_parse(text)), expected) << text;
  // The first 14 characters are exactly "invalid YAML: ". The check pins the kind of error, a flag
  // that is no boolean, and leaves its wording and position open.
  EXPECT_EQ(error_of("lockfileVersion: '9.0'\nsnapshots: {a@1.0.0: {optional: 'yes'}}\n").substr(0, 14),
            "invalid YAML: ");
  EXPECT_EQ(error_of("lockfileVersion: '6.0'\npackages: {/a@1.0.0: {optional: 1}}\n").substr(0, 14),
            "invalid YAML: ");
}

// However written, one engines value is kept once and shared; both ways of
// reading keep the same ones.
TEST(PnpmLock, PackagesShareTheirEnginesValues) {
  // Packages a, b, c and g declare the same value, c in block style; d and e differ only in the
  // order of their names, and f is a list. That makes four distinct values for seven packages.
  const std::string text =
      "lockfileVersion: '9.0'\npackages:\n"
      "  a@1.0.0:\n    engines: {node: '>=1'}\n"
      "  b@1.0.0:\n    engines: {node: '>=1'}\n"
      "  c@1.0.0:\n    engines:\n      node: '>=1'\n"
      "  d@1.0.0:\n    engines: {node: '>=1', npm: '>=2'}\n"
      "  e@1.0.0:\n    engines: {npm: '>=2', node: '>=1'}\n"
      "  f@1.0.0:\n    engines: [node, '>=1']\n"
      "  g@1.0.0:\n    engines: {node: '>=1'}\n    optional: true\n";
  for (bool scan_first : {true, false}) {
    auto lock = detail::read_pnpm_lockfile(text, scan_first);
    ASSERT_TRUE(lock) << lock.error().message();
    const auto& packages = lock->raw.packages;
    auto engines = [&](const char* key) { return packages.at(key).engines; };
    EXPECT_EQ(engines("a@1.0.0"), engines("b@1.0.0")) << scan_first;
    EXPECT_EQ(engines("a@1.0.0"), engines("c@1.0.0")) << scan_first;
    // g is optional, yet its engines are read and shared like the rest; the flag only matters when
    // entries are listed.
    EXPECT_EQ(engines("a@1.0.0"), engines("g@1.0.0")) << scan_first;
    EXPECT_NE(engines("d@1.0.0"), engines("e@1.0.0")) << scan_first;  // the order of names is kept
    EXPECT_EQ(lock->raw.engines.size(), 4u) << scan_first;
    // g is missing because it is marked optional on its `packages` entry, and with no `snapshots`
    // section nothing overrides that flag.
    EXPECT_EQ(entries_of(*lock), (std::map<std::string, std::string>{{"a", "node=>=1"},
                                                                      {"b", "node=>=1"},
                                                                      {"c", "node=>=1"},
                                                                      {"d", "node=>=1;npm=>=2"},
                                                                      {"e", "node=>=1;npm=>=2"},
                                                                      {"f", "[node,>=1]"}}));
  }
}

TEST(PnpmLock, VersionDecidesTheDialectOrTheRefusal) {
  struct Case {
    std::string value;
    std::string outcome;  // dialect number, or the error message
  };
  // Unquoted values pass through a number and lose their spelling: 7.0 is reported as 7, 0006.1
  // becomes 6.1 and so major 6, and -6.0 becomes "-6", whose sign is trimmed. The twenty nines are
  // reported in rounded form, and that number is too large for the 64-bit major. Values that are
  // neither number nor text count as a missing version, since no repeated key follows them.
  const Case cases[] = {
      {"5.4", "0"},
      {"'5.4'", "0"},
      {"6.0", "1"},
      {"'6.0'", "1"},
      {"'9.0'", "2"},
      {"9", "2"},
      {"'ver 9.0-rc'", "2"},
      {"'-6'", "1"},
      {"'6.0-beta'", "1"},
      {"0006.1", "1"},
      {"7.0", "unsupported pnpm lockfile version: 7"},
      {"'7.0'", "unsupported pnpm lockfile version: 7.0"},
      {"-6.0", "1"},
      {"'.9'", "unsupported pnpm lockfile version: .9"},
      {"'5a.1'", "unsupported pnpm lockfile version: 5a.1"},
      {"99999999999999999999", "unsupported pnpm lockfile version: 100000000000000000000"},
      {"{major: 9}", "missing lockfileVersion field"},
      {"[9]", "missing lockfileVersion field"},
      {"true", "missing lockfileVersion field"},
      {"~", "missing lockfileVersion field"},
  };
  for (const auto& c : cases) {
    auto lock = parse_pnpm_lockfile("lockfileVersion: " + c.value + "\n");
    // A parsed lockfile is shown as its enum number, so 0, 1 and 2 stand for majors 5, 6 and 9,
    // and a refusal is shown as its message.
    std::string got = lock ? std::to_string(static_cast<int>(lock->dialect)) : lock.error().message();
    EXPECT_EQ(got, c.outcome) << c.value;
  }
}

TEST(PnpmLock, WellFormedDocumentsWithoutAReadableVersion) {
  // The texts fail in different ways but share one message. The first two are null documents; the
  // sequence and the plain text are roots of the wrong kind. The fifth has only a line break after
  // its separator, so the version before it does not count. Using both spellings is an error of
  // the probe, which surfaces only when a repeated key comes later in the text.
  const std::string missing[] = {
      "",
      "# comments only\n",
      "- lockfileVersion\n",
      "just text\n",
      "lockfileVersion: '9.0'\n---\n",
      "lockfileVersion: '6.0'\nlockfile_version: '6.0'\n",
      "packages: {}\n",
  };
  for (const auto& text : missing) EXPECT_EQ(error_of(text), "missing lockfileVersion field") << text;
  // The second spelling on its own is as good as the first.
  EXPECT_EQ(must_parse("lockfile_version: '6.0'\n").dialect, PnpmDialect::V6);
}

TEST(PnpmLock, ReadsOnlyTheDocumentAfterTheLastSeparator) {
  std::string text = "lockfileVersion: 5.4\npackages:\n  /a/1.0.0: {engines: {node: '>=1'}}\n"
                     "---\nlockfileVersion: '9.0'\npackages:\n  b@2.0.0: {engines: {node: '>=2'}}\n";
  PnpmLock lock = must_parse(text);
  EXPECT_EQ(lock.dialect, PnpmDialect::V9);
  EXPECT_EQ(entries_of(lock), (std::map<std::string, std::string>{{"b", "node=>=2"}}));
  // In block style, which the scan reads, too.
  text = "lockfileVersion: '9.0'\npackages:\n  a@1.0.0:\n    engines: {node: '>=1'}\n"
         "---\nlockfileVersion: '9.0'\npackages:\n  b@2.0.0:\n    engines: {node: '>=2'}\n";
  // With the scan on, the whole text is refused for its line of dashes and the part after it is
  // scanned again; with it off, the YAML tree is read. Package a must not remain from the first
  // attempt.
  for (bool scan_first : {true, false}) {
    auto block = detail::read_pnpm_lockfile(text, scan_first);
    ASSERT_TRUE(block) << block.error().message();
    EXPECT_EQ(entries_of(*block), (std::map<std::string, std::string>{{"b", "node=>=2"}})) << scan_first;
  }
  // A separator at the very start has no line break before it.
  EXPECT_EQ(must_parse("---\nlockfileVersion: '9.0'\n").dialect, PnpmDialect::V9);
  // Positions count within the chosen document.
  EXPECT_EQ(error_of("junk: [\n---\nlockfileVersion: '9.0'\npackages: {a: 1, a: 2}\n"),
            "invalid YAML: duplicate entry with key \"a\" at line 3 column 18 near \"packages: {a: 1, a: 2}\"");
}

TEST(PnpmLock, BrokenYamlAndRecordsThatDoNotRead) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"lockfileVersion: '9.0'\nlockfileVersion: '9.0'\n",
       "invalid YAML: duplicate entry with key \"lockfileVersion\" at line 2 column 1 near "
       "\"lockfileVersion: '9.0'\""},
      {"lockfileVersion: '9.0'\npackages: {a@1.0.0: {}\n",
       "invalid YAML: did not find expected ',' or '}' (while parsing a flow mapping from line 2 column 11) "
       "at line 3 column 1"},
      {"lockfileVersion: '9.0'\npackages:\n  a@1.0.0:\n    engines: {node: 18}\n",
       "invalid YAML: data did not match any variant of untagged enum Engines at line 4 column 14 near "
       "\"    engines: {node: 18}\""},
      {"lockfileVersion: '9.0'\npackages:\n  a@1.0.0:\n    engines: '>=18'\n",
       "invalid YAML: data did not match any variant of untagged enum Engines at line 4 column 14 near "
       "\"    engines: '>=18'\""},
      {"lockfileVersion: '9.0'\nimporters:\n  .:\n    dependencies:\n      a: {specifier: ^1.0.0}\n",
       "invalid YAML: data did not match any variant of untagged enum ImporterDep at line 5 column 10 near "
       "\"      a: {specifier: ^1.0.0}\""},
      {"lockfileVersion: '9.0'\npackages: [a]\n",
       "invalid YAML: invalid type: sequence, expected a map at line 2 column 11 near \"packages: [a]\""},
      {"lockfileVersion: '9.0'\npackages:\n  a@1.0.0: text\n",
       "invalid YAML: invalid type: string \"text\", expected struct PnpmPackageSnapshot at line 3 column 12 "
       "near \"  a@1.0.0: text\""},
      // The version's own failure stands when it comes first in the text.
      {"lockfileVersion: {a: 1}\nfoo: {x: 1, x: 2}\n",
       "invalid YAML: data did not match any variant of untagged enum VersionValue at line 1 column 18 near "
       "\"lockfileVersion: {a: 1}\""},
      {"lockfileVersion: '6.0'\nlockfile_version: '6.0'\nfoo: {x: 1, x: 2}\n",
       "invalid YAML: duplicate field `lockfileVersion` at line 2 column 1 near \"lockfile_version: '6.0'\""},
      {"foo: {x: 1, x: 2}\nlockfileVersion: {a: 1}\n",
       "invalid YAML: duplicate entry with key \"x\" at line 1 column 13 near \"foo: {x: 1, x: 2}\""},
      {"lockfileVersion: '7.0'\nfoo: {x: 1, x: 2}\n",
       "invalid YAML: duplicate entry with key \"x\" at line 2 column 13 near \"foo: {x: 1, x: 2}\""},
      // A refused version never has its records read.
      {"lockfileVersion: '7.0'\npackages: [a]\n", "unsupported pnpm lockfile version: 7.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;

  // The cause is the YAML reader's text alone, without the "invalid YAML: " that message() puts in
  // front. A missing version has no cause.
  auto lock = parse_pnpm_lockfile("lockfileVersion: '9.0'\npackages: {a: 1, a: 2}\n");
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().cause(), "duplicate entry with key \"a\" at line 2 column 18 near \"packages: {a: 1, a: 2}\"");
  EXPECT_TRUE(lock.error().debug().starts_with("Yaml(\"duplicate entry"));
  EXPECT_EQ(parse_pnpm_lockfile("lockfileVersion: '7.0'\n").error().debug(), "UnsupportedVersion(\"7.0\")");
  EXPECT_EQ(parse_pnpm_lockfile("").error().cause(), std::nullopt);
}

TEST(PnpmLock, EntriesSkipPackagesWithoutEngines) {
  // Three ways to have no engines: no `packages` section, a null one, and records that are null or
  // have null engines. All parse and yield nothing.
  for (const char* text : {"lockfileVersion: '9.0'\n", "lockfileVersion: '9.0'\npackages:\n",
                           "lockfileVersion: '9.0'\npackages:\n  a@1.0.0:\n  b@1.0.0: {engines: ~}\n"}) {
    PnpmLock lock = must_parse(text);
    EXPECT_TRUE(entries_of(lock).empty()) << text;
  }
  // Engines that are written but empty still count as declared, so a and b are listed, with an
  // empty map and an empty list.
  PnpmLock lock = must_parse(
      "lockfileVersion: '9.0'\nimporters:\n  .: ~\npackages:\n"
      "  a@1.0.0: {engines: {}}\n  b@1.0.0: {engines: []}\n  c@1.0.0: {engines: {node: '>=18'}}\n");
  EXPECT_EQ(entries_of(lock), (std::map<std::string, std::string>{{"a", ""}, {"b", "[]"}, {"c", "node=>=18"}}));

  // A key written with escapes does not stand in the text; the model keeps it.
  PnpmLock escaped = must_parse("lockfileVersion: '9.0'\npackages:\n  \"p\\x6bg@1.0.0\": {engines: {node: '>=1'}}\n");
  EXPECT_EQ(entries_of(escaped), (std::map<std::string, std::string>{{"pkg", "node=>=1"}}));
  // A null importer is still recorded, with no dependencies; at() would throw if it had been
  // dropped.
  EXPECT_TRUE(lock.raw.importers.at(".").dependencies.empty());
}

TEST(PnpmLock, PackageNameFromKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"/pkg/1.2.3", "pkg"},
      {"/@scope/pkg/1.2.3", "@scope/pkg"},
      {"/pkg/1.2.3_peer@1.2.3", "pkg/1.2.3_peer"},
      {"/pkg@1.2.3", "pkg"},
      {"/@scope/pkg@1.2.3(peer@1.2.3)", "@scope/pkg"},
      {"pkg@1.2.3", "pkg"},
      {"@scope/pkg@1.2.3(peer@1.2.3)(other@1.2.3)", "@scope/pkg"},
      {"pkg(x)", "pkg(x)"},
      {"pkg(x/y)", "pkg(x"},
      {"@scope", "@scope"},
      {"", ""},
      {"/", ""},
  };
  const common::Engines engines;
  const PnpmPackageSnapshot snapshot{&engines};
  for (const auto& [key, name] : cases) {
    auto item = pnpm_package_name(key, snapshot);
    ASSERT_TRUE(item) << key;
    EXPECT_EQ(item->name, name) << key;
    // Compares addresses: the entry must hand on the snapshot's own engines pointer rather than a
    // copy.
    EXPECT_EQ(item->engines, &engines);
  }
  // A default snapshot has no engines, and then even a well-formed key gives nothing.
  EXPECT_FALSE(pnpm_package_name("pkg@1.0.0", PnpmPackageSnapshot{}));
}

}  // namespace
}  // namespace zul::pnpm
