/*
 * Checks both yarn.lock forms through parse_yarn_lock, then the name and scalar helpers directly.
 * Whole lockfiles come from the test data, while edge cases are literal texts in the tests.
 * Successful parses go through must_parse, and index_of turns the descriptor index into an ordered
 * map for comparison. Failing texts call parse_yarn_lock themselves, because they need the error.
 */
#include "zul/yarn/yarn_lock.h"

#include "zul/common/text_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace zul::yarn {
namespace {

std::string read_testdata(const std::string& name) {
  return common::read_text_file(std::string(ZUL_TESTDATA_DIR) + "/" + name).value();
}

// A failed parse is recorded without stopping the test, and an empty lock comes back. Callers that
// index package_list should therefore assert its size first, or they would read past the end of an
// empty list.
YarnLock must_parse(std::string_view text) {
  auto lock = parse_yarn_lock(text);
  if (!lock) ADD_FAILURE() << lock.error().message();
  return lock ? std::move(*lock) : YarnLock{};
}

// The ordered copy makes a failed comparison print its descriptors in key order.
std::map<std::string, std::size_t> index_of(const YarnLock& lock) {
  return {lock.descriptor_index.begin(), lock.descriptor_index.end()};
}

TEST(YarnLockText, ReadsAClassicLockfile) {
  YarnLock lock = must_parse(read_testdata("classic-yarn.lock"));
  EXPECT_FALSE(lock.berry);
  ASSERT_EQ(lock.package_list.size(), 3u);
  const YarnLockEntry& first = lock.package_list[0];
  EXPECT_EQ(first.name, "@babel/code-frame");
  EXPECT_EQ(first.version, "7.22.13");
  EXPECT_EQ(first.dependencies, (DependencyPairs{{"@babel/highlight", "^7.22.13"}, {"chalk", "^2.4.2"}}));
  // Members of other blocks (optionalDependencies) are not dependencies.
  EXPECT_EQ(lock.package_list[1].dependencies.size(), 3u);
  EXPECT_TRUE(lock.package_list[2].dependencies.empty());
  // Descriptors that share a header share a position, so five descriptors lead to three packages.
  EXPECT_EQ(index_of(lock), (std::map<std::string, std::size_t>{{"@babel/code-frame@^7.0.0", 0},
                                                                {"@babel/code-frame@^7.22.13", 0},
                                                                {"chalk@^2.4.2", 1},
                                                                {"lodash@^4.17.20", 2},
                                                                {"lodash@^4.17.21", 2}}));
}

TEST(YarnLockText, LineRules) {
  // Both markers: the text form wins. Lines before the first header, an
  // entry whose version line has a colon, and a lone block member leave no
  // trace; a dependencies line with trailing spaces opens the block; a
  // "#" line inside the block is a dependency; the later entry of a
  // repeated descriptor wins.
  std::string text =
      "# yarn lockfile v1\n"
      "# __metadata\n"
      "  version \"0.0.1\"\n"
      "a@^1:\n"
      "  version: 1.0.0\n"
      "b@^1, \"b@^2\":\n"
      "  version \"2.0.0\"\n"
      "  dependencies:   \n"
      "    # comment\n"
      "    \"c\" \"^3\"\n"
      "    lonely\n"
      "  peerDependencies:\n"
      "    d \"^4\"\n"
      "\tversion \"9\"\n"
      "b@^2:\n"
      "  version \"2.1.0\"\n";
  YarnLock lock = must_parse(text);
  ASSERT_EQ(lock.package_list.size(), 2u);
  EXPECT_EQ(lock.package_list[0].name, "b");
  // The tab-indented version line lacks the two-space prefix, so it does not replace 2.0.0.
  EXPECT_EQ(lock.package_list[0].version, "2.0.0");
  // "# comment" splits at its space into a name and a range like any other pair. The d line is
  // left out because the peerDependencies title has already closed the block.
  EXPECT_EQ(lock.package_list[0].dependencies, (DependencyPairs{{"#", "comment"}, {"c", "^3"}}));
  EXPECT_EQ(lock.package_list[1].version, "2.1.0");
  // b@^2 first pointed at position 0 and was then reassigned to 1. The earlier entry stays in the
  // list and is still reached through b@^1.
  EXPECT_EQ(index_of(lock), (std::map<std::string, std::size_t>{{"b@^1", 0}, {"b@^2", 1}}));

  // Line feeds with carriage returns read the same; trimming knows Unicode
  // white space.
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  YarnLock same = must_parse(crlf);
  EXPECT_EQ(same.package_list[0].dependencies, lock.package_list[0].dependencies);
  EXPECT_EQ(index_of(same), index_of(lock));
  // The bytes C2 A0 are a no-break space after the closing quote. Were it not trimmed first, the
  // quote would no longer be at the end and would stay in the version.
  EXPECT_EQ(must_parse("# yarn lockfile v1\nx@1:\n  version \"1.0.0\"\xC2\xA0\n").package_list[0].version, "1.0.0");
}

TEST(YarnLockYaml, ReadsABerryLockfile) {
  YarnLock lock = must_parse(read_testdata("berry-yarn.lock"));
  EXPECT_TRUE(lock.berry);
  ASSERT_EQ(lock.package_list.size(), 4u);
  // Keys in byte order; __metadata is not a package.
  const char* names[] = {"@babel/code-frame", "app", "lodash", "odd"};
  const char* versions[] = {"7.22.13", "0.0.0-use.local", "4.17.21", "1"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lock.package_list[i].name, names[i]);
    EXPECT_EQ(lock.package_list[i].version, versions[i]);
  }
  // The pairs are expected in name order, which the parser gets by sorting them.
  EXPECT_EQ(lock.package_list[3].dependencies, (DependencyPairs{{"alpha", "1.5"}, {"zeta", "2"}}));
  EXPECT_EQ(index_of(lock), (std::map<std::string, std::size_t>{{"@babel/code-frame@npm:^7.0.0", 0},
                                                                {"@babel/code-frame@npm:^7.22.13", 0},
                                                                {"app@workspace:.", 1},
                                                                {"lodash@npm:^4.17.21", 2},
                                                                {"odd@npm:1.0.0", 3}}));
}

TEST(YarnLockYaml, ScalarsAndShapes) {
  // The text opens with a UTF-8 byte order mark. If that stuck to the first key, the key would no
  // longer equal __metadata and its version 6 would be listed as a second package. a@1 sorts
  // before b@1 but has no version, so b@1 still gets position 0.
  YarnLock lock = must_parse(
      "\xEF\xBB\xBF__metadata: {version: 6}\n"
      "b@1: {version: '1.0'}\n"
      "a@1: {resolution: a@npm:1}\n");
  ASSERT_EQ(lock.package_list.size(), 1u);
  EXPECT_EQ(lock.package_list[0].version, "1.0");
  EXPECT_EQ(index_of(lock), (std::map<std::string, std::size_t>{{"b@1", 0}}));

  // The marker in the comment selects the YAML form, whose root is null here, and a null root
  // reads as a mapping without entries.
  EXPECT_TRUE(must_parse("# __metadata\n~\n").package_list.empty());

  struct Case {
    std::string text;
    std::string message;
  };
  // Positions point at the offending node: "true" starts at column 12 after two spaces, "version:"
  // and one more space, and column 40 is the second x. The list item "- __metadata" contains the
  // marker, so it gets past the format check and fails on the shape of the root. The last two
  // texts hold neither marker and never reach the YAML parser.
  const Case cases[] = {
      {"__metadata: {}\na@1:\n  version: true\n",
       "failed to parse berry yarn.lock as YAML: data did not match any variant of untagged enum YamlScalar at "
       "line 3 column 12 near \"  version: true\""},
      {"__metadata: {}\na@1: {version: 1, dependencies: {x: 1, x: 2}}\n",
       "failed to parse berry yarn.lock as YAML: duplicate entry with key \"x\" at line 2 column 40 near "
       "\"...ependencies: {x: 1, x: 2}}\""},
      {"__metadata: {}\n---\n__metadata: {}\n",
       "failed to parse berry yarn.lock as YAML: more than one document in the text at line 2 column 1 near \"---\""},
      {"- __metadata\n",
       "failed to parse berry yarn.lock as YAML: invalid type: sequence, expected a map at line 1 column 1 near "
       "\"- __metadata\""},
      {"", "unrecognized yarn.lock format (missing '# yarn lockfile v1' header and '__metadata' block)"},
      {"lockfileVersion: 3\n",
       "unrecognized yarn.lock format (missing '# yarn lockfile v1' header and '__metadata' block)"},
  };
  for (const auto& c : cases) {
    auto result = parse_yarn_lock(c.text);
    // Printing the text tells which case failed; the assertion also ends the test there, before
    // error() is called on a successful result.
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().message(), c.message);
  }
  // The unclosed bracket gives a YAML error, where the message is a fixed prefix followed by the
  // cause. An unknown format has no cause.
  auto error = parse_yarn_lock("__metadata: [\n").error();
  EXPECT_TRUE(error.cause().has_value());
  EXPECT_EQ(error.message(), "failed to parse berry yarn.lock as YAML: " + *error.cause());
  EXPECT_EQ(parse_yarn_lock("").error().cause(), std::nullopt);
  EXPECT_EQ(parse_yarn_lock("").error().debug(), "UnknownFormat");
}

TEST(YarnLock, PackageNamesAndScalarTexts) {
  // Without a second @ a scoped text is its own name, and so are a lone @ and the empty text.
  const std::pair<const char*, const char*> names[] = {
      {"@babel/core@^7.0.0", "@babel/core"}, {"lodash@npm:^4.17.21", "lodash"},
      {"@scope", "@scope"},                  {"plain", "plain"},
      {"@", "@"},                            {"", ""},
  };
  for (const auto& [descriptor, name] : names) EXPECT_EQ(package_name_from_descriptor(descriptor), name);

  // The scalars cover the three kinds a YamlScalar can hold. 1e21 must be written out in full, as
  // a 1 and 21 zeros, without an exponent.
  const std::pair<YamlScalar, std::string> scalars[] = {
      {{std::string("1.0")}, "1.0"},
      {{std::int64_t{-42}}, "-42"},
      {{1.0}, "1"},
      {{1e-7}, "0.0000001"},
      {{1e21}, "1" + std::string(21, '0')},
      {{NAN}, "NaN"},
      {{-INFINITY}, "-inf"},
  };
  for (const auto& [scalar, text] : scalars) EXPECT_EQ(yaml_scalar_to_string(scalar), text);
}

}  // namespace
}  // namespace zul::yarn
