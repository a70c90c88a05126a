#pragma once
// From a lockfile's kind and text (or path) to the reader that knows it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zul/common/engines.h"
#include "zul/common/text_file.h"
#include "zul/npm_lock/npm_lock.h"
#include "zul/pnpm/lock.h"
#include "zul/yarn/node_modules.h"
#include "zul/yarn/yarn_lock.h"

namespace zul::project {

// What `load_lockfile` gives: payloads numbered Npm, Pnpm, Yarn (not the
// order of LockfileKind); every one of them is a Lockfile.
using LoadedLockfile = std::variant<npm_lock::NpmLock, pnpm::PnpmLock, yarn::NodeModulesPackages>;

// What `parse_lockfile_text` gives, same numbering; a YarnLock records no
// engines and is no Lockfile.
using ParsedLockfile = std::variant<npm_lock::NpmLock, pnpm::PnpmLock, yarn::YarnLock>;

// The error of parsing lockfile text: the reader's own error, printed as it.
struct LockfileError {
  std::variant<npm_lock::NpmLockError, pnpm::PnpmLockError, yarn::YarnLockError> value;

  std::string message() const;
  // The reader error's own cause.
  std::optional<std::string> cause() const;
  std::string debug() const;  // Npm(...), Pnpm(...), Yarn(...)
};

// The error of loading the project's lockfile: a parse error or the
// node_modules scan's, printed as the reader's.
struct LockfileLoadError {
  std::variant<LockfileError, yarn::NodeModulesError> value;  // Parse, Scan

  std::string message() const;
  // The innermost cause (the JSON, YAML or system error), never a reader error.
  std::optional<std::string> cause() const;
  std::string debug() const;  // Parse(...), Scan(...)
};

// The command's road: npm and pnpm lockfiles are parsed from `text`; for
// yarn.lock the node_modules folder beside `path` is scanned and `text` is
// not used. An npm lockfile of version 1 records no engines: the
// node_modules folder beside it is scanned as for yarn.lock, and only when
// there is none does the lockfile model itself come back (V1), for the
// caller to say that nothing but package.json was used.
std::expected<LoadedLockfile, LockfileLoadError> load_lockfile(common::LockfileKind kind, const std::filesystem::path& path,
                                                               common::SharedText text);

// Every kind parsed from text, yarn.lock by the yarn.lock reader. The npm
// model keeps the text; the others copy what they keep.
std::expected<ParsedLockfile, LockfileError> parse_lockfile_text(common::LockfileKind kind, common::SharedText text);

std::string lockfile_error_message(const LockfileError& error);
std::string lockfile_load_error_message(const LockfileLoadError& error);

// The entries view of a payload; nothing for a YarnLock.
const common::Lockfile& as_lockfile(const LoadedLockfile& lockfile);
const common::Lockfile* as_lockfile(const ParsedLockfile& lockfile);

}  // namespace zul::project
