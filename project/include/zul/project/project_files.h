#pragma once
// The project files the command reads and writes itself: package.json (kept
// with its key order and indentation, or sorted) and .npmrc.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "zul/common/text_file.h"
#include "zul/project/package_json.h"
#include "zul/json/tree.h"

namespace zul::project {

struct PackageJsonFile {
  std::filesystem::path path;  // read from, and replaced by write_package_json
  std::string indent;          // the unit detected in the text as read
  PackageJson manifest;        // never written
  json::tree::Value document;  // the whole text, edited and written back
};

// Reads, checks and keeps `path`: the file unreadable or not UTF-8 is Io,
// a text that does not read as a package.json is PackageJsonParse.
std::expected<PackageJsonFile, ProjectError> load_package_json(const std::filesystem::path& path);

// The replacement of the file by `document` in its detected indentation or,
// with `sort`, in the package.json key order with two spaces per level; the
// file changes when the caller commits it.
std::expected<common::StagedFile, std::error_code> write_package_json(const PackageJsonFile& file, bool sort);

// `value` in the pretty form indented like `text`, ending with one line feed.
std::string render_with_detected_indent(const json::tree::Value& value, std::string_view text);

// Makes `directory`/.npmrc contain `line` (anywhere, as a plain substring),
// appending it on a line of its own when missing: the replacement to commit,
// or nothing when the line is there. A missing file counts as empty; any
// other read failure leaves it untouched.
std::expected<std::optional<common::StagedFile>, std::error_code> ensure_npmrc_line(
    const std::filesystem::path& directory, std::string_view line);

}  // namespace zul::project
