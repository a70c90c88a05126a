#pragma once
// The `engines` value of a package record in a JSON document.

#include <optional>

#include "zul/common/engines.h"
#include "zul/json/read.h"

namespace zul::common {

// JSON null: no engines. Otherwise an object of strings (`Map`), else an array
// of strings (`List`); any other value fails with "data did not match any
// variant of untagged enum Engines". A repeated engine keeps its later range.
// A record without the key has no engines either; that is the caller's.
json::Result<std::optional<Engines>> read_engines(json::Value value);

}  // namespace zul::common
