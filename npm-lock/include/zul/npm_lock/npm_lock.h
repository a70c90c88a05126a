#pragma once
// The npm lockfile (package-lock.json, lockfileVersion 1, 2 or 3) and the
// engines its packages declare.

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "zul/common/engines.h"
#include "zul/json/document.h"

namespace zul::npm_lock {

// One package record; the texts borrow from the lockfile model.
struct NpmLockEntry {
  std::optional<std::string_view> version;
  std::optional<common::Engines> engines;
  std::optional<std::string_view> resolved;
  std::optional<bool> link;
};

// Keys: install paths in `packages`, package names in `dependencies`. The
// records live in the model's arena, so that building and freeing the tens of
// thousands of them costs little.
using NpmLockEntries = std::pmr::unordered_map<std::string_view, NpmLockEntry>;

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
std::expected<NpmLock, NpmLockError> parse_npm_lockfile(std::string text);

class NpmLock final : public common::Lockfile {
 public:
  using Raw = std::variant<NpmLockV1Raw, NpmLockV2Raw, NpmLockV3Raw>;

  // Movable, not assignable: the maps stay bound to the arena they came from.
  NpmLock(NpmLock&&) = default;
  NpmLock& operator=(NpmLock&&) = delete;

  const Raw& raw() const { return raw_; }
  // The text as read, from which the entries' texts are borrowed.
  const std::string& text() const { return *text_; }

  // npm_lock_entries
  std::unique_ptr<common::EntryIterator> entries() const override;

 private:
  friend class Converter;
  friend std::expected<NpmLock, NpmLockError> parse_npm_lockfile(std::string text);
  NpmLock() = default;

  std::shared_ptr<const std::string> text_;
  std::deque<std::string> unescaped_;  // texts that held escapes, decoded
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
  Raw raw_;
};

// Yields (package name of the key, engines) for every record of the map that
// the version selects (V1 `dependencies`, V2 `packages` when the document had
// them, else `dependencies`, V3 `packages`) whose engines are present, in hash
// order.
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
std::expected<NpmLock, NpmLockError> parse_npm_lockfile(std::string text);

}  // namespace zul::npm_lock
