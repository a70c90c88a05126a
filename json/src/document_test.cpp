#include "zul/json/document.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zul::json {
namespace {

struct SyntaxCase {
  std::string text;
  std::string message;
};

TEST(Parse, RefusesMalformedTextWithPositionedMessages) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"x", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"[01]", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1ex", "invalid number at line 1 column 3"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"{}\n x", "trailing characters at line 2 column 2"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {std::string("{}\0", 3), "trailing characters at line 1 column 3"},
      {"\"ab", "EOF while parsing a string at line 1 column 3"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"[\"\xFF\"]", "invalid unicode code point at line 1 column 3"},
  };
  for (const SyntaxCase& c : cases) {
    auto doc = parse(c.text);
    ASSERT_FALSE(doc) << c.text;
    EXPECT_EQ(doc.error().message(), c.message) << c.text;
  }
}

TEST(Parse, NestingLimitIs127) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(ok));
  std::string deep = std::string(128, '[') + std::string(128, ']');
  auto doc = parse(deep);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message(), "recursion limit exceeded at line 1 column 128");
}

TEST(Parse, KeepsOrderDuplicatesKindsAndOffsets) {
  std::string text = "{\"b\": 1, \"a\": [18446744073709551615, -5, -0, 2.50, 1e2, 18446744073709551616],\n \"b\": \"x\"}";
  auto doc = parse(text);
  ASSERT_TRUE(doc) << doc.error().message();
  Value root = *doc->root();
  ASSERT_EQ(root.size(), 3u);
  std::vector<std::string_view> keys;
  for (Member m : root.members()) keys.push_back(m.name());
  EXPECT_EQ(keys, (std::vector<std::string_view>{"b", "a", "b"}));

  Value numbers = (*++root.members().begin()).value;
  std::vector<Kind> kinds;
  for (Value v : numbers.elements()) kinds.push_back(v.kind());
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Unsigned, Kind::Signed, Kind::Float, Kind::Float, Kind::Float,
                                      Kind::Float}));
  auto it = numbers.elements().begin();
  EXPECT_EQ((*it).as_unsigned(), 18446744073709551615ULL);
  EXPECT_EQ((*++it).as_signed(), -5);
  EXPECT_TRUE(std::signbit((*++it).as_float()));
  EXPECT_EQ((*++it).as_float(), 2.5);
  EXPECT_EQ(text.substr((*it).begin_offset(), (*it).end_offset() - (*it).begin_offset()), "2.50");

  Value last = (*++++root.members().begin()).value;
  EXPECT_EQ(doc->position_of(last.end_offset()), (Position{2, 9}));
}

TEST(Parse, StringsWithoutEscapesBorrowTheText) {
  std::string text = R"(["plain", "esc\"aped\u00e9", "tab\t"])";
  auto doc = parse(text);
  ASSERT_TRUE(doc);
  auto it = doc->root()->elements().begin();
  std::string_view plain = (*it).as_string();
  EXPECT_EQ(plain, "plain");
  EXPECT_TRUE(plain.data() > text.data() && plain.data() < text.data() + text.size());
  EXPECT_EQ((*++it).as_string(), "esc\"aped\xC3\xA9");
  EXPECT_EQ((*++it).as_string(), "tab\t");
}

TEST(Error, DebugForm) {
  EXPECT_EQ(Error("missing field `end`", Position{5, 3}).debug(), "Error(\"missing field `end`\", line: 5, column: 3)");
  EXPECT_EQ(Error("invalid type: string \"a\\tb\"").debug(),
            "Error(\"invalid type: string \\\"a\\\\tb\\\"\", line: 0, column: 0)");
}

TEST(FormatFloat, ShortestConventionalForm) {
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},     {2.0, "2.0"},           {100.0, "100.0"}, {-0.0, "-0.0"},
      {0.1, "0.1"},     {1e-5, "0.00001"},      {1.5e-7, "1.5e-7"}, {1e16, "1e16"},
      {1e15, "1000000000000000.0"}, {1.25e20, "1.25e20"}, {123.456, "123.456"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(format_float(value), text) << text;
}

}  // namespace
}  // namespace zul::json
