/*
 * Checks the JSON reader through two entry points: parse, which gives either a document or an
 * error, and read_document, which gives a document even for broken text, with the error beside it.
 * Most tests are tables of input and expected result, run through one loop. To compare whole
 * trees, shape flattens a value to a short string, so one string equality covers nesting, member
 * order, kinds and truncation. Numbers are judged against strtod, and regression inputs are read
 * from disk by fixture. The last tests cover source offsets, borrowed strings and the text forms
 * of errors and floats.
 */
#include "zul/json/document.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zul::json {
namespace {

// Both fields are std::string rather than const char*, because some inputs hold a NUL byte and
// need an explicit length: std::string("{}\0", 3) keeps all three bytes.
struct SyntaxCase {
  std::string text;
  std::string message;
};

TEST(Parse, RefusesMalformedTextWithPositionedMessages) {
  // Columns count bytes from 1 and name the offending byte: in "[1 2]" the 2 is column 4. At end
  // of input the column is the number of bytes already read on that line, hence column 0 for empty
  // text. An out-of-range number is reported at its last byte ("[1e400]" gives 6), and broken
  // UTF-8 at the first byte of the bad sequence.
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
      {"\"\\uD800\\u12g4\"", "invalid escape at line 1 column 12"},
      {"\"\\uD800\\", "EOF while parsing a string at line 1 column 8"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"[\"\xFF\"]", "invalid unicode code point at line 1 column 3"},
      {"\"a\xE2\x82\"", "invalid unicode code point at line 1 column 3"},
      {"\"a\\n\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"[\"a\"\xC3\xA9]", "expected `,` or `]` at line 1 column 5"},
      {"{\"\\u12g4\": 1}", "invalid escape at line 1 column 7"},
      {"{\"a\x01\": 1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"-", "invalid number at line 1 column 1"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"[-1e309]", "number out of range at line 1 column 7"},
      {"2e308", "number out of range at line 1 column 5"},
      {"1.7976931348623159e308", "number out of range at line 1 column 22"},
      {std::string("[\0]", 3), "expected value at line 1 column 2"},
  };
  for (const SyntaxCase& c : cases) {
    auto doc = parse(c.text);
    // ASSERT, not EXPECT, because the next line calls error(), which needs a failed parse.
    ASSERT_FALSE(doc) << c.text;
    EXPECT_EQ(doc.error().message(), c.message) << c.text;
  }
}

// Every number text reads as the double strtod makes of it (the C library's
// conversion rounds correctly), sign of zero included.
TEST(Parse, NumbersAreCorrectlyRounded) {
  // The values sit on rounding edges. 9007199254740993.0 is 2^53 + 1, halfway between two doubles,
  // and goes to the even one, 9007199254740992. 2.4703282292062327e-324 is just under half the
  // smallest subnormal and becomes 0, while the same digits ending in 8 round up to it. Underflow
  // such as 1e-400 is accepted as zero, unlike overflow, which is an error. Integers beyond 64
  // bits, and -0, also come out as Float.
  const std::string cases[] = {
      "0e40", "0e309", "-0e400", "0.0e99999999999999999999", "0.11111111111111e-338", "1e-400", "-1e-400",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9406564584124654e-324", "2.2250738585072011e-308",
      "2.2250738585072012e-308", "2.2250738585072014e-308", "1.7976931348623157e308", "1.7976931348623158e308",
      "17976931348623157" + std::string(292, '0'), "18446744073709551616", "-9223372036854775809",
      "18446744073709551615512372324", "123456789012345678901234567890e-30", "9007199254740993.0",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203126", "7.2057594037927933e16", "8.988465674311579e307",
      "1e23", "0.1", "-0.0", "-0", "1E+2", "1e-2", "0." + std::string(400, '0') + "1e400",
      "0." + std::string(800, '3'), std::string(400, '9') + "e-400",
      "0.000000000000000000000000000000000000000000001e-280",
  };
  for (const std::string& text : cases) {
    auto doc = parse(text);
    ASSERT_TRUE(doc) << text << ": " << doc.error().message();
    Value v = *doc->root();
    ASSERT_EQ(v.kind(), Kind::Float) << text;
    // Bits are compared because == treats 0.0 and -0.0 as equal and would let a lost sign through.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v.as_float()), std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
        << text;
  }
}

// A short view of a value: keys bare, strings quoted, an open container
// that the text broke off inside marked with "~".
std::string shape(Value v) {
  // Scalars return straight from the switch, so only containers reach the truncation check at the
  // end. An empty out means no element has been written yet, which is how the loops know to leave
  // out the first comma.
  std::string out;
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "true" : "false";
    case Kind::Unsigned: return std::to_string(v.as_unsigned());
    case Kind::Signed: return std::to_string(v.as_signed());
    case Kind::Float: return format_float(v.as_float());
    case Kind::String: return debug_quote(v.as_string());
    case Kind::Array:
      for (Value e : v.elements()) out += (out.empty() ? "" : ",") + shape(e);
      out = "[" + out + "]";
      break;
    case Kind::Object:
      for (Member m : v.members()) out += (out.empty() ? "" : ",") + std::string(m.name()) + ":" + shape(m.value);
      out = "{" + out + "}";
      break;
  }
  // The recursion marks each open level separately: an error inside the inner array of [1, {"b":
  // [true, "\x"]}] gives [1,{b:[true]~}~]~.
  return v.truncated() ? out + "~" : out;
}

TEST(ReadDocument, KeepsWhatCameBeforeTheErrorAndNoKeyWithoutItsValue) {
  // The error falls in turn in a key, in a value, and between the two. A member appears only once
  // its value is complete, so a good key "b" followed by a bad value leaves no trace, whereas a
  // container value that was cut short stays with the elements it had.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a": 1, "\u12g4": 2})", "{a:1}~"},
      {"{\"a\": 1, \"b\x01\": 2}", "{a:1}~"},
      {"{\"a\": 1, \"b\xFF\": 2}", "{a:1}~"},
      {R"({"a": 1, "b": })", "{a:1}~"},
      {R"({"a": 1, "b": "x)", "{a:1}~"},
      {R"({"a": 1, "b": 1e999})", "{a:1}~"},
      {R"({"a": 1, "b")", "{a:1}~"},
      {R"({"a": [1, {"b": [true, "\x"]}]})", "{a:[1,{b:[true]~}~]~}~"},
  };
  for (const auto& [text, expected] : cases) {
    Document doc = read_document(text);
    EXPECT_TRUE(doc.syntax_error()) << text;
    EXPECT_EQ(shape(*doc.root()), expected) << text;
  }
}

// JSON allows an escaped surrogate without its other half; UTF-8 cannot hold
// one. The read text shows U+FFFD there; the exact text keeps the code point.
TEST(Parse, LoneSurrogateEscapes) {
  const std::string kFffd = "\xEF\xBF\xBD";
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {R"("\ud83d")", kFffd, "\xED\xA0\xBD"},
      {R"("\uDC00")", kFffd, "\xED\xB0\x80"},
      {R"("a\ud83dx")", "a" + kFffd + "x", "a\xED\xA0\xBDx"},
      {R"("\uD800\u0041")", kFffd + "A", "\xED\xA0\x80" "A"},
      {R"("\ude00\ud83d")", kFffd + kFffd, "\xED\xB8\x80\xED\xA0\xBD"},
      {R"("\ud83d\ud83d\ude00")", kFffd + "\xF0\x9F\x98\x80", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [text, shown, exact] : cases) {
    auto doc = parse(text);
    ASSERT_TRUE(doc) << text << ": " << doc.error().message();
    EXPECT_EQ(doc->root()->as_string(), shown) << text;
    EXPECT_EQ(doc->root()->as_exact_string(), exact) << text;
  }
  std::string key = R"({"\udc00": 1, "b": "\ud800"})";
  auto doc = parse(key);
  ASSERT_TRUE(doc);
  EXPECT_EQ(shape(*doc->root()), "{" + kFffd + ":1,b:\"" + kFffd + "\"}");
  // Offsets refer to the source, not the decoded key: the six-byte escape and its quotes end at
  // column 9, though the key reads as one character. The parentheses keep the macro from splitting
  // the braces at their comma.
  EXPECT_EQ(doc->position_of((*doc->root()->members().begin()).key.end_offset()), (Position{1, 9}));
}

std::string fixture(const std::string& name) {
  // Binary mode keeps the bytes exactly as stored. A file that cannot be opened yields an empty
  // string, not an error, so the caller has to check for that.
  std::ifstream in(std::string(ZUL_TESTDATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Parse, InputsThatBrokeTheReader) {
  const std::string kFffd = "\xEF\xBF\xBD";
  // The second field is either the shape of the tree or the error message, whichever the input
  // should produce. Both parse and read_document must agree with it.
  const std::pair<std::string, std::string> cases[] = {
      {"json-lone-low-surrogate-key.json", "{" + kFffd + ":1}"},
      {"json-lone-low-surrogate-key-long.json", "{" + kFffd + ":1,padding-for-heap:0}"},
      {"pkgjson-tiny-number-segv.json", "{name:\"x\",n:0.0}"},
      {"pkgjson-zero-exponent-corrupted.json", "{name:\"x\",n:0.0}"},
      {"pkgjson-bigint-corrupted.json", "{name:\"x\",n:1.8446744073709552e28}"},
      {"pkgjson-underflow-number-corrupted.json", "{name:\"x\",n:0.0}"},
      {"json-zero-big-exponent-clz.json", "0.0"},
      {"json-invalid-utf8-tail-overread.json", "invalid unicode code point at line 1 column 16"},
  };
  for (const auto& [name, expected] : cases) {
    const std::string text = fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    auto doc = parse(text);
    EXPECT_EQ(doc ? shape(*doc->root()) : doc.error().message(), expected) << name;
    Document streamed = read_document(text);
    EXPECT_EQ(streamed.syntax_error() ? streamed.syntax_error()->message() : shape(*streamed.root()), expected) << name;
  }
}

TEST(Parse, NestingLimitIs127) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(ok));
  std::string deep = std::string(128, '[') + std::string(128, ']');
  auto doc = parse(deep);
  ASSERT_FALSE(doc);
  // The 128th opening bracket is itself refused, so the error is at column 128, before any closing
  // bracket is read.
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
  // The end offset is one past the last byte, so the difference is the length, and the slice keeps
  // the source spelling with its trailing zero.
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
  // The view points into text itself, so text must outlive it. The lower bound is strict because a
  // bracket and a quote come before the first character.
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
  // Whole values keep a ".0" so that they still read as floats. Plain notation holds for 1e15 and
  // 1e-5, while 1e16 and 1.5e-7 use an exponent.
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},     {2.0, "2.0"},           {100.0, "100.0"}, {-0.0, "-0.0"},
      {0.1, "0.1"},     {1e-5, "0.00001"},      {1.5e-7, "1.5e-7"}, {1e16, "1e16"},
      {1e15, "1000000000000000.0"}, {1.25e20, "1.25e20"}, {123.456, "123.456"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(format_float(value), text) << text;
}

}  // namespace
}  // namespace zul::json
