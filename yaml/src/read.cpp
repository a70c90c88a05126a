#include "zul/yaml/read.h"

#include <string>

namespace zul::yaml {

namespace {

std::string describe(Node node) {
  switch (node.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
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

Error missing_field(Node record, std::string_view field) {
  return record.error("missing field `" + std::string(field) + "`");
}

Error duplicate_field(Node key, std::string_view field) {
  return key.error("duplicate field `" + std::string(field) + "`");
}

std::expected<std::string_view, Error> read_str(Node node) {
  if (!node.is_scalar()) return std::unexpected(invalid_type(node, "a string"));
  return node.text();
}

}  // namespace zul::yaml
