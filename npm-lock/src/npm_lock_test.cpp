/*
 * Pins down what parse_npm_lockfile makes of a package-lock.json text: the engines entries it
 * yields, the raw records beneath them, and the exact wording of its errors. The table tests pair
 * a JSON literal with its expected result and print that literal on failure, since a loop gives no
 * other hint of which case broke. Entries go through drain, which turns them into comparable
 * strings, while the tests on keys and order look into raw(), where optional records and the
 * project's own one are still present.
 */
#include "zul/npm_lock/npm_lock.h"

#include "zul/common/text_file.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace zul::npm_lock {
namespace {

// name -> engines, drained through the Lockfile interface; a Map prints as
// "node=>=18 npm=>=9", a List as "[a b]".
// Nested installs may repeat a name.
std::multimap<std::string, std::string> drain(const NpmLock& lock) {
  std::multimap<std::string, std::string> out;
  // Each engines pointer is followed without a null check, so this relies on records with missing
  // or null engines not being yielded.
  for (const common::PackageEngines& e : common::collect_entries(lock)) {
    std::string text;
    if (e.engines->is_map()) {
      // An ordered copy, so that the text does not depend on the order in which the engines map
      // iterates.
      std::map<std::string, std::string> sorted(e.engines->map().begin(), e.engines->map().end());
      // An empty text means that no pair is written yet, so only later pairs get a space in front.
      // An empty map stays "", which the tables expect for "engines": {}.
      for (const auto& [k, v] : sorted) text += (text.empty() ? "" : " ") + k + "=" + v;
    } else {
      text = "[";
      // The bracket already counts as one character, hence the test for more than 1; an empty list
      // ends as "[]" and so differs from an empty map.
      for (const std::string& s : e.engines->list()) text += (text.size() > 1 ? " " : "") + s;
      text += "]";
    }
    out.emplace(std::string(e.name), text);
  }
  return out;
}

using Entries = std::multimap<std::string, std::string>;

TEST(NpmLock, RealVersion3Lockfile) {
  auto lock = parse_npm_lockfile(common::read_text_file(ZUL_TESTDATA_DIR "/package-lock.json").value());
  ASSERT_TRUE(lock) << lock.error().message();
  // Must hold before the std::get below, which throws when the variant has another alternative.
  ASSERT_TRUE(std::holds_alternative<NpmLockV3Raw>(lock->raw()));
  const auto& packages = std::get<NpmLockV3Raw>(lock->raw()).packages;
  // Raw records are keyed by their install path, whereas the entries below go by the package name
  // taken from it.
  EXPECT_EQ(packages.at("node_modules/@babel/code-frame").version(), "7.29.20");

  Entries entries = drain(*lock);
  EXPECT_FALSE(entries.contains(""));  // the project's own record
  EXPECT_EQ(entries.find("@babel/code-frame")->second, "node=>=6.9.0");
  std::size_t with_engines = 0;
  // Recounts from the raw records what the iterator should yield, adding 0 or 1 for each: engines
  // present, not the empty key, not optional.
  for (const auto& [key, entry] : packages) with_engines += entry.engines() != nullptr && !key.empty() && !entry.optional();
  // Keeps the next comparison from passing on two zeros.
  EXPECT_GT(with_engines, 100u);
  EXPECT_EQ(common::collect_entries(*lock).size(), with_engines);
  EXPECT_EQ(drain(*lock), entries);  // a second pass yields the same
}

TEST(NpmLock, EntriesComeFromTheMapTheVersionSelects) {
  // Names are what follows the last "node_modules/": "node_modules/x/node_modules/@s/y" gives
  // "@s/y", while "packages/app" has no such part and stays whole. In version 2, "packages": null
  // falls back to dependencies, but an empty map counts as present and yields nothing. In the
  // array form engines comes second and optional fifth: "c" has true there and is left out, "a"
  // has true in fourth place and is kept, and the short "b" has no engines.
  const std::pair<std::string, Entries> cases[] = {
      // v1: dependencies, nested trees never visited
      {R"({"lockfileVersion": 1, "dependencies": {
          "a": {"version": "1.0.0", "engines": {"node": ">=10"},
                "dependencies": {"b": {"engines": {"node": ">=99"}}}},
          "c": {"version": "2.0.0"}, "d": {"engines": null}},
          "packages": {"": {"engines": {"node": ">=1"}}}})",
       {{"a", "node=>=10"}}},
      // v2 with packages: packages only, the project's own record (the empty key) left out
      {R"({"lockfileVersion": 2,
          "packages": {"": {"engines": {"node": ">=18"}}, "node_modules/x": {"engines": [">=1"]},
                       "node_modules/x/node_modules/@s/y": {"engines": {}}, "packages/app": {"engines": {"npm": ">=9"}}},
          "dependencies": {"x": {"engines": {"node": ">=0"}}}})",
       {{"x", "[>=1]"}, {"@s/y", ""}, {"packages/app", "npm=>=9"}}},
      // an optional record is left out; devOptional and "optional": false are not optional
      {R"({"lockfileVersion": 3, "packages": {
          "node_modules/@img/sharp-win32-ia32": {"optional": true, "os": ["win32"], "engines": {"node": "^20.9.0"}},
          "node_modules/fsevents": {"devOptional": true, "engines": {"node": ">=8"}},
          "node_modules/a": {"optional": false, "engines": {"node": ">=4"}},
          "node_modules/b": {"optional": null, "engines": {"node": ">=5"}}}})",
       {{"fsevents", "node=>=8"}, {"a", "node=>=4"}, {"b", "node=>=5"}}},
      {R"({"lockfileVersion": 2, "packages": null,
          "dependencies": {"x": {"optional": true, "engines": {"node": ">=8"}}, "y": {"engines": {}}}})",
       {{"y", ""}}},
      {R"({"lockfileVersion": 2, "packages": null, "dependencies": {"x": {"engines": {"node": ">=8"}}}})",
       {{"x", "node=>=8"}}},
      {R"({"lockfileVersion": 2, "packages": {}, "dependencies": {"x": {"engines": {"node": ">=8"}}}})", {}},
      {R"({"lockfileVersion": 3})", {}},
      // a repeated key takes the later value, also for lockfileVersion
      {R"({"lockfileVersion": 9, "lockfileVersion": 3, "packages": {
          "node_modules/a": {"engines": 5, "engines": {"node": "1", "node": "2"}},
          "node_modules/b": {"version": 1}, "node_modules/b": {"engines": []}}})",
       {{"a", "node=2"}, {"b", "[]"}}},
      // a repeated map: only the later one is read, even when the earlier is malformed
      {R"({"packages": {"node_modules/a": {"engines": 5}}, "lockfileVersion": 3,
          "packages": {"node_modules/b": {"engines": {"node": ">=6"}}}})",
       {{"b", "node=>=6"}}},
      {R"({"lockfileVersion": 2, "packages": {"": {"engines": {"node": ">=1"}}}, "packages": null,
          "dependencies": {"x": {"engines": {"node": ">=8"}}}})",
       {{"x", "node=>=8"}}},
      // version 1 never reads packages
      {R"({"packages": 5, "dependencies": {"x": {"engines": {"node": ">=8"}}}, "lockfileVersion": 1})",
       {{"x", "node=>=8"}}},
      // an entry written as an array is read by position
      {R"({"lockfileVersion": 3, "packages": {"node_modules/a": ["1.0.0", {"node": ">=4"}, null, true],
                                              "node_modules/b": ["1.0.0"],
                                              "node_modules/c": ["1.0.0", {"node": ">=4"}, null, null, true]}})",
       {{"a", "node=>=4"}}},
  };
  for (const auto& [text, expected] : cases) {
    auto lock = parse_npm_lockfile(text);
    ASSERT_TRUE(lock) << lock.error().message() << "\n" << text;
    // Both sides are sorted by name, so a table may list its names in a different order from the
    // file; entries under one name still compare in the order they were added.
    EXPECT_EQ(drain(*lock), expected) << text;
  }
}

TEST(NpmLock, AWorkspaceMemberLeavesOutItsOwnRecord) {
  auto lock = parse_npm_lockfile(R"({"lockfileVersion": 3, "packages": {
      "": {"engines": {"node": ">=18"}}, "packages/web": {"engines": {"node": ">=20"}},
      "packages/api": {"engines": {"node": ">=22"}}}})");
  ASSERT_TRUE(lock);
  // Replaces the default empty key instead of adding to it: the record under "" is now yielded,
  // with an empty name.
  lock->set_project_key("packages/web");
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(drain(*lock), (Entries{{"", "node=>=18"}, {"packages/api", "node=>=22"}}));
}

TEST(NpmLock, RepeatedKeysKeepTheirFirstPlaceAndLastRecord) {
  // The records after a repeat move up when its later places are dropped.
  std::string text = R"({"packages": {"a": {"version": "1"}, "b": {"version": "1"}, "a": {"version": 5},)";
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\": {},";
  // The version comes after the map, so the scan gives up and the strict reader builds these
  // records. The wrongly typed "version": 5 does no harm, as a later "a" replaces it.
  text += R"("a": {"version": "3"}, "c": {}, "b": {"version": "2"}}, "lockfileVersion": 3})";
  auto lock = parse_npm_lockfile(text);
  ASSERT_TRUE(lock) << lock.error().message();
  const NpmLockEntries& packages = std::get<NpmLockV3Raw>(lock->raw()).packages;
  // 106 members are written: a, b, a, k0 to k99, a, c, b. Dropping two repeats of "a" and one of
  // "b" leaves 103.
  ASSERT_EQ(packages.size(), 103u);
  std::vector<std::string_view> keys;
  for (const auto& [key, entry] : packages) keys.push_back(key);
  EXPECT_EQ(keys[0], "a");
  EXPECT_EQ(keys[1], "b");
  // "k0" was written at index 3 and moves to 2 once the second "a" is gone; "c" likewise moves
  // from 104 to 102.
  EXPECT_EQ(keys[2], "k0");
  EXPECT_EQ(keys[102], "c");
  EXPECT_EQ(packages.at("a").version(), "3");
  EXPECT_EQ(packages.at("b").version(), "2");
  // Lookup by key has to follow the move: "k99" now sits at 101, not 102.
  EXPECT_EQ(packages.find("k99")->first, "k99");
  EXPECT_FALSE(packages.contains("k100"));
  EXPECT_FALSE(packages.contains(""));
  EXPECT_THROW((void)packages.at("d"), std::out_of_range);
}

TEST(NpmLock, IteratorIsLazyAndCountsRecordsLeft) {
  auto lock = parse_npm_lockfile(R"({"lockfileVersion": 3, "packages": {"a": {}, "b": {"engines": {}}}})");
  ASSERT_TRUE(lock);
  auto it = lock->entries();
  // The lower bound is 0 because any record left may turn out to have no engines; the upper bound
  // is the 2 records not yet looked at.
  EXPECT_EQ(it->size_hint(), (std::pair<std::size_t, std::optional<std::size_t>>{0, 2}));
  // Passes over "a", which has no engines, and yields "b", so this one call uses up both records.
  ASSERT_TRUE(it->next());
  EXPECT_FALSE(it->next());
  EXPECT_EQ(it->size_hint().second, 0u);
}

TEST(NpmLock, Refusals) {
  // Columns count from 1: in the second case the stray brace is the 24th character. A version that
  // is not an unsigned 64-bit integer counts as missing, as with 2.0, -1 or 18446744073709551616,
  // which is 2^64; 0 and 4 are read and then refused by number. That refusal comes before the maps
  // are looked at, so "packages": 5 goes unmentioned under version 4. An array record may have
  // five elements at most, hence the error for six.
  const std::pair<std::string, std::string> cases[] = {
      {"", "invalid JSON: EOF while parsing a value at line 1 column 0"},
      {R"({"lockfileVersion": 3} {})", "invalid JSON: trailing characters at line 1 column 24"},
      {"[3]", "missing lockfileVersion field"},
      {R"({"name": "x"})", "missing lockfileVersion field"},
      {R"({"lockfileVersion": 2.0})", "missing lockfileVersion field"},
      {R"({"lockfileVersion": "3"})", "missing lockfileVersion field"},
      {R"({"lockfileVersion": -1})", "missing lockfileVersion field"},
      {R"({"lockfileVersion": 18446744073709551616})", "missing lockfileVersion field"},
      {R"({"lockfileVersion": null})", "missing lockfileVersion field"},
      {R"({"lockfileVersion": 0})", "unsupported npm lockfile version: 0"},
      {R"({"lockfileVersion": 4, "packages": 5})", "unsupported npm lockfile version: 4"},
      {R"({"lockfileVersion": 1, "dependencies": null})", "invalid JSON: invalid type: null, expected a map"},
      {R"({"lockfileVersion": 3, "packages": []})", "invalid JSON: invalid type: sequence, expected a map"},
      {R"({"lockfileVersion": 3, "packages": {"a": "1.0.0"}})",
       "invalid JSON: invalid type: string \"1.0.0\", expected struct NpmLockEntry"},
      {R"({"lockfileVersion": 3, "packages": {"a": {"version": 1}}})",
       "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"({"lockfileVersion": 3, "packages": {"a": {"link": "yes"}}})",
       "invalid JSON: invalid type: string \"yes\", expected a boolean"},
      {R"({"lockfileVersion": 3, "packages": {"a": {"optional": "yes"}}})",
       "invalid JSON: invalid type: string \"yes\", expected a boolean"},
      {R"({"lockfileVersion": 3, "packages": {"a": {"engines": ">=14"}}})",
       "invalid JSON: data did not match any variant of untagged enum Engines"},
      {R"({"lockfileVersion": 3, "packages": {"a": {"engines": {"node": 14}}}})",
       "invalid JSON: data did not match any variant of untagged enum Engines"},
      {R"({"lockfileVersion": 3, "packages": {"a": [null, null, null, null, null, null]}})",
       "invalid JSON: invalid length 6, expected fewer elements in array"},
      // a syntax error anywhere wins over a shape error before it
      {R"({"lockfileVersion": 3, "packages": {"a": "1.0.0"}, "x": [1,]})",
       "invalid JSON: trailing comma at line 1 column 60"},
      // version 2 reads dependencies first
      {R"({"packages": {"a": {"link": 1}}, "dependencies": {"a": {"version": 2}}, "lockfileVersion": 2})",
       "invalid JSON: invalid type: integer `2`, expected a string"},
  };
  for (const auto& [text, message] : cases) {
    auto lock = parse_npm_lockfile(text);
    // Stops before error() is called on a result that holds a value, which is undefined for
    // std::expected.
    ASSERT_FALSE(lock) << text;
    EXPECT_EQ(lock.error().message(), message) << text;
  }
}

TEST(NpmLockError, CauseAndDebugForms) {
  auto json = parse_npm_lockfile("");
  // The cause is the JSON error alone, without the "invalid JSON: " that message() puts in front.
  EXPECT_EQ(json.error().cause(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(json.error().debug(), "Json(Error(\"EOF while parsing a value\", line: 1, column: 0))");
  // An empty array is valid JSON, so the failure is the absent version and not a Json error.
  EXPECT_EQ(parse_npm_lockfile("[]").error().debug(), "MissingVersion");
  auto unsupported = parse_npm_lockfile(R"({"lockfileVersion": 4})");
  EXPECT_EQ(unsupported.error().debug(), "UnsupportedVersion(4)");
  // No JSON error lies beneath an unsupported version, so the cause is empty.
  EXPECT_FALSE(unsupported.error().cause());
}

}  // namespace
}  // namespace zul::npm_lock
