#pragma once
// The fields of a project's package.json that the system reads, and the error
// of reading the project.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zul/common/engines.h"
#include "zul/json/read.h"

namespace zul::project {

using StringMap = std::unordered_map<std::string, std::string>;

// The value of `workspaces`: a list of folder patterns, or an object with them
// under `packages` (and `nohoist`), each empty when its key is absent.
struct WorkspacesField {
  using List = std::vector<std::string>;
  struct Object {
    std::vector<std::string> packages;
    std::vector<std::string> nohoist;
    friend bool operator==(const Object&, const Object&) = default;
  };
  std::variant<List, Object> value;
  friend bool operator==(const WorkspacesField&, const WorkspacesField&) = default;
};

// A missing key and JSON null both leave a field absent; texts are kept as read.
struct PackageJson {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<common::Engines::Map> engines;  // looked up as "node", "npm", "yarn"
  std::optional<StringMap> dependencies;
  std::optional<StringMap> devDependencies;
  std::optional<StringMap> optionalDependencies;
  std::optional<WorkspacesField> workspaces;
};

// Reads package.json text: an object by key (other keys skipped, a known key
// given twice fails), or an array by position (at most seven elements).
json::Result<PackageJson> parse_package_json(const std::string& text);

// The same reading on the top-level value of a streaming document
// (json::read), for a caller that also keeps the document.
json::Result<PackageJson> read_package_json(json::Value root);

// The error of reading the project.
class ProjectError {
 public:
  struct NoLockfile {
    std::filesystem::path start;
  };
  struct Io {
    std::filesystem::path path;
    std::error_code source;
  };
  struct PackageJsonParse {
    json::Error source;
  };

  static ProjectError no_lockfile(std::filesystem::path start) { return {NoLockfile{std::move(start)}}; }
  static ProjectError io(std::filesystem::path path, std::error_code source) { return {Io{std::move(path), source}}; }
  static ProjectError package_json_parse(json::Error source) { return {PackageJsonParse{std::move(source)}}; }

  // "no lockfile found starting from {}", "failed to read {}: {}",
  // "failed to parse package.json: {}"; paths in their display form.
  std::string message() const;
  // The inner error's own text (Io, PackageJsonParse).
  std::optional<std::string> cause() const;

  std::variant<NoLockfile, Io, PackageJsonParse> value;
};

}  // namespace zul::project
