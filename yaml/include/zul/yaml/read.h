#pragma once
// Typed reading of document nodes into records, maps and untagged forms, with
// the errors placed at the node that did not fit.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "zul/yaml/document.h"

namespace zul::yaml {

// "invalid type: {what the node is}, expected {expected}".
Error invalid_type(Node node, std::string_view expected);
// "data did not match any variant of untagged enum {name}".
Error untagged_mismatch(Node node, std::string_view enum_name);
// "duplicate field `{field}`", placed at the second key.
Error duplicate_field(Node key, std::string_view field);

// The text of a scalar of any type, as a text field reads a value that is not
// buffered for an untagged form; a collection is an invalid type.
std::expected<std::string_view, Error> read_str(Node node);

// The shortest decimal text that reads back as `value`, never in exponent
// form, without a fraction for a whole number: 6.0 gives "6", 1e-7 gives
// "0.0000001"; "NaN", "inf" and "-inf" for the special values.
std::string plain_float_text(double value);

// Calls each(key text, value node) for every pair of a mapping, in document
// order; null reads as no pairs. `expected` names the shape for the type
// error of any other node ("a map", "struct PnpmImporter").
template <class F>
std::expected<void, Error> read_pairs(Node node, std::string_view expected, F&& each) {
  if (node.is_null()) return {};
  if (node.kind() != Kind::Mapping) return std::unexpected(invalid_type(node, expected));
  for (std::size_t i = 0, n = node.size(); i < n; ++i) {
    auto key = read_str(node.key(i));
    if (!key) return std::unexpected(std::move(key.error()));
    if (auto done = each(*key, node.value(i)); !done) return done;
  }
  return {};
}

}  // namespace zul::yaml
