#pragma once
// The shape in which every lockfile model hands out the engines its packages
// declare.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace zul::common {

// Engine names to range texts, with the lookups of a hash map: one value per
// name, no defined order. Kept flat because an `engines` object names one to
// three engines, and lockfiles hold tens of thousands of them.
class EngineMap {
 public:
  using value_type = std::pair<std::string, std::string>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  EngineMap() = default;
  // A repeated name keeps its first value, as a hash map built from a list does.
  EngineMap(std::initializer_list<value_type> items) {
    for (const value_type& item : items) emplace(item.first, item.second);
  }

  const_iterator find(std::string_view name) const {
    return std::find_if(items_.begin(), items_.end(), [&](const value_type& i) { return i.first == name; });
  }
  iterator find(std::string_view name) {
    return std::find_if(items_.begin(), items_.end(), [&](const value_type& i) { return i.first == name; });
  }
  bool contains(std::string_view name) const { return find(name) != end(); }
  const std::string& at(std::string_view name) const {
    auto it = find(name);
    if (it == end()) throw std::out_of_range("EngineMap::at");
    return it->second;
  }

  // Keeps the value of a name already present.
  template <class K, class V>
  std::pair<iterator, bool> emplace(K&& name, V&& range) {
    if (auto it = find(name); it != end()) return {it, false};
    items_.emplace_back(std::forward<K>(name), std::forward<V>(range));
    return {items_.end() - 1, true};
  }
  // Replaces the value of a name already present.
  template <class K, class V>
  std::pair<iterator, bool> insert_or_assign(K&& name, V&& range) {
    if (auto it = find(name); it != end()) {
      it->second = std::forward<V>(range);
      return {it, false};
    }
    items_.emplace_back(std::forward<K>(name), std::forward<V>(range));
    return {items_.end() - 1, true};
  }

  void reserve(std::size_t n) { items_.reserve(n); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }

  // The same names with the same ranges, in any order.
  friend bool operator==(const EngineMap& a, const EngineMap& b) {
    if (a.size() != b.size()) return false;
    for (const value_type& item : a) {
      auto it = b.find(item.first);
      if (it == b.end() || it->second != item.second) return false;
    }
    return true;
  }

 private:
  std::vector<value_type> items_;
};

// One package's `engines` value as stored: a map of engine name to range text
// (tried first when reading) or a list of texts.
struct Engines {
  using Map = EngineMap;
  using List = std::vector<std::string>;
  std::variant<Map, List> value;

  bool is_map() const { return value.index() == 0; }
  const Map& map() const { return std::get<0>(value); }
  const List& list() const { return std::get<1>(value); }
};

// Keeps each distinct engines value once, in a model's list of them: the
// packages of a lockfile mostly declare one of a few. Equal means the same
// kind and the same texts in the same order.
class EnginesPool {
 public:
  explicit EnginesPool(std::deque<Engines>& values) : values_(values) {}
  const Engines* intern(Engines value);

 private:
  std::deque<Engines>& values_;
  std::unordered_map<std::string, const Engines*> by_value_;  // by a text that spells the value out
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
