/*
 * Checks typed reading of JSON on small inputs, comparing whole error messages with their line and
 * column. A sample record, Item, is read in two ways: through read, where errors carry positions
 * and duplicates are refused, and from a parsed document's root, where the later duplicate wins
 * and errors have no position. The remaining tests cover string maps, untagged choices, unit
 * variants and numeric keys. Most are tables of input and expected text in which a success is
 * turned into a string too, so one comparison serves both outcomes.
 */
#include "zul/json/read.h"

#include <gtest/gtest.h>

#include <array>

namespace zul::json {
namespace {

// A small record: `name` required, `tags` an optional list, `level` an optional u32.
struct Item {
  std::string name;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::uint32_t> level;
};

// The order matters twice: it gives the positions in the array form and the field numbers that
// read_item switches on.
constexpr std::array<Field, 3> kItemFields{{{"name", true}, {"tags"}, {"level"}}};

// With every_field set, the array form must supply all three fields; otherwise optional ones at
// the end may be left out.
Result<Item> read_item(Value v, bool every_field = false) {
  Item item;
  Record record{"Item", kItemFields, every_field};
  // The callback gets the field's index in kItemFields and stores the value straight into item. An
  // error returned from it ends the read and comes back unchanged.
  Result<void> r = read_record(v, record, [&](std::size_t field, Value value) -> Result<void> {
    switch (field) {
      case 0: {
        auto s = read_string(value);
        if (!s) return std::unexpected(s.error());
        item.name = *s;
        return {};
      }
      case 1: {
        auto t = read_optional(value, read_string_list);
        if (!t) return std::unexpected(t.error());
        item.tags = std::move(*t);
        return {};
      }
      default: {
        auto l = read_optional(value, read_u32);
        if (!l) return std::unexpected(l.error());
        item.level = *l;
        return {};
      }
    }
  });
  if (!r) return std::unexpected(r.error());
  return item;
}

// Gives "ok" on success, so an input that is wrongly accepted shows up as a plain mismatch of
// strings.
std::string stream_error(const std::string& text, bool every_field = false) {
  auto r = read(text, [&](Value v) { return read_item(v, every_field); });
  return r ? "ok" : r.error().message();
}

// The object form takes its keys in any order and skips the unknown x with all its nesting. A null
// level reads as absent. In the array form the values go by position, and the missing third one
// leaves level unset.
TEST(ReadRecord, ObjectAndArrayForms) {
  std::string text = R"({"level": null, "x": [{"deep": 1}], "name": "a", "tags": ["t"]})";
  auto item = read(text, [](Value v) { return read_item(v); });
  ASSERT_TRUE(item) << item.error().message();
  EXPECT_EQ(item->name, "a");
  EXPECT_EQ(item->tags, (std::vector<std::string>{"t"}));
  EXPECT_FALSE(item->level);

  std::string array = R"(["b", null])";
  auto short_form = read(array, [](Value v) { return read_item(v); });
  ASSERT_TRUE(short_form);
  EXPECT_EQ(short_form->name, "b");
  EXPECT_FALSE(short_form->tags);
}

// The column counts the bytes read when the problem was noticed. A scalar fails at its end, so 5
// in {"name": 5} gives column 10, while a container fails at its opening bracket, so the map in
// the same place gives column 9.
TEST(ReadRecord, StreamErrorsNameTheProblemWhereItSurfaced) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("text")", "invalid type: string \"text\", expected struct Item at line 1 column 6"},
      {"null", "invalid type: null, expected struct Item at line 1 column 4"},
      {R"({"name": 5})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {R"({"name": -5})", "invalid type: integer `-5`, expected a string at line 1 column 11"},
      {R"({"name": 2.50})", "invalid type: floating point `2.5`, expected a string at line 1 column 13"},
      {R"({"name": true})", "invalid type: boolean `true`, expected a string at line 1 column 13"},
      {R"({"name": {"a": 1}})", "invalid type: map, expected a string at line 1 column 9"},
      {R"({"name": "a", "tags": "x\"y"})", "invalid type: string \"x\\\"y\", expected a sequence at line 1 column 28"},
      {R"({"name": "a", "tags": [1]})", "invalid type: integer `1`, expected a string at line 1 column 24"},
      {R"({"name": "a", "level": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 25"},
      {R"({"name": "a", "level": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {"{\"name\": null, \"name\" : \"b\"}", "invalid type: null, expected a string at line 1 column 13"},
      {"{\"name\": \"a\",\n \"name\" : \"b\"}", "duplicate field `name` at line 2 column 8"},
      {R"({"tags": null})", "missing field `name` at line 1 column 14"},
      {R"(["a", null, 1, 2])", "trailing characters at line 1 column 16"},
      // The first error in the text wins, syntax or type.
      {R"({"name": 5, "tags": [})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {R"({"tags": [}, "name": 5})", "expected value at line 1 column 11"},
      {R"({"name": "a", "x": [1, {]})", "key must be a string at line 1 column 25"},
      {R"({"name": "a")", "EOF while parsing an object at line 1 column 12"},
      {R"({"name": "a"} x)", "trailing characters at line 1 column 15"},
      {R"({"tags": []} x)", "missing field `name` at line 1 column 12"},
  };
  // Order within the text decides between two errors. A null first name fails on its type before
  // its duplicate is seen, and {"tags": []} x lacks its name at column 12, before the stray x is
  // reached.
  for (const auto& [text, message] : cases) EXPECT_EQ(stream_error(text), message) << text;
  // The same array is accepted without every_field; here its length is an error, placed after the
  // closing bracket at offset 11.
  EXPECT_EQ(stream_error(R"(["a", null])", true), "invalid length 2, expected struct Item with 3 elements at line 1 column 11");
}

// The first name, 5, would be a type error if it were read. It is passed over because a later name
// exists, so the error that remains is the one for tags.
TEST(ReadRecord, ValueDocumentsTakeTheLaterDuplicateAndCarryNoPosition) {
  std::string text = R"({"name": 5, "level": 1, "name": "b", "tags": 3})";
  auto doc = parse(text);
  ASSERT_TRUE(doc);
  auto item = read_item(*doc->root());
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().message(), "invalid type: integer `3`, expected a sequence");

  std::string ok = R"({"name": 5, "name": "b"})";
  auto doc2 = parse(ok);
  auto item2 = read_item(*doc2->root());
  ASSERT_TRUE(item2) << item2.error().message();
  EXPECT_EQ(item2->name, "b");

  // Two elements too many: the message gives the full length of five, where a stream would report
  // trailing characters at the first surplus element.
  std::string long_array = R"(["a", null, 1, 2, 3])";
  auto doc3 = parse(long_array);
  EXPECT_EQ(read_item(*doc3->root()).error().message(), "invalid length 5, expected fewer elements in array");
}

TEST(ReadMap, StringMapKeepsTheLaterValue) {
  std::string text = R"({"node": ">=1", "npm": "*", "node": ">=2"})";
  auto map = read(text, read_string_map<>);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at("node"), ">=2");

  std::string list = R"(["a"])";
  // A container of the wrong kind is refused at its opening bracket, here offset 0, which shows as
  // column 0.
  EXPECT_EQ(read(list, read_string_map<>).error().message(), "invalid type: sequence, expected a map at line 1 column 0");
}

// Returns the number of the variant that accepted the value. The inner "no" errors must not
// surface: the expected texts hold the message of read_untagged instead.
Result<int> engines_like(Value v) {
  return read_untagged<int>(
      v, "Engines",
      [](Value x) -> Result<int> {
        if (!read_string_map(x)) return std::unexpected(Error("no"));
        return 1;
      },
      [](Value x) -> Result<int> {
        if (!read_string_list(x)) return std::unexpected(Error("no"));
        return 2;
      });
}

// An empty object already satisfies the map variant, so it gives 1. When the list is cut off, its
// syntax error is reported rather than the failure to match, although the 1 in it suits neither
// variant.
TEST(ReadUntagged, FirstAcceptingVariantElseTheUntaggedError) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"e": {}})", "1"},
      {R"({"e": ["a"]})", "2"},
      {R"({"e": {"node": 1} , "f": 1})",
       "data did not match any variant of untagged enum Engines at line 1 column 18"},
      {R"({"e": "x"})", "data did not match any variant of untagged enum Engines at line 1 column 9"},
      {R"({"e": ["a", 1)", "EOF while parsing a list at line 1 column 13"},
  };
  for (const auto& [text, expected] : cases) {
    auto r = read(text, [](Value root) -> Result<int> {
      // Stays 0 unless the callback runs, a result no row expects.
      int out = 0;
      Result<void> m = read_map(root, [&](Member m) -> Result<void> {
        auto e = engines_like(m.value);
        if (!e) return std::unexpected(e.error());
        out = *e;
        return {};
      });
      if (!m) return std::unexpected(m.error());
      return out;
    });
    EXPECT_EQ(r ? std::to_string(*r) : r.error().message(), expected) << text;
  }
}

// A success is the index in names, so "end-of-life" gives 4. Matching is by exact case, which
// makes "Current" unknown.
TEST(ReadUnitVariant, TextsAndTheGenericObjectForm) {
  constexpr std::array<std::string_view, 5> names{"pending", "current", "active", "maintenance", "end-of-life"};
  const std::pair<std::string, std::string> cases[] = {
      {R"("end-of-life")", "4"},
      {R"({"current": null})", "1"},
      {R"("Current")",
       "unknown variant `Current`, expected one of `pending`, `current`, `active`, `maintenance`, `end-of-life` at "
       "line 1 column 9"},
      {"5", "expected value at line 1 column 1"},
      {R"({"current": 1})", "invalid type: integer `1`, expected unit at line 1 column 13"},
  };
  for (const auto& [text, expected] : cases) {
    auto r = read(text, [&](Value v) { return read_unit_variant(v, names); });
    EXPECT_EQ(r ? std::to_string(*r) : r.error().message(), expected) << text;
  }
}

// Keys follow JSON number syntax without a sign, so even "-0" is refused at its first character.
// 4294967296 is one above the largest u32, and its error is placed after the last digit, at 12.
TEST(ReadU32Key, DecimalKeysOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"10": 0})", "10"},
      {R"({"v1": 0})", "invalid value: expected key to be a number in quotes at line 1 column 2"},
      {R"({"09": 0})", "invalid number at line 1 column 4"},
      {R"({"1a": 0})", "expected `\"` at line 1 column 4"},
      {R"({"-1": 0})", "invalid value: expected key to be a number in quotes at line 1 column 2"},
      {R"({"-0": 0})", "invalid value: expected key to be a number in quotes at line 1 column 2"},
      {R"({"4294967296": 0})", "invalid value: integer `4294967296`, expected u32 at line 1 column 12"},
  };
  for (const auto& [text, expected] : cases) {
    // Reads the first key alone, so each input needs at least one member.
    auto r = read(text, [](Value v) { return read_u32_key((*v.members().begin()).key); });
    EXPECT_EQ(r ? std::to_string(*r) : r.error().message(), expected) << text;
  }
}

}  // namespace
}  // namespace zul::json
