/*
 * Turns parsed JSON values into typed results, or into errors worded and placed as a stream reader
 * would report them. The read functions test a value's kind, then convert it or return an error
 * built by the helpers above them; at() decides whether that error carries a position. A container
 * cut short by a syntax error still offers the part before it, so check_complete is called once
 * that part has been examined. The detail functions serve record reading: they find a field by key
 * and build the errors for duplicate, missing and miscounted fields.
 */
#include "zul/json/read.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zul::json {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_ws(std::string_view text, std::size_t at) {
  while (at < text.size() && is_ws(text[at])) ++at;
  return at;
}

std::string describe(Value v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned: return "integer `" + std::to_string(v.as_unsigned()) + "`";
    case Kind::Signed: return "integer `" + std::to_string(v.as_signed()) + "`";
    case Kind::Float: return "floating point `" + format_float(v.as_float()) + "`";
    case Kind::String: return "string " + debug_quote(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return {};
}

// An offset is the number of bytes read so far, so on the first line offset n shows as column n.
// In {"name": 5} the 5 ends at offset 10, and its type error says column 10. Documents that are
// not streaming get no position.
std::optional<Position> at(Value v, std::size_t offset) {
  if (!v.document().streaming()) return std::nullopt;
  return v.document().position_of(offset);
}

// Where a value's own type error surfaces: a scalar once read, a container at
// its opening bracket.
std::optional<Position> value_position(Value v) {
  bool container = v.kind() == Kind::Array || v.kind() == Kind::Object;
  return at(v, container ? v.begin_offset() : v.end_offset());
}

std::string one_of(std::span<const std::string_view> names) {
  auto quoted = [](std::string_view n) {
    std::string q(1, '`');
    q.append(n);
    q += '`';
    return q;
  };
  if (names.empty()) return "there are no variants";
  if (names.size() == 1) return "expected " + quoted(names[0]);
  if (names.size() == 2) return "expected " + quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

}  // namespace

Error invalid_type(Value v, std::string_view expected) {
  return Error("invalid type: " + describe(v) + ", expected " + std::string(expected), value_position(v));
}

// For a number of the right type that lies outside the range: -1 read as u32 is an invalid value,
// while a string there is an invalid type.
Error invalid_value(Value v, std::string_view expected) {
  return Error("invalid value: " + describe(v) + ", expected " + std::string(expected), value_position(v));
}

// Placed after the whitespace behind the value, where the next token starts: a value that ends at
// offset 17 with one space before the comma is reported at 18.
Error custom_error(Value v, std::string text) {
  return Error(std::move(text), at(v, skip_ws(v.document().text(), v.end_offset())));
}

// Relies on a truncated value having a syntax error stored in its document, since the error is
// dereferenced unchecked. Call it after checking what the container does hold, so that an earlier
// type error is reported first.
Result<void> check_complete(Value v) {
  if (v.truncated()) return std::unexpected(*v.document().syntax_error());
  return {};
}

Result<std::string_view> read_string(Value v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.as_string();
}

Result<bool> read_bool(Value v) {
  if (v.kind() != Kind::Bool) return std::unexpected(invalid_type(v, "a boolean"));
  return v.as_bool();
}

Result<std::uint64_t> read_u64(Value v) {
  if (v.kind() == Kind::Unsigned) return v.as_unsigned();
  if (v.kind() == Kind::Signed) return std::unexpected(invalid_value(v, "u64"));
  return std::unexpected(invalid_type(v, "u64"));
}

Result<std::uint32_t> read_u32(Value v) {
  // The range test must come before the cast, which would wrap 4294967296 to 0.
  if (v.kind() == Kind::Unsigned && v.as_unsigned() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.as_unsigned());
  if (v.kind() == Kind::Unsigned || v.kind() == Kind::Signed) return std::unexpected(invalid_value(v, "u32"));
  return std::unexpected(invalid_type(v, "u32"));
}

Result<std::uint32_t> read_u32_key(Value key) {
  // The key's text as written, between its quotes, read as a number would be.
  std::string_view text = key.document().text();
  const std::size_t start = key.begin_offset() + 1;
  const std::size_t stop = key.end_offset() - 1;
  auto fail = [&](std::string message, std::size_t offset) {
    return std::unexpected(Error(std::move(message), at(key, offset)));
  };
  auto digit = [&](std::size_t i) { return i < stop && text[i] >= '0' && text[i] <= '9'; };
  std::size_t i = start;
  // A key is a name, not a signed number: "-1" is as far from a major as "v1".
  if (!digit(i)) return fail("invalid value: expected key to be a number in quotes", start);
  // Like a JSON number, a key may not have a leading zero. The offset counts the second digit as
  // read: "09" starting at offset 2 is reported at 4.
  if (text[i] == '0' && digit(i + 1)) return fail("invalid number", i + 2);
  bool is_float = false;
  while (digit(i)) ++i;
  if (i < stop && text[i] == '.') {
    is_float = true;
    ++i;
    if (!digit(i)) return fail("invalid number", i + 1);
    while (digit(i)) ++i;
  }
  if (i < stop && (text[i] == 'e' || text[i] == 'E')) {
    is_float = true;
    ++i;
    if (i < stop && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digit(i)) return fail("invalid number", i + 1);
    while (digit(i)) ++i;
  }
  const std::size_t number_end = i;
  std::string_view number = text.substr(start, number_end - start);
  auto describe_number = [&]() -> std::string {
    std::uint64_t u;
    // An integer too large for 64 bits fails here and is described as a float instead:
    // 18446744073709551616 becomes 1.8446744073709552e19.
    if (!is_float && std::from_chars(number.data(), number.data() + number.size(), u).ec == std::errc())
      return "invalid value: integer `" + std::to_string(u) + "`";
    double d = 0;
    std::from_chars(number.data(), number.data() + number.size(), d);
    if (std::isinf(d)) return "number out of range";
    return "invalid type: floating point `" + format_float(d) + "`";
  };
  std::uint32_t value = 0;
  auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
  // A fraction or exponent is refused even if the number is whole, as in "10.0" or "1e1". This
  // test precedes the one for trailing text, so "4294967296a" is reported as out of range for u32,
  // not as a missing quote.
  if (is_float || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) {
    std::string what = describe_number();
    if (what != "number out of range") what += ", expected u32";
    return fail(std::move(what), number_end);
  }
  if (number_end != stop) return fail("expected `\"`", number_end + 1);
  return value;
}

Result<std::vector<std::string>> read_string_list(Value v) {
  std::vector<std::string> out;
  // The size is asked of arrays alone; read_seq turns down other kinds with its own error.
  if (v.is_array()) out.reserve(v.size());
  Result<void> r = read_seq(v, [&](Value e) -> Result<void> {
    if (!e.is_string()) return std::unexpected(invalid_type(e, "a string"));
    out.emplace_back(e.as_string());
    return {};
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return out;
}

// Returns the index in names of the variant given either as a string or as an object with one
// member whose value is null. The object's checks follow the order of the text (key, value,
// further members, truncation), so the earliest problem is the one reported.
Result<std::size_t> read_unit_variant(Value v, std::span<const std::string_view> names) {
  const Document& doc = v.document();
  auto variant_of = [&](Value name) -> Result<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name.as_string()) return i;
    return std::unexpected(Error("unknown variant `" + std::string(name.as_string()) + "`, " + one_of(names),
                                 at(name, name.end_offset())));
  };
  if (v.is_string()) return variant_of(v);
  if (v.is_object()) {
    // There is no first member to look at here. A syntax error inside the braces takes precedence
    // over the complaint that they are empty.
    if (v.size() == 0) {
      if (Result<void> c = check_complete(v); !c) return std::unexpected(std::move(c.error()));
      return std::unexpected(Error("expected value", at(v, v.end_offset())));
    }
    Member m = *v.members().begin();
    Result<std::size_t> index = variant_of(m.key);
    if (!index) return index;
    if (!m.value.is_null()) return std::unexpected(invalid_type(m.value, "unit"));
    if (v.size() > 1)
      return std::unexpected(Error("expected value", at(v, skip_ws(doc.text(), m.value.end_offset()))));
    if (Result<void> c = check_complete(v); !c) return std::unexpected(std::move(c.error()));
    return index;
  }
  // A stream reader gives up on the first byte of any other kind, hence the bare message one past
  // the start: 5 fails at column 1. Other documents get the full type error.
  if (!doc.streaming()) return std::unexpected(invalid_type(v, "string or map"));
  return std::unexpected(Error("expected value", at(v, v.begin_offset() + 1)));
}

namespace detail {

// Scans the members after it for the same name, so that an earlier value can be passed over
// unread: for the first member of {"name": 5, "name": "b"} the answer is true. The iterator must
// not be at the end.
bool replaced_later(Value object, Value::MemberIterator it) {
  std::string_view name = (*it).name();
  auto end = object.members().end();
  for (++it; it != end; ++it)
    if ((*it).name() == name) return true;
  return false;
}

// Reported at the colon, past any whitespace behind the repeated key, and so before its value.
Error duplicate_field(Member m, std::string_view name) {
  return Error("duplicate field `" + std::string(name) + "`",
               at(m.key, skip_ws(m.key.document().text(), m.key.end_offset())));
}

Error missing_field(Value record, std::string_view name) {
  return Error("missing field `" + std::string(name) + "`", at(record, record.end_offset()));
}

Error too_many_elements(Value array, std::size_t fields) {
  if (!array.document().streaming())
    return Error("invalid length " + std::to_string(array.size()) + ", expected fewer elements in array");
  // A stream reader stops after the last field and finds more where the array should end.
  auto it = array.elements().begin();
  // The array must hold more elements than there are fields, or this runs past its end. With three
  // fields, ["a", null, 1, 2] leads to the 2 at offset 15, reported at 16.
  for (std::size_t i = 0; i < fields; ++i) ++it;
  return Error("trailing characters", at(array, (*it).begin_offset() + 1));
}

Error too_few_elements(Value array, const Record& record) {
  return Error("invalid length " + std::to_string(array.size()) + ", expected struct " + std::string(record.name) +
                   " with " + std::to_string(record.fields.size()) + " elements",
               at(array, array.end_offset()));
}

std::optional<std::size_t> field_index(const Record& record, std::string_view key) {
  // Lockfile records have many keys of the same length: look at the first
  // byte before comparing the rest.
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    std::string_view name = record.fields[i].name;
    // The sizes already match, so an empty key means an empty name; testing for it keeps name[0]
    // from reading past the end.
    if (name.size() == key.size() && (key.empty() || name[0] == key[0]) && name == key) return i;
  }
  return std::nullopt;
}

}  // namespace detail

}  // namespace zul::json
