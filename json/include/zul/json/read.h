#pragma once
// Typed reading of JSON documents with the conventional error texts.
//
// Two kinds of document (see document.h):
// - `read(text, f)` follows the text as a stream: every error carries the line
//   and column where it surfaced, the first error in the text wins (a type
//   error before a later syntax error, a syntax error before a later type
//   error), and a repeated field is an error.
// - A document from `parse` is a value: errors raised while turning it into
//   records carry no position, and a repeated key's later value wins.
//
// Error texts: "invalid type: string \"x\", expected a map",
// "invalid value: integer `-1`, expected u32", "duplicate field `engines`",
// "missing field `end`", "invalid length 12, expected struct MajorInfo with 13
// elements", "unknown variant `Current`, expected one of `pending`, ...",
// "data did not match any variant of untagged enum Engines".

#include <array>
#include <bitset>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "zul/json/document.h"

namespace zul::json {

template <class T>
using Result = std::expected<T, Error>;

// ---- errors, positioned the conventional way in streaming documents

// "invalid type: {what v is}, expected {expected}".
Error invalid_type(Value v, std::string_view expected);
// "invalid value: {what v is}, expected {expected}".
Error invalid_value(Value v, std::string_view expected);
// A reader's own text, positioned after v and the whitespace that follows it.
Error custom_error(Value v, std::string text);
// Nothing when v is complete; else the syntax error that cut it short. A reader
// that looks at a container as a whole (an untagged value) checks this first.
Result<void> check_complete(Value v);

// ---- a whole text

// Reads the text as a stream and hands the top-level value to f, which returns
// a Result<T>. Whatever f returns must own its data: the document is gone when
// read returns.
template <class F>
auto read(const std::string& text, F&& f) -> std::invoke_result_t<F&, Value> {
  Document doc = read_document(text);
  std::optional<Value> root = doc.root();
  if (!root) return std::unexpected(*doc.syntax_error());
  auto result = f(*root);
  if (result && doc.syntax_error()) return std::unexpected(*doc.syntax_error());
  return result;
}
template <class F>
void read(std::string&&, F&&) = delete;

// ---- scalars

Result<std::string_view> read_string(Value v);  // "a string"
Result<bool> read_bool(Value v);                // "a boolean"
Result<std::uint64_t> read_u64(Value v);        // "u64"
Result<std::uint32_t> read_u32(Value v);        // "u32"

// A map key holding a decimal number in JSON integer syntax, as "10" in
// {"10": ...}; other keys fail.
Result<std::uint32_t> read_u32_key(Value key);

// JSON null, else f(v).
template <class F>
auto read_optional(Value v, F&& f) -> Result<std::optional<typename std::invoke_result_t<F&, Value>::value_type>> {
  if (v.is_null()) return std::nullopt;
  auto r = f(v);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional(std::move(*r));
}

// ---- containers

namespace detail {
// In a value document, whether a later member of the object repeats the key of
// the member at `at` (its value then replaces this one's).
bool replaced_later(Value object, Value::MemberIterator at);
}  // namespace detail

// An object as a map: f(Member) -> Result<void> for each member in order; any
// other value fails ("a map"). A repeated key is the caller's to resolve (for
// a hash map: the later value wins). In a value document a member whose key
// comes again later is not validated by itself: only the later value counts.
template <class F>
Result<void> read_map(Value v, F&& f) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
  const bool streaming = v.document().streaming();
  auto members = v.members();
  for (auto it = members.begin(); it != members.end(); ++it) {
    Result<void> r = f(*it);
    if (!r && (streaming || !detail::replaced_later(v, it))) return r;
  }
  return check_complete(v);
}

// An array: f(Value) -> Result<void> for each element in order; any other
// value fails ("a sequence").
template <class F>
Result<void> read_seq(Value v, F&& f) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  for (Value e : v.elements()) {
    Result<void> r = f(e);
    if (!r) return r;
  }
  return check_complete(v);
}

using StringMap = std::unordered_map<std::string, std::string>;

// An object whose member values are all strings, into any map type with
// reserve and insert_or_assign; a repeated key keeps its later value.
template <class Map = StringMap>
Result<Map> read_string_map(Value v) {
  Map out;
  if (v.is_object()) out.reserve(v.size());
  Result<void> r = read_map(v, [&](Member m) -> Result<void> {
    if (!m.value.is_string()) return std::unexpected(invalid_type(m.value, "a string"));
    out.insert_or_assign(std::string(m.name()), std::string(m.value.as_string()));
    return {};
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return out;
}
// An array whose elements are all strings.
Result<std::vector<std::string>> read_string_list(Value v);

// ---- records

struct Field {
  std::string_view name;
  bool required = false;
};

struct Record {
  std::string_view name;  // "PackageJson": errors expect "struct PackageJson"
  std::span<const Field> fields;
  // Array form: fewer elements than fields fail with the invalid-length error;
  // otherwise the missing trailing fields stay absent.
  bool array_needs_every_field = false;
};

namespace detail {
inline constexpr std::size_t kMaxFields = 32;
Error duplicate_field(Member m, std::string_view name);
Error missing_field(Value record, std::string_view name);
Error too_many_elements(Value array, std::size_t fields);
Error too_few_elements(Value array, const Record& record);
std::optional<std::size_t> field_index(const Record& record, std::string_view key);
}  // namespace detail

// A record in object form (fields by key; other keys skipped, whatever they
// hold) or array form (fields by position): f(field index, Value) ->
// Result<void> once per field present. Any other value fails ("struct Name").
// After the object, the first required field in declared order that did not
// occur fails ("missing field").
template <class F>
Result<void> read_record(Value v, const Record& record, F&& f) {
  const std::size_t n = record.fields.size();
  assert(n <= detail::kMaxFields);
  if (v.is_array()) {
    std::size_t i = 0;
    for (Value e : v.elements()) {
      if (i == n) return std::unexpected(detail::too_many_elements(v, n));
      Result<void> r = f(i, e);
      if (!r) return r;
      ++i;
    }
    if (Result<void> c = check_complete(v); !c) return c;
    if (i < n && record.array_needs_every_field) return std::unexpected(detail::too_few_elements(v, record));
    return {};
  }
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct " + std::string(record.name)));

  std::bitset<detail::kMaxFields> seen;
  if (v.document().streaming()) {
    for (Member m : v.members()) {
      std::optional<std::size_t> i = detail::field_index(record, m.name());
      if (!i) continue;
      if (seen[*i]) return std::unexpected(detail::duplicate_field(m, record.fields[*i].name));
      seen[*i] = true;
      Result<void> r = f(*i, m.value);
      if (!r) return r;
    }
    if (Result<void> c = check_complete(v); !c) return c;
  } else {
    // A value: each field once, in the order of first occurrence, with its last value.
    // Left uninitialised: a slot is written when its field first occurs.
    alignas(Value) unsigned char slots[detail::kMaxFields * sizeof(Value)];
    Value* last = reinterpret_cast<Value*>(slots);
    std::array<std::uint8_t, detail::kMaxFields> order;
    std::size_t count = 0;
    for (Member m : v.members()) {
      std::optional<std::size_t> i = detail::field_index(record, m.name());
      if (!i) continue;
      if (!seen[*i]) {
        order[count++] = static_cast<std::uint8_t>(*i);
        std::construct_at(last + *i, m.value);
      } else {
        last[*i] = m.value;
      }
      seen[*i] = true;
    }
    for (std::size_t k = 0; k < count; ++k) {
      Result<void> r = f(order[k], last[order[k]]);
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (record.fields[i].required && !seen[i])
      return std::unexpected(detail::missing_field(v, record.fields[i].name));
  return {};
}

// ---- enumerations

// A unit variant: one of the texts (returned as its index), or the generic
// object form {"text": null}. Other texts fail with "unknown variant `x`,
// expected one of `a`, `b`, ...".
Result<std::size_t> read_unit_variant(Value v, std::span<const std::string_view> names);

// An untagged value: the first of the readers (each Value -> Result<T>) that
// accepts the whole value wins; their own errors are dropped. When none does:
// "data did not match any variant of untagged enum {name}".
template <class T, class... Readers>
Result<T> read_untagged(Value v, std::string_view name, Readers&&... readers) {
  if (Result<void> c = check_complete(v); !c) return std::unexpected(std::move(c.error()));
  std::optional<T> out;
  auto attempt = [&](auto& reader) {
    if (out) return;
    auto r = reader(v);
    if (r) out.emplace(std::move(*r));
  };
  (attempt(readers), ...);
  if (out) return std::move(*out);
  return std::unexpected(custom_error(v, "data did not match any variant of untagged enum " + std::string(name)));
}

}  // namespace zul::json
