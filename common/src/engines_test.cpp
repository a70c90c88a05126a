/*
 * Checks the engines reader and the package name lookup, each against a table of inputs and
 * expected results. The helper wraps a value in a one-member object and flattens the outcome to a
 * string, so absent, map, list and error results compare the same way.
 */
#include <gtest/gtest.h>

#include "zul/common/lock_path.h"
#include "zul/common/read_engines.h"

namespace zul::common {
namespace {

// What read_engines makes of the value of "e" in {"e": ...}: "none", the
// engines, or the error.
std::string engines_of(const std::string& value) {
  // The six characters put ahead count in the error columns: {"node": 14} is 12 long, so its error
  // is at column 18.
  std::string text = "{\"e\": " + value + "}";
  auto r = json::read(text, [](json::Value root) { return read_engines((*root.members().begin()).value); });
  if (!r) return r.error().message();
  if (!*r) return "none";
  const Engines& e = **r;
  if (e.is_map()) {
    std::string out = "map";
    // Looked up in a fixed order, so the text does not depend on the map's own; other names, such
    // as deno, show only in the size.
    for (const char* k : {"node", "npm"})
      if (e.map().contains(k)) out += std::string(" ") + k + "=" + e.map().at(k);
    return out + " size " + std::to_string(e.map().size());
  }
  std::string out = "list";
  for (const std::string& s : e.list()) out += " " + s;
  return out;
}

TEST(ReadEngines, MapFirstThenListElseTheUntaggedError) {
  // Null and an empty map stay distinct, and of two equal names the later value wins.
  const std::pair<std::string, std::string> cases[] = {
      {"null", "none"},
      {"{}", "map size 0"},
      {"[]", "list"},
      {R"({"node": ">=1", "node": ">=2", "deno": "*"})", "map node=>=2 size 2"},
      {R"([">=14", "npm"])", "list >=14 npm"},
      {R"({"node": 14})", "data did not match any variant of untagged enum Engines at line 1 column 18"},
      {R"({"node": null})", "data did not match any variant of untagged enum Engines at line 1 column 20"},
      {R"({"node": true})", "data did not match any variant of untagged enum Engines at line 1 column 20"},
      {R"(">=14")", "data did not match any variant of untagged enum Engines at line 1 column 12"},
      {"14", "data did not match any variant of untagged enum Engines at line 1 column 8"},
      {"false", "data did not match any variant of untagged enum Engines at line 1 column 11"},
      {R"(["a", 1])", "data did not match any variant of untagged enum Engines at line 1 column 14"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(engines_of(value), expected) << value;
}

TEST(PackageNameFromLockPath, TextAfterTheLastNodeModules) {
  // Only the 12 characters before a slash are compared, so my_node_modules matches too, while
  // packages/app has its slash at 8 and comes back whole.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"node_modules/lodash", "lodash"},
      {"node_modules/a/node_modules/@scope/b", "@scope/b"},
      {"packages/app", "packages/app"},
      {"lodash", "lodash"},
      {"node_modules/", ""},
      {"x/my_node_modules/y", "y"},
  };
  for (auto [key, name] : cases) EXPECT_EQ(package_name_from_lock_path(key), name) << key;
}

}  // namespace
}  // namespace zul::common
