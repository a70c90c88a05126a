#pragma once
// The computed ranges written back into package.json and package-lock.json.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "zul/cli/error.h"
#include "zul/engine/compute.h"
#include "zul/json/tree.h"

namespace zul::cli {

// Sets each change's engine key of `value`'s "engines" object to its `to`
// text, adding "engines" at the end when missing and in place of a null. A
// value that is not an object, or whose "engines" is another kind of value,
// is left alone.
void set_engines_in_json(json::tree::Value& value, const std::vector<engine::Change>& changes);

// The same on the project's own entry (the empty key under "packages").
void set_engines_in_lockfile(json::tree::Value& document, const std::vector<engine::Change>& changes);

// Parses `text` (the lockfile as the run read it) again, sets the changes
// in its root entry and replaces the file with the result in the text's own
// indentation, through a temporary file, keeping its permission bits.
std::expected<void, RunError> rewrite_lockfile(const std::filesystem::path& path, const std::string& text,
                                               const std::vector<engine::Change>& changes);

}  // namespace zul::cli
