#pragma once
// The pnpm-lock.yaml reader: lockfile majors 5, 6 and 9.

#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "zul/common/engines.h"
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
  std::optional<common::Engines> engines;
  // Installed only through optional dependencies, so an install goes on
  // without it and `entries` leaves it out. From `optional: true` on the
  // `packages` entry (where majors 5 and 6 write it); in major 9, for a
  // package with snapshots, from whether every entry of `snapshots` made
  // from it (its key up to the peer suffix) says so (mark_optional_packages).
  bool optional = false;
};

struct PnpmLockRaw {
  std::unordered_map<std::string_view, PnpmPackageSnapshot> packages;
  std::unordered_map<std::string_view, PnpmImporter> importers;
};

// One entry of a major 9 `snapshots` section: its key and its `optional`.
struct PnpmSnapshotFlag {
  std::string_view key;
  bool optional = false;
};

// Major 9: marks optional the packages all of whose snapshots are optional;
// a package without a snapshot stays as it is.
void mark_optional_packages(PnpmLockRaw& raw, std::span<const PnpmSnapshotFlag> snapshots);

class PnpmLockError;
class PnpmLock;
std::expected<PnpmLock, PnpmLockError> parse_pnpm_lockfile(std::string text);
namespace detail {
// parse_pnpm_lockfile, with or without trying the scan first.
std::expected<PnpmLock, PnpmLockError> read_pnpm_lockfile(std::string text, bool scan_first);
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
  friend std::expected<PnpmLock, PnpmLockError> detail::read_pnpm_lockfile(std::string text, bool scan_first);
  PnpmLock() = default;

  std::unique_ptr<const std::string> text_;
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
std::expected<PnpmLock, PnpmLockError> parse_pnpm_lockfile(std::string text);

// The `entries` of a PnpmLock: one item per package that declares engines and
// is not optional.
std::unique_ptr<common::EntryIterator> pnpm_lock_entries(const PnpmLock& lock);

// The entry of one `packages` key, named by the key's package name; nothing
// when the snapshot has no engines. The name is a view into `key`.
std::optional<common::PackageEngines> pnpm_package_name(std::string_view key,
                                                        const PnpmPackageSnapshot& snapshot);

}  // namespace zul::pnpm
