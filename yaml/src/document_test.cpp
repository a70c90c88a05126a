/*
 * Checks the YAML reader from the outside, by parsing short texts and comparing kinds, values,
 * structure, positions and whole error messages. Two helpers carry the tests: one returns the
 * document and records a failure if the text does not parse, the other returns the error message.
 * Many expected positions are exact, so changing a sample text usually means counting its lines
 * and columns again. The later tests also cover the limits on aliases and nesting, with a time
 * bound on very deep input.
 */
#include "zul/yaml/document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

namespace zul::yaml {
namespace {

// If parsing fails, the failure is recorded and the document of the empty text is returned, so the
// caller gets a null root rather than an access to a missing value.
Document must_parse(std::string_view text) {
  auto doc = parse(text);
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().message());
  return doc ? std::move(*doc) : *parse("");
}

std::string parse_error(std::string_view text) {
  // A text that unexpectedly parses gives "(parsed)", which matches no expected message and shows
  // up clearly in the output.
  auto doc = parse(text);
  return doc ? std::string("(parsed)") : doc.error().message();
}

TEST(YamlScalars, PlainScalarsAreTypedByTheCoreSchemaQuotedOnesAreText) {
  struct Case {
    const char* text;
    Kind kind;
  };
  const Case cases[] = {
      {"", Kind::Null},          {"~", Kind::Null},         {"null", Kind::Null},
      {"nUlL", Kind::Null},      {"true", Kind::Bool},      {"FALSE", Kind::Bool},
      {"yes", Kind::String},     {"6", Kind::Int},          {"-12", Kind::Int},
      {"+3", Kind::Int},         {"0x1F", Kind::Int},       {"0o17", Kind::Int},
      {"0x", Kind::String},      {"6.0", Kind::Float},      {"5.4", Kind::Float},
      {".5", Kind::Float},       {"1.", Kind::Float},       {"1e3", Kind::Float},
      {"-.inf", Kind::Float},    {".NaN", Kind::Float},     {"1.2.3", Kind::String},
      {"1_000", Kind::String},   {"'6'", Kind::String},     {"\"null\"", Kind::String},
      {"!!str 6", Kind::String}, {"'>=18'", Kind::String},  {"99999999999999999999", Kind::Float},
      {"ver 9", Kind::String},
  };
  for (const auto& c : cases) {
    // The "v: " prefix turns each text into a mapping value, so the empty case tests a missing
    // value rather than an empty document.
    Document doc = must_parse(std::string("v: ") + c.text);
    EXPECT_EQ(doc.root().value(0).kind(), c.kind) << c.text;
  }
  Document doc = must_parse("[6, -12, 0x1F, 5.4, -.inf, true, '6.0', 99999999999999999999]");
  Node r = doc.root();
  EXPECT_EQ(r.item(0).as_int(), 6);
  EXPECT_EQ(r.item(1).as_int(), -12);
  EXPECT_EQ(r.item(2).as_int(), 31);
  EXPECT_EQ(r.item(3).as_float(), 5.4);
  EXPECT_EQ(r.item(4).as_float(), -INFINITY);
  EXPECT_TRUE(r.item(5).as_bool());
  EXPECT_EQ(r.item(6).text(), "6.0");
  // Twenty nines do not fit 64 bits, and the nearest double is exactly 1e20.
  EXPECT_EQ(r.item(7).as_float(), 1e20);
}

TEST(YamlDocument, ReadsExactlyOneDocument) {
  EXPECT_TRUE(must_parse("").root().is_null());
  EXPECT_TRUE(must_parse("# only a comment\n").root().is_null());
  EXPECT_EQ(must_parse("---\na: 1\n...\n").root().size(), 1u);
  // The first document needs no marker, so the single "---" already opens the second one.
  EXPECT_EQ(parse_error("a: 1\n---\nb: 2\n"), "more than one document in the text at line 2 column 1 near \"---\"");
  // A leading byte-order mark is skipped, and positions count after it.
  Document doc = must_parse("\xEF\xBB\xBFkey: value\n");
  EXPECT_EQ(doc.root().key(0).text(), "key");
  EXPECT_EQ(doc.root().key(0).column(), 1u);
}

TEST(YamlDocument, KeepsStructureOrderAndPositions) {
  Document doc = must_parse("b: [x, {y: 'z'}]\na:\n  - 1\n");
  Node r = doc.root();
  ASSERT_EQ(r.kind(), Kind::Mapping);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r.key(0).text(), "b");
  EXPECT_EQ(r.key(1).text(), "a");
  Node seq = r.value(0);
  ASSERT_EQ(seq.size(), 2u);
  EXPECT_EQ(seq.item(1).value(0).text(), "z");
  EXPECT_EQ(seq.item(1).line(), 1u);
  // The inner mapping is placed at its opening brace, the eighth character of "b: [x, {".
  EXPECT_EQ(seq.item(1).column(), 8u);
  EXPECT_EQ(r.value(1).item(0).line(), 3u);
  EXPECT_EQ(r.value(1).item(0).column(), 5u);

  // Escapes, folding and text after other characters than ASCII.
  Document texts = must_parse("\u00e4\u00f6: \"x\\ty\"\n\u00fc: 'it''s'\nf: >\n  a\n  b\nw: plain\n");
  // The values need an escape, a doubled quote and folding undone. The last one is plain, but the
  // three two-byte letters before it put its byte offset three past its character index, so it is
  // not found in the source at its mark and has to be copied.
  const char* expected[] = {"x\ty", "it's", "a b\n", "plain"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(texts.root().value(i).text(), expected[i]);
  EXPECT_EQ(texts.root().key(1).text(), "\u00fc");
}

TEST(YamlDocument, ResolvesAliasesWithinABound) {
  Document doc = must_parse("base: &b {node: '>=18'}\nuse: *b\n");
  Node use = doc.root().value(1);
  ASSERT_EQ(use.kind(), Kind::Mapping);
  // The alias yields the anchored mapping itself, so its content can be read through the second
  // key.
  EXPECT_EQ(use.value(0).text(), ">=18");

  EXPECT_EQ(parse_error("a: *nowhere\n"), "unknown anchor for alias *nowhere at line 1 column 4 near \"a: *nowhere\"");
  // The anchor is already known when the alias inside it is read, so this is a different error
  // from an unknown name.
  EXPECT_EQ(parse_error("a: &x [*x]\n"), "recursive alias *x at line 1 column 8 near \"a: &x [*x]\"");

  // Nine levels of ten aliases each would stand for a billion nodes.
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Each sequence holds ten aliases to the one before, so the weights run 11, 111, 1111, 11111 and
  // so on. The bound is passed in the sequence for e: earlier aliases stand for 12330 nodes, and
  // the eighth alias there brings the sum to 101218.
  for (char c = 'b'; c <= 'j'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    laughs += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) laughs += (i ? ", *" : "*") + prev;
    laughs += "]\n";
  }
  EXPECT_TRUE(parse_error(laughs).starts_with("too many nodes through aliases at line ")) << parse_error(laughs);
}

TEST(YamlDocument, NestingDepthIsCapped) {
  auto nested = [](std::size_t depth) { return "x: " + std::string(depth, '[') + std::string(depth, ']') + "\n"; };
  // The top-level mapping counts: 126 sequences inside it are the deepest text read.
  EXPECT_TRUE(parse(nested(126)));
  // The 127th bracket would open the 128th collection; after the three characters of "x: " it
  // stands at column 130.
  EXPECT_EQ(parse_error(nested(127)).substr(0, 45), "recursion limit exceeded at line 1 column 130");
  std::string block;
  for (std::size_t i = 0; i < 130; ++i) block += std::string(i, ' ') + "k:\n";
  EXPECT_TRUE(parse_error(block).starts_with("recursion limit exceeded at line 128 column 128 near ")) << parse_error(block);

  // Far deeper texts fail as fast: the cap stops the read before libyaml's cost grows.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(parse_error(nested(100000)).starts_with("recursion limit exceeded at line 1 column 130"));
  EXPECT_TRUE(parse_error("- " + std::string(100000, '{')).starts_with("recursion limit exceeded at line 1 column 129"));
  // A generous limit: it is meant to catch cost that grows with the whole depth, not small changes
  // in speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(YamlDocument, RefusesRepeatedMappingKeysAnywhere) {
  struct Case {
    std::string text;
    std::string message;
  };
  std::string long_map = "m:\n";
  for (int i = 0; i < 20; ++i) long_map += "  k" + std::to_string(i) + ": v\n";
  // With 21 keys this mapping is above the limit for pairwise comparison and goes through the hash
  // table; the other cases have few keys and do not.
  long_map += "  k7: again\n";
  const Case cases[] = {
      {"a: 1\nb: 2\na: 3\n", "duplicate entry with key \"a\" at line 3 column 1 near \"a: 3\""},
      {"list:\n  - {x: 1, 'x': 2}\n", "duplicate entry with key \"x\" at line 2 column 12 near \"  - {x: 1, 'x': 2}\""},
      {"? ~\n: 1\nnull: 2\n", "duplicate entry with key null at line 3 column 1 near \"null: 2\""},
      {"1: a\n1: b\n", "duplicate entry with key 1 at line 2 column 1 near \"1: b\""},
      // The first in the text, though the inner mapping ends first.
      {"a: 1\na: 2\nb:\n  c: 1\n  c: 2\n", "duplicate entry with key \"a\" at line 2 column 1 near \"a: 2\""},
      {long_map, "duplicate entry with key \"k7\" at line 22 column 3 near \"  k7: again\""},
  };
  // Quoting does not make a key different, as x and 'x' are both strings, and "~" and "null" are
  // the same null key.
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
  // A number and a text with the same digits are different keys.
  EXPECT_EQ(must_parse("1: a\n'1': b\n").root().size(), 2u);
}

TEST(YamlDocument, SyntaxErrorsCarryPositionAndExcerpt) {
  // The text ends before the mapping does, so the error falls on an empty third line and the
  // message has no excerpt.
  EXPECT_EQ(parse_error("a: 1\nb: {c: 1\n"),
            "did not find expected ',' or '}' (while parsing a flow mapping from line 2 column 4) "
            "at line 3 column 1");
  EXPECT_EQ(parse_error("key: [1, 2]]\n"),
            "did not find expected key (while parsing a block mapping from line 1 column 1) at line 1 "
            "column 12 near \"key: [1, 2]]\"");
  // The bad byte is reported by libyaml's reader as a byte offset, which the builder turns into a
  // line and column.
  EXPECT_EQ(parse_error("a: \xFF\n"), "invalid leading UTF-8 octet at line 1 column 4 near \"a: \xFF\"");
  std::string long_line = "k: '" + std::string(100, 'x') + "' ]";
  std::string message = parse_error(long_line);
  // The stray bracket is at byte 106 and the excerpt starts 20 bytes earlier, which leaves 18 x's,
  // the quote and the space before it.
  EXPECT_TRUE(message.ends_with(" near \"..." + std::string(18, 'x') + "' ]\"")) << message;
}

}  // namespace
}  // namespace zul::yaml
