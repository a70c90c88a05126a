#pragma once
// The npm lockfile (package-lock.json, lockfileVersion 1, 2 or 3) and the
// engines its packages declare.

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zul/common/engines.h"
#include "zul/common/text_file.h"
#include "zul/json/document.h"

namespace zul::npm_lock {

class NpmLock;
class NpmLockError;
namespace detail {
class Scanner;
std::expected<NpmLock, NpmLockError> read_npm_lockfile_strictly(common::SharedText text);
}  // namespace detail

// One package record; the texts and the engines borrow from the lockfile
// model. Packed into 48 bytes: lockfiles hold hundreds of thousands.
class NpmLockEntry {
 public:
  // Each of them absent or JSON null: none.
  std::optional<std::string_view> version() const { return text(version_, version_size_); }
  std::optional<std::string_view> resolved() const { return text(resolved_, resolved_size_); }
  const common::Engines* engines() const { return engines_; }
  std::optional<bool> link() const { return link_; }
  // "optional": true (not "devOptional"): an install goes on without it, so
  // it binds nothing and `entries` leaves it out.
  bool optional() const { return optional_; }

 private:
  friend class Converter;
  friend class detail::Scanner;
  friend class NpmLockEntries;
  static std::optional<std::string_view> text(const char* data, std::uint32_t size) {
    if (data == nullptr) return std::nullopt;
    return std::string_view(data, size);
  }
  // A text of the model (at most 256 MiB), or nothing.
  static void set(const char*& data, std::uint32_t& size, std::optional<std::string_view> text) {
    data = text ? (text->data() ? text->data() : "") : nullptr;
    size = text ? static_cast<std::uint32_t>(text->size()) : 0;
  }

  const char* version_ = nullptr;
  const char* resolved_ = nullptr;
  const common::Engines* engines_ = nullptr;
  std::uint32_t version_size_ = 0;
  std::uint32_t resolved_size_ = 0;
  std::uint32_t name_at_ = 0;  // the package name's place in the names of the map
  std::uint32_t name_size_ = 0;
  std::optional<bool> link_;
  bool optional_ = false;
};

// Keys: install paths in `packages`, package names in `dependencies`, each
// with one record, in the order the keys first appear. The records sit side by
// side and a table of indexes finds them by key: lockfiles hold tens of
// thousands, which a node per record would make slow to build and to walk.
class NpmLockEntries {
 public:
  using value_type = std::pair<std::string_view, NpmLockEntry>;
  using const_iterator = std::vector<value_type>::const_iterator;

  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  const NpmLockEntry& at(std::string_view key) const;  // throws std::out_of_range when absent

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  // The package name of a record's key (common::package_name_from_lock_path),
  // kept apart from the lockfile's text, which is not held once read.
  std::string_view package_name(const_iterator it) const {
    return std::string_view(names_).substr(it->second.name_at_, it->second.name_size_);
  }

 private:
  friend class Converter;
  friend class detail::Scanner;
  // Building: every member of the object in text order, then `index`, which
  // gives a repeated key's last record the place of its first.
  void reserve(std::size_t n);
  NpmLockEntry& append(std::string_view key);
  void index();

  // The slot that holds the index for which same(index) holds, or the free
  // slot where it would go.
  template <class Same>
  std::size_t probe(std::uint64_t hash, Same same) const;
  // The slot where the probe for `hash` starts.
  std::size_t home(std::uint64_t hash) const {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * slots_.size()) >> 64);
  }

  std::vector<value_type> items_;
  std::string names_;  // every record's package name, back to back
  std::vector<std::uint64_t> hashes_;  // of the keys, while building
  std::vector<std::uint32_t> slots_;   // index + 1 into items_, 0 when free; at most two thirds full
};

struct NpmLockV1Raw {
  std::uint64_t lockfileVersion = 1;
  NpmLockEntries dependencies;
};

struct NpmLockV2Raw {
  std::uint64_t lockfileVersion = 2;
  NpmLockEntries dependencies;
  std::optional<NpmLockEntries> packages;  // absent or JSON null: none
};

struct NpmLockV3Raw {
  std::uint64_t lockfileVersion = 3;
  NpmLockEntries packages;
};

class NpmLockError;
class NpmLock;
std::expected<NpmLock, NpmLockError> parse_npm_lockfile(common::SharedText text);

class NpmLock final : public common::Lockfile {
 public:
  using Raw = std::variant<NpmLockV1Raw, NpmLockV2Raw, NpmLockV3Raw>;

  // The records point into the model: it moves, and is never copied.
  NpmLock(NpmLock&&) = default;
  NpmLock& operator=(NpmLock&&) = default;
  NpmLock(const NpmLock&) = delete;
  NpmLock& operator=(const NpmLock&) = delete;

  const Raw& raw() const { return raw_; }
  // The text as read, from which the entries' texts are borrowed.
  std::string_view text() const { return text_.view(); }

  // The key of the project's own record, which `entries` leaves out: its
  // engines are those of its package.json. "" (the root) unless the project
  // is a workspace member ("packages/web").
  const std::string& project_key() const { return project_key_; }
  void set_project_key(std::string key) { project_key_ = std::move(key); }

  // npm_lock_entries
  std::unique_ptr<common::EntryIterator> entries() const override;

 private:
  friend class Converter;
  friend std::expected<NpmLock, NpmLockError> parse_npm_lockfile(common::SharedText text);
  friend std::expected<NpmLock, NpmLockError> detail::read_npm_lockfile_strictly(common::SharedText text);
  friend std::expected<NpmLock, NpmLockError> read_strictly(NpmLock lock);
  NpmLock() = default;

  common::SharedText text_;
  std::deque<std::string> unescaped_;  // texts that held escapes, decoded
  // The records' engines values, each distinct one once.
  std::deque<common::Engines> engines_;
  Raw raw_;
  std::string project_key_;
};

// Yields (package name of the key, engines) for every record of the map that
// the version selects (V1 `dependencies`, V2 `packages` when the document had
// them, else `dependencies`, V3 `packages`) whose engines are present, in the
// map's order; optional records and the project's own are left out.
std::unique_ptr<common::EntryIterator> npm_lock_entries(const NpmLock& lock);

class NpmLockError {
 public:
  struct Json {
    json::Error source;
  };
  struct MissingVersion {};
  struct UnsupportedVersion {
    std::uint64_t version;
  };

  // "invalid JSON: {}", "missing lockfileVersion field",
  // "unsupported npm lockfile version: {}".
  std::string message() const;
  // Json: the JSON reader's message.
  std::optional<std::string> cause() const;
  // Json(Error("...", line: 1, column: 0)), MissingVersion, UnsupportedVersion(4).
  std::string debug() const;

  std::variant<Json, MissingVersion, UnsupportedVersion> value;
};

// Reads the text of a package-lock.json. The model keeps the text.
std::expected<NpmLock, NpmLockError> parse_npm_lockfile(common::SharedText text);

}  // namespace zul::npm_lock
