#pragma once
// The pnpm-lock.yaml reader: lockfile majors 5, 6 and 9.

#include <expected>
#include <memory>
#include <optional>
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

struct PnpmImporter {
  using Deps = std::unordered_map<std::string, ImporterDep>;
  Deps dependencies;
  Deps devDependencies;
  Deps optionalDependencies;
};

struct PnpmPackageSnapshot {
  std::optional<common::Engines> engines;
};

struct PnpmLockRaw {
  std::unordered_map<std::string, PnpmPackageSnapshot> packages;
  std::unordered_map<std::string, PnpmImporter> importers;
};

class PnpmLock : public common::Lockfile {
 public:
  PnpmLock(PnpmDialect dialect, PnpmLockRaw raw) : dialect(dialect), raw(std::move(raw)) {}
  std::unique_ptr<common::EntryIterator> entries() const override;

  PnpmDialect dialect;
  PnpmLockRaw raw;
};

struct PnpmLockError {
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

// Reads the document after the text's last separator line.
std::expected<PnpmLock, PnpmLockError> parse_pnpm_lockfile(std::string_view text);

// The `entries` of a PnpmLock: one item per package that declares engines.
std::unique_ptr<common::EntryIterator> pnpm_lock_entries(const PnpmLock& lock);

// The entry of one `packages` key, named by the key's package name; nothing
// when the snapshot has no engines. The name is a view into `key`.
std::optional<common::PackageEngines> pnpm_package_name(std::string_view key,
                                                        const PnpmPackageSnapshot& snapshot);

}  // namespace zul::pnpm
