/*
 * Checks what parse_package_json accepts, what it refuses, and the wording of ProjectError.
 * Accepted documents are compared member by member, with absent and null fields both expected to
 * be empty. Refusals are compared as full messages with line and column, so a change in how the
 * JSON reader counts positions shows up here. The last test builds project errors directly and
 * checks message and cause together.
 */
#include <gtest/gtest.h>

#include "zul/project/package_json.h"

namespace zul::project {
namespace {

// Gives "ok" on success, so a text that is wrongly accepted shows up as a mismatch in the table
// instead of a crash.
std::string error_of(const std::string& text) {
  auto r = parse_package_json(text);
  return r ? "ok" : r.error().message();
}

TEST(ParsePackageJson, ReadsObjectAndArrayForms) {
  // "Engines" with a capital is an unknown key, so its number is skipped without a type error.
  // Inside the engines map a repeated node keeps the last value; a repeated field of the document
  // itself is refused, as the next test shows.
  std::string text = R"({
  "name": "app", "Engines": 5, "private": [true, {"x": null}],
  "engines": {"node": ">=14", "node": ">=18"},
  "dependencies": null,
  "devDependencies": {"a": "^1.0.0"},
  "workspaces": {"packages": ["packages/*"], "other": 1}
})";
  auto pj = parse_package_json(text);
  ASSERT_TRUE(pj) << pj.error().message();
  EXPECT_EQ(pj->name, "app");
  EXPECT_FALSE(pj->version);
  ASSERT_TRUE(pj->engines);
  EXPECT_EQ(pj->engines->at("node"), ">=18");
  EXPECT_FALSE(pj->dependencies);
  EXPECT_EQ(pj->devDependencies->at("a"), "^1.0.0");
  // The unknown key "other" is skipped, and nohoist, which is absent, stays empty.
  EXPECT_EQ(pj->workspaces, (WorkspacesField{WorkspacesField::Object{{"packages/*"}, {}}}));

  std::string list = R"({"workspaces": ["a", "b"]})";
  EXPECT_EQ(parse_package_json(list)->workspaces, (WorkspacesField{WorkspacesField::List{"a", "b"}}));
  std::string empty_object = R"({"workspaces": {}})";
  EXPECT_EQ(parse_package_json(empty_object)->workspaces, (WorkspacesField{WorkspacesField::Object{}}));

  // An array fills the fields in table order, and those past its end stay empty.
  std::string array = R"(["n", "1.0.0"])";
  auto by_position = parse_package_json(array);
  ASSERT_TRUE(by_position);
  EXPECT_EQ(by_position->name, "n");
  EXPECT_EQ(by_position->version, "1.0.0");
  EXPECT_FALSE(by_position->engines);

  for (std::string t : {"{}", "[]", " {\"other\": 1}\n"}) {
    auto p = parse_package_json(t);
    ASSERT_TRUE(p) << t;
    EXPECT_FALSE(p->name || p->engines || p->workspaces) << t;
  }
}

TEST(ParsePackageJson, RefusalsWithTheirTextsAndPositions) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n", "EOF while parsing a value at line 2 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"null", "invalid type: null, expected struct PackageJson at line 1 column 4"},
      {R"("x")", "invalid type: string \"x\", expected struct PackageJson at line 1 column 3"},
      {R"({"engines": [">=14"]})", "invalid type: sequence, expected a map at line 1 column 12"},
      {R"({"engines": {"node": 14}})", "invalid type: integer `14`, expected a string at line 1 column 23"},
      {R"({"name": 1})", "invalid type: integer `1`, expected a string at line 1 column 10"},
      {"{\"engines\": null,\n \"engines\": {}}", "duplicate field `engines` at line 2 column 10"},
      {R"({"workspaces": {"packages": null}})",
       "data did not match any variant of untagged enum WorkspacesField at line 1 column 33"},
      {R"({"workspaces": "packages/*"})",
       "data did not match any variant of untagged enum WorkspacesField at line 1 column 27"},
      {R"({"workspaces": ["a", 1]})",
       "data did not match any variant of untagged enum WorkspacesField at line 1 column 23"},
      {R"({"workspaces": {"packages": [], "packages": []}})",
       "data did not match any variant of untagged enum WorkspacesField at line 1 column 47"},
      {R"([1, 2, 3, 4, 5, 6, 7, 8])", "invalid type: integer `1`, expected a string at line 1 column 2"},
      {R"([null, null, null, null, null, null, null, 8])", "trailing characters at line 1 column 44"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}{}", "trailing characters at line 1 column 3"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

TEST(ProjectError, MessagesAndCauses) {
  auto parse_error = parse_package_json("");
  ProjectError parse = ProjectError::package_json_parse(parse_error.error());
  EXPECT_EQ(parse.message(), "failed to parse package.json: EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(parse.cause(), "EOF while parsing a value at line 1 column 0");

  // The 0xFF byte is not valid UTF-8 and must come out as the replacement character, while the
  // rest of the path is unchanged.
  ProjectError io = ProjectError::io("dir/package\xFF.json", std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(io.message(), "failed to read dir/package\uFFFD.json: Permission denied");
  EXPECT_EQ(io.cause(), "Permission denied");

  ProjectError none = ProjectError::no_lockfile("/a/b");
  EXPECT_EQ(none.message(), "no lockfile found starting from /a/b");
  // The start path is the whole story here, so no cause is given.
  EXPECT_FALSE(none.cause());
}

}  // namespace
}  // namespace zul::project
