/*
 * Checks rendering and tree conversion together: tree_of parses a text and copies it into a tree,
 * and render_pretty turns that back into text to compare with the expected bytes. Layout, string
 * escapes and number forms are covered, along with what becomes of repeated keys.
 */
#include "zul/json/writer.h"

#include <string>

#include <gtest/gtest.h>

#include "zul/json/tree.h"
#include "zul/text/utf8.h"

namespace zul::json {
namespace {

// The document ends with this call; the tree can be returned because it holds its own copies of
// the strings.
tree::Value tree_of(const std::string& text) {
  auto document = parse(text);
  EXPECT_TRUE(document.has_value()) << text;
  return to_tree(*document->root());
}

// An empty unit removes the indentation but not the line breaks, and empty containers stay closed
// up at any depth.
TEST(RenderPretty, LaysOutEveryMemberOnItsOwnLine) {
  const std::string text = R"({"a":{"b":[1,{}],"c":[]},"d":"x"})";
  struct Case {
    std::string unit;
    std::string rendered;
  };
  const Case cases[] = {
      {"  ", "{\n  \"a\": {\n    \"b\": [\n      1,\n      {}\n    ],\n    \"c\": []\n  },\n  \"d\": \"x\"\n}\n"},
      {"\t", "{\n\t\"a\": {\n\t\t\"b\": [\n\t\t\t1,\n\t\t\t{}\n\t\t],\n\t\t\"c\": []\n\t},\n\t\"d\": \"x\"\n}\n"},
      {"", "{\n\"a\": {\n\"b\": [\n1,\n{}\n],\n\"c\": []\n},\n\"d\": \"x\"\n}\n"},
  };
  const tree::Value value = tree_of(text);
  for (const Case& c : cases) EXPECT_EQ(render_pretty(value, c.unit, ExponentSign::Bare), c.rendered);
  EXPECT_EQ(render_pretty(tree_of("[]"), "  ", ExponentSign::Bare), "[]\n");
  EXPECT_EQ(render_pretty(tree_of("\"s\""), "  ", ExponentSign::Bare), "\"s\"\n");
}

TEST(RenderPretty, EscapesOnlyWhatJsonRequires) {
  const std::string text = R"(["\u00e9\ud83d\ude00\/", "\"\\\b\f\n\r\t\u0001\u001f\u007f"])";
  EXPECT_EQ(render_pretty(tree_of(text), "", ExponentSign::Bare),
            "[\n\"\xC3\xA9\xF0\x9F\x98\x80/\",\n\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\x7F\"\n]\n");
}

TEST(RenderPretty, LoneSurrogatesGoBackToTheirEscapes) {
  // Two high surrogates in a row form no pair and stay two escapes, and the hex digits come out in
  // lower case. The last element, U+00ED, is an ordinary character and must not be taken for a
  // surrogate.
  const std::string text = R"({"\udc00": ["\ud83d", "a\uDC00b", "\ud83d\ude00", "\ud800\ud800", "\u00ed"]})";
  const std::string rendered = render_pretty(tree_of(text), "", ExponentSign::Bare);
  EXPECT_EQ(rendered, "{\n\"\\udc00\": [\n\"\\ud83d\",\n\"a\\udc00b\",\n\"\xF0\x9F\x98\x80\",\n\"\\ud800\\ud800\",\n\"\xC3\xAD\"\n]\n}\n");
  // Surrogates written as raw bytes would fail here, since UTF-8 does not allow them.
  EXPECT_TRUE(text::is_utf8(rendered));
  // Two keys that differ only in their lone surrogate stay two keys.
  EXPECT_EQ(render_pretty(tree_of(R"({"\ud800": 1, "\ud801": 2})"), "", ExponentSign::Bare),
            "{\n\"\\ud800\": 1,\n\"\\ud801\": 2\n}\n");
}

TEST(RenderPretty, NumbersKeepTheirTypeAndTakeTheShortestForm) {
  struct Case {
    const char* text;
    const char* bare;
    const char* plus;
  };
  // The rows sit at the edges: the largest u64 stays an integer while one more becomes a float,
  // and likewise below the smallest i64. The two sign styles differ just where the exponent is
  // positive.
  const Case cases[] = {
      {"2.50", "2.5", "2.5"},
      {"1E3", "1000.0", "1000.0"},
      {"0.0", "0.0", "0.0"},
      {"-0", "-0.0", "-0.0"},
      {"0.00001", "0.00001", "0.00001"},
      {"0.000001", "1e-6", "1e-6"},
      {"1.5e-7", "1.5e-7", "1.5e-7"},
      {"999999999999999.9", "999999999999999.9", "999999999999999.9"},
      {"1e16", "1e16", "1e+16"},
      {"-1.25e300", "-1.25e300", "-1.25e+300"},
      {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19", "1.8446744073709552e+19"},
      {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18", "-9.223372036854776e+18"},
      {"100000000000000000000", "1e20", "1e+20"},
      {"0e40", "0.0", "0.0"},
      {"-0e309", "-0.0", "-0.0"},
      {"0.11111111111111e-338", "0.0", "0.0"},
      {"18446744073709551615512372324", "1.8446744073709552e28", "1.8446744073709552e+28"},
      {"4.9406564584124654e-324", "5e-324", "5e-324"},
      {"1.7976931348623158e308", "1.7976931348623157e308", "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_pretty(tree_of(c.text), "", ExponentSign::Bare), std::string(c.bare) + "\n") << c.text;
    EXPECT_EQ(render_pretty(tree_of(c.text), "", ExponentSign::Plus), std::string(c.plus) + "\n") << c.text;
  }
}

TEST(ToTree, RepeatedKeyKeepsItsFirstPositionAndLastValue) {
  EXPECT_EQ(render_pretty(tree_of(R"({"a":1,"b":{"x":1,"y":2,"x":3},"a":{"z":0}})"), " ", ExponentSign::Bare),
            "{\n \"a\": {\n  \"z\": 0\n },\n \"b\": {\n  \"x\": 3,\n  \"y\": 2\n }\n}\n");

  // Large objects index their keys rather than scanning them.
  std::string wide = "{";
  // Forty keys exceed the limit of 16, which selects the index. The repeated k3 must land in slot
  // 3 and leave the count at 40.
  for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  wide += "\"k3\":\"last\"}";
  const tree::Value value = tree_of(wide);
  const auto& object = std::get<tree::Object>(value.data);
  ASSERT_EQ(object.size(), 40u);
  EXPECT_EQ(object[3].key, "k3");
  EXPECT_EQ(std::get<std::string>(object[3].value.data), "last");
}

}  // namespace
}  // namespace zul::json
