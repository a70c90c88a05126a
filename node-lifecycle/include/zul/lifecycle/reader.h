#pragma once
// Reading a node-versions.json text into a release table.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "zul/json/document.h"
#include "zul/lifecycle/data.h"

namespace zul::lifecycle {

// The only schema problem: a schema_version other than the supported one.
struct SchemaError {
  std::uint32_t found = 0;  // UnsupportedVersion
  // "UnsupportedVersion { found: 2 }"
  std::string debug() const;
};

struct LifecycleDataError {
  // Syntax, shape, type, missing or repeated field, trailing text.
  struct Json {
    json::Error error;
  };
  struct Schema {
    SchemaError error;
  };
  std::variant<Json, Schema> value;

  // "invalid lifecycle data JSON" or
  // "data file schema version {found} does not match supported 1".
  std::string message() const;
  // The JSON reader's own message, with its line and column; none for Schema.
  std::optional<std::string> cause() const;
  // "Json(<the reader error's debug form>)" or "Schema(UnsupportedVersion { found: 2 })".
  std::string debug() const;
};

// Reads a whole node-versions.json text, in object or array form. Statuses
// are kept as stored; the schema version is checked only after a full read.
std::expected<LifecycleData, LifecycleDataError> parse_lifecycle_data(const std::string& text);

}  // namespace zul::lifecycle
