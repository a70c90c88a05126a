/*
 * Checks the YAML read helpers on small literal documents: the wording and position of type
 * errors, how a mapping is walked pair by pair, and the text made from a float. The first two
 * tests parse a document and hand its nodes to the helpers; the third passes plain doubles.
 */
#include "zul/yaml/read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zul::yaml {
namespace {

TEST(YamlRead, TypeErrorsNameWhatWasFound) {
  auto doc = parse("[~, true, 6, 5.4, text, [], {}]");
  ASSERT_TRUE(doc);
  const char* found[] = {"null", "boolean `true`", "integer `6`", "floating point `5.4`",
                         "string \"text\"", "sequence", "map"};
  Node r = doc->root();
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(invalid_type(r.item(i), "a map").problem,
              "invalid type: " + std::string(found[i]) + ", expected a map");
  }
  // The position is that of the item itself: with the bracket at column 1, the tilde at 2 and
  // "true" at 5, the 6 stands at column 11.
  EXPECT_EQ(untagged_mismatch(r.item(2), "Engines").message(),
            "data did not match any variant of untagged enum Engines at line 1 column 11 near \"[~, "
            "true, 6, 5.4, text, [], {}]\"");
}

TEST(YamlRead, PairsOfAMappingNullIsEmptyOtherShapesFail) {
  auto doc = parse("m: {b: 1, 2: x}\nn: ~\ns: [1]\n");
  ASSERT_TRUE(doc);
  std::vector<std::string> keys;
  auto each = [&](std::string_view key, Node) -> std::expected<void, Error> {
    keys.emplace_back(key);
    return {};
  };
  ASSERT_TRUE(read_pairs(doc->root().value(0), "a map", each));
  // Key 2 is an integer in the YAML, yet the callback gets its text.
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "2"}));
  EXPECT_TRUE(read_pairs(doc->root().value(1), "a map", each));
  // The count is unchanged, so the null value succeeded without a call to each.
  EXPECT_EQ(keys.size(), 2u);
  auto bad = read_pairs(doc->root().value(2), "struct Thing", each);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().problem, "invalid type: sequence, expected struct Thing");
  // A collection where a key text is wanted is a type error too.
  auto doc2 = parse("? [a]\n: 1\n");
  auto bad_key = read_pairs(doc2->root(), "a map", each);
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(bad_key.error().problem, "invalid type: sequence, expected a string");
}

TEST(YamlRead, PlainFloatTextIsShortestWithoutExponent) {
  const std::pair<double, std::string> cases[] = {
      {6.0, "6"},         {5.4, "5.4"},         {-6.0, "-6"},
      {0.1, "0.1"},       {-0.0, "-0"},       {123.456, "123.456"},       {1e-7, "0.0000001"},  {1e21, "1000000000000000000000"},
      {1e20, "100000000000000000000"},          {NAN, "NaN"},
      {INFINITY, "inf"},  {-INFINITY, "-inf"},  {1.5e300, "15" + std::string(299, '0')},
  };
  // Comparing texts lets NaN be checked too, since NaN never equals itself as a number.
  for (const auto& [value, text] : cases) EXPECT_EQ(plain_float_text(value), text) << text;
}

}  // namespace
}  // namespace zul::yaml
