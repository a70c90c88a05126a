#pragma once
// The yarn.lock reader: the classic text form ("# yarn lockfile v1") and the
// YAML form (with its `__metadata` entry). Its model records no engines.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zul/yaml/document.h"

namespace zul::yarn {

using DependencyPairs = std::vector<std::pair<std::string, std::string>>;  // name, range

struct YarnLockEntry {
  std::string name;  // from the entry's first descriptor
  std::string version;
  DependencyPairs dependencies;
};

struct YarnLock {
  std::vector<YarnLockEntry> package_list;
  // Descriptor to its entry's position in package_list; a later entry wins.
  std::unordered_map<std::string, std::size_t> descriptor_index;
  bool berry = false;  // read from the YAML form
};

// A YAML scalar kept by kind: a text, a signed 64-bit integer or a float.
struct YamlScalar {
  std::variant<std::string, std::int64_t, double> value;
};

// The value of one key of the YAML form; other keys of the entry are ignored.
struct BerryLockEntry {
  std::optional<YamlScalar> version;
  std::optional<std::unordered_map<std::string, YamlScalar>> dependencies;
};

struct YarnLockError {
  struct Yaml {
    yaml::Error error;
  };
  struct UnknownFormat {};
  std::variant<Yaml, UnknownFormat> value;

  std::string message() const;
  // The YAML reader's error text for Yaml.
  std::optional<std::string> cause() const;
  std::string debug() const;
};

std::expected<YarnLock, YarnLockError> parse_yarn_lock(std::string_view text);

// The package name of a descriptor such as @babel/core@^7.0.0 or
// lodash@npm:^4.17.21 (a prefix of it).
std::string_view package_name_from_descriptor(std::string_view descriptor);

// Closes the entry the text-form parser has collected (kept only when it has
// a version and a descriptor) and empties the three collected parts.
void push_lock_entry(YarnLock& lock, std::vector<std::string>& descriptors,
                     std::optional<std::string>& version, DependencyPairs& dependencies);

std::string yaml_scalar_to_string(const YamlScalar& scalar);

// (name, text of the range) for every dependency, in no particular order.
DependencyPairs berry_dependency_pairs(const std::unordered_map<std::string, YamlScalar>& dependencies);

}  // namespace zul::yarn
