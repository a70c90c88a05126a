#pragma once
// The shape in which every lockfile model hands out the engines its packages
// declare.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace zul::common {

// One package's `engines` value as stored: a map of engine name to range text
// (tried first when reading) or a list of texts.
struct Engines {
  using Map = std::unordered_map<std::string, std::string>;
  using List = std::vector<std::string>;
  std::variant<Map, List> value;

  bool is_map() const { return value.index() == 0; }
  const Map& map() const { return std::get<0>(value); }
  const List& list() const { return std::get<1>(value); }
};

// One entry of a lockfile; both fields borrow from the lockfile model.
struct PackageEngines {
  std::string_view name;  // empty: the project's own root package
  const Engines* engines = nullptr;
};

// A lazy pass over a model's package records.
class EntryIterator {
 public:
  virtual ~EntryIterator() = default;
  // The next entry, or nothing when the records are exhausted.
  virtual std::optional<PackageEngines> next() = 0;
  // Lower bound 0; upper bound the number of records not yet visited.
  virtual std::pair<std::size_t, std::optional<std::size_t>> size_hint() const = 0;
};

// Every lockfile model that carries engines.
class Lockfile {
 public:
  virtual ~Lockfile() = default;
  // Each call starts a new pass; the iterator borrows the model.
  virtual std::unique_ptr<EntryIterator> entries() const = 0;
};

// Drains every entry into a list, in the order yielded.
std::vector<PackageEngines> collect_entries(const Lockfile& lockfile);

enum class LockfileKind { Npm = 0, Yarn = 1, Pnpm = 2 };

}  // namespace zul::common
