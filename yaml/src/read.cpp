/*
 * Builds the placed errors for nodes of the wrong shape, reads scalars as text and writes floats
 * in plain decimal form. The error functions take the node or key at fault, so the message points
 * to its place in the source.
 */
#include "zul/yaml/read.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zul::yaml {

namespace {

std::string describe(Node node) {
  switch (node.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      // Scalars are shown by their source text, not a reformatted value, so the message matches
      // what stands in the file.
      return "boolean `" + std::string(node.text()) + "`";
    case Kind::Int:
      return "integer `" + std::string(node.text()) + "`";
    case Kind::Float:
      return "floating point `" + std::string(node.text()) + "`";
    case Kind::String:
      return "string \"" + std::string(node.text()) + "\"";
    case Kind::Sequence:
      return "sequence";
    case Kind::Mapping:
      return "map";
  }
  return {};
}

}  // namespace

Error invalid_type(Node node, std::string_view expected) {
  return node.error("invalid type: " + describe(node) + ", expected " + std::string(expected));
}

Error untagged_mismatch(Node node, std::string_view enum_name) {
  return node.error("data did not match any variant of untagged enum " + std::string(enum_name));
}

Error duplicate_field(Node key, std::string_view field) {
  return key.error("duplicate field `" + std::string(field) + "`");
}

std::expected<std::string_view, Error> read_str(Node node) {
  if (!node.is_scalar()) return std::unexpected(invalid_type(node, "a string"));
  // A number comes back as written: 6.0 gives "6.0", not "6".
  return node.text();
}

std::string plain_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest round-trip digits come in scientific form ("-1.5e+300");
  // they are then laid out positionally.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view sci(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
  std::string out;
  if (sci.starts_with('-')) {
    out += '-';
    sci.remove_prefix(1);
  }
  // Splits the text into digits and exponent: "1.25e+01" gives "125" and 1.
  std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  // from_chars reads a minus sign but would stop at a plus.
  if (exp_text.starts_with('+')) exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  int count = static_cast<int>(digits.size());
  // No digits fall after the point: 1.5e+03 has digits "15" and gets 3 - 1 = 2 zeros, giving
  // "1500".
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    // The point falls inside the digits: "125" with exponent 1 gives "12.5".
    out += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
    out += '.';
    out += digits.substr(static_cast<std::size_t>(exponent) + 1);
  } else {
    out += "0.";
    // 1e-07 gets six zeros before its digit.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

}  // namespace zul::yaml
