#pragma once
// The computed ranges written back into package.json and package-lock.json.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zul/cli/error.h"
#include "zul/common/text_file.h"
#include "zul/engine/compute.h"
#include "zul/json/tree.h"

namespace zul::cli {

// Sets each change's engine key of `value`'s "engines" object to its `to`
// text, adding "engines" at the end when missing and in place of a null. A
// value that is not an object, or whose "engines" is another kind of value,
// is left alone.
void set_engines_in_json(json::tree::Value& value, const std::vector<engine::Change>& changes);

// The same on the project's own entry: `key` under "packages" (the empty key
// at the root, the member's folder in a workspace). False, and nothing
// changed, when the document has no such entry.
bool set_engines_in_lockfile(json::tree::Value& document, std::string_view key,
                             const std::vector<engine::Change>& changes);

// Parses `text` (the lockfile as the run read it) again, sets the changes
// in the entry `key` and stages the result in the text's own indentation as
// the replacement of the file at `path`. Nothing, and the file left alone,
// when the lockfile has no such entry.
std::expected<std::optional<common::StagedFile>, RunError> rewrite_lockfile(const std::filesystem::path& path,
                                                                            std::string_view text, std::string_view key,
                                                                            const std::vector<engine::Change>& changes);

}  // namespace zul::cli
