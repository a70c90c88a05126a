#pragma once
// The pnpm-lock.yaml reader: lockfile majors 5, 6 and 9.

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zul/common/engines.h"
#include "zul/common/text_file.h"
#include "zul/yaml/document.h"

namespace zul::pnpm {

enum class PnpmDialect { V5 = 0, V6 = 1, V9 = 2 };

// One dependency of an importer: the major 5 short form (a version text) or
// the object form.
struct ImporterDep {
  struct Object {
    std::optional<std::string> specifier;
    std::string version;
  };
  std::variant<std::string, Object> value;
};

// Keys of the maps below are views into the lockfile's text (or into texts
// the model keeps beside it, for keys written with escapes).
struct PnpmImporter {
  using Deps = std::unordered_map<std::string_view, ImporterDep>;
  Deps dependencies;
  Deps devDependencies;
  Deps optionalDependencies;
};

struct PnpmPackageSnapshot {
  // One of the model's distinct engines values (PnpmLockRaw::engines), shared
  // by every package that declares the same; none when it declares none.
  const common::Engines* engines = nullptr;
  // Installed only through optional dependencies, so an install goes on
  // without it and `entries` leaves it out. From `optional: true` on the
  // `packages` entry (where majors 5 and 6 write it); in major 9, for a
  // package with snapshots, from whether every entry of `snapshots` made
  // from it (its key up to the peer suffix) says so (SnapshotFlags).
  bool optional = false;
};

// The `packages` section: records in the order first read, found by key
// through an open table of their indexes and hashes (a node per record would
// cost more than reading it).
class PnpmPackages {
 public:
  using value_type = std::pair<std::string_view, PnpmPackageSnapshot>;
  using const_iterator = std::vector<value_type>::const_iterator;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const_iterator find(std::string_view key) const;
  const PnpmPackageSnapshot& at(std::string_view key) const;  // throws std::out_of_range when absent

  // Building: room for about n records (what is not used is never touched);
  // the record of a key, added empty unless it is there (then `second` is
  // false). With the key's hash at hand, its slot can be asked for ahead.
  void reserve(std::size_t n) { items_.reserve(n); }
  static std::uint32_t hash_of(std::string_view key);
  void prefetch(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  std::pair<value_type&, bool> emplace(std::string_view key, std::uint32_t hash);
  std::pair<value_type&, bool> emplace(std::string_view key) { return emplace(key, hash_of(key)); }

 private:
  friend class SnapshotFlags;
  // The hash keeps most probes off the records.
  struct Slot {
    std::uint32_t index = 0;  // + 1 into items_, 0 when free
    std::uint32_t hash = 0;
  };
  // The slot that holds the key, or the free slot where it goes.
  std::size_t probe(std::string_view key, std::uint32_t hash) const;
  void grow();

  std::vector<value_type> items_;
  std::vector<Slot> slots_;  // a power of two, at most half full
};

struct PnpmLockRaw {
  PnpmLockRaw() = default;
  // The records point into `engines`: a copy would point into the original.
  PnpmLockRaw(const PnpmLockRaw&) = delete;
  PnpmLockRaw& operator=(const PnpmLockRaw&) = delete;
  PnpmLockRaw(PnpmLockRaw&&) = default;
  PnpmLockRaw& operator=(PnpmLockRaw&&) = default;

  PnpmPackages packages;
  std::unordered_map<std::string_view, PnpmImporter> importers;
  // The distinct engines values of the packages (a few, however many
  // packages), where their records point.
  std::deque<common::Engines> engines;
};

// One entry of a major 9 `snapshots` section: its key and its `optional`.
struct PnpmSnapshotFlag {
  std::string_view key;
  bool optional = false;
};

// Major 9: marks optional the packages all of whose snapshots are optional;
// a package without a snapshot stays as it is. The snapshots are noted one
// by one (the scan notes them as it reads, after the packages), then settled.
class SnapshotFlags {
 public:
  explicit SnapshotFlags(PnpmPackages& packages) : packages_(packages) {}
  // Whether the same key was noted before, told only for a key that is its
  // package's key (the most of them): nothing for the others.
  std::optional<bool> note(std::string_view key, bool optional);
  void settle();

 private:
  PnpmPackages& packages_;
  std::vector<std::uint8_t> seen_;  // per record: 1 an optional snapshot, 2 one that is not, 4 its own key
  std::size_t last_ = 0;            // the record of the snapshot before, where the next one most often is
};

// SnapshotFlags over a list read before.
void mark_optional_packages(PnpmLockRaw& raw, std::span<const PnpmSnapshotFlag> snapshots);

class PnpmLockError;
class PnpmLock;
std::expected<PnpmLock, PnpmLockError> parse_pnpm_lockfile(common::SharedText text);
namespace detail {
// parse_pnpm_lockfile, with or without trying the scan first.
std::expected<PnpmLock, PnpmLockError> read_pnpm_lockfile(common::SharedText text, bool scan_first);
}  // namespace detail

// The model keeps the text it was read from, which its keys view.
class PnpmLock : public common::Lockfile {
 public:
  PnpmLock(PnpmLock&&) = default;
  PnpmLock& operator=(PnpmLock&&) = default;

  std::unique_ptr<common::EntryIterator> entries() const override;

  PnpmDialect dialect = PnpmDialect::V9;
  PnpmLockRaw raw;

 private:
  friend class Reader;
  friend std::expected<PnpmLock, PnpmLockError> detail::read_pnpm_lockfile(common::SharedText text, bool scan_first);
  PnpmLock() = default;

  common::SharedText text_;
  std::deque<std::string> kept_;  // keys that do not stand in the text as they read
};

class PnpmLockError {
 public:
  struct Yaml {
    yaml::Error error;
  };
  struct MissingVersion {};
  struct UnsupportedVersion {
    std::string version;  // as read, before trimming
  };
  std::variant<Yaml, MissingVersion, UnsupportedVersion> value;

  std::string message() const;
  // The YAML reader's error text for Yaml.
  std::optional<std::string> cause() const;
  std::string debug() const;
};

// Reads the document after the text's last separator line; the model keeps
// the text.
std::expected<PnpmLock, PnpmLockError> parse_pnpm_lockfile(common::SharedText text);

// The `entries` of a PnpmLock: one item per package that declares engines and
// is not optional.
std::unique_ptr<common::EntryIterator> pnpm_lock_entries(const PnpmLock& lock);

// The entry of one `packages` key, named by the key's package name; nothing
// when the snapshot has no engines. The name is a view into `key`.
std::optional<common::PackageEngines> pnpm_package_name(std::string_view key,
                                                        const PnpmPackageSnapshot& snapshot);

}  // namespace zul::pnpm
