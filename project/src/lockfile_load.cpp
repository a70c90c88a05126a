/*
 * Turns a lockfile's kind, path and text into package data, and gives its errors one common form.
 * npm and pnpm text goes through parse_lockfile_text, while yarn takes its packages from the
 * node_modules beside the lockfile. A version 1 npm lockfile is parsed first and then replaced by
 * such a scan if node_modules exists. Results and errors are variants addressed by index, so the
 * order of their alternatives is part of the contract between these functions.
 */
#include "zul/project/lockfile_load.h"

namespace zul::project {

namespace {

// Indexed by the alternative held in LockfileError, so the order must match that variant: Pnpm
// comes before Yarn here.
constexpr const char* kReaderNames[] = {"Npm", "Pnpm", "Yarn"};

}  // namespace

std::expected<LoadedLockfile, LockfileLoadError> load_lockfile(common::LockfileKind kind, const std::filesystem::path& path,
                                                               common::SharedText text) {
  // A bare "yarn.lock" has no parent path; "." makes the scan look in the working directory.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  auto scan = [&]() -> std::expected<LoadedLockfile, LockfileLoadError> {
    auto packages = yarn::collect_from_node_modules(dir);
    if (!packages) return std::unexpected(LockfileLoadError{std::move(packages.error())});
    return LoadedLockfile(std::in_place_index<2>, std::move(*packages));
  };
  // Returns before the text is parsed, so yarn.lock content cannot fail a load. It also means that
  // the parse result below holds npm or pnpm, which the final std::get<1> relies on.
  if (kind == common::LockfileKind::Yarn) return scan();
  auto parsed = parse_lockfile_text(kind, std::move(text));
  if (!parsed) return std::unexpected(LockfileLoadError{std::move(parsed.error())});
  if (auto* npm = std::get_if<0>(&*parsed)) {
    // Version 1 records no engines: the installed packages have them.
    if (std::holds_alternative<npm_lock::NpmLockV1Raw>(npm->raw())) {
      auto scanned = scan();
      // A missing node_modules is the one scan failure that falls back to the parsed lockfile;
      // others are returned to the caller. The std::get<1> holds because scan() builds its errors
      // from the scanner's error, the second alternative.
      if (scanned || !std::holds_alternative<yarn::NodeModulesError::NodeModulesNotFound>(
                         std::get<1>(scanned.error().value).value)) {
        return scanned;
      }
    }
    return LoadedLockfile(std::in_place_index<0>, std::move(*npm));
  }
  return LoadedLockfile(std::in_place_index<1>, std::move(std::get<1>(*parsed)));
}

std::expected<ParsedLockfile, LockfileError> parse_lockfile_text(common::LockfileKind kind, common::SharedText text) {
  switch (kind) {
    case common::LockfileKind::Npm: {
      auto lock = npm_lock::parse_npm_lockfile(std::move(text));
      if (!lock) return std::unexpected(LockfileError{std::move(lock.error())});
      return ParsedLockfile(std::in_place_index<0>, std::move(*lock));
    }
    case common::LockfileKind::Pnpm: {
      auto lock = pnpm::parse_pnpm_lockfile(std::move(text));
      if (!lock) return std::unexpected(LockfileError{std::move(lock.error())});
      return ParsedLockfile(std::in_place_index<1>, std::move(*lock));
    }
    case common::LockfileKind::Yarn:
      break;
  }
  // Reached for Yarn through the break above. This reader gets a view of the text, which the
  // parameter keeps alive until the function returns.
  auto lock = yarn::parse_yarn_lock(text.view());
  if (!lock) return std::unexpected(LockfileError{std::move(lock.error())});
  return ParsedLockfile(std::in_place_index<2>, std::move(*lock));
}

std::string LockfileError::message() const {
  return std::visit([](const auto& e) { return e.message(); }, value);
}

std::optional<std::string> LockfileError::cause() const {
  return std::visit([](const auto& e) { return e.cause(); }, value);
}

std::string LockfileError::debug() const {
  // Wraps the reader's own debug text in its name, as in Pnpm(UnsupportedVersion("7.0")).
  return std::string(kReaderNames[value.index()]) + "(" + std::visit([](const auto& e) { return e.debug(); }, value) +
         ")";
}

std::string LockfileLoadError::message() const {
  return std::visit([](const auto& e) { return e.message(); }, value);
}

std::optional<std::string> LockfileLoadError::cause() const {
  return std::visit([](const auto& e) { return e.cause(); }, value);
}

std::string LockfileLoadError::debug() const {
  // Nests one level further than LockfileError: a parse failure reads Parse(Npm(...)), a scan
  // failure Scan(...).
  return std::string(value.index() == 0 ? "Parse" : "Scan") + "(" +
         std::visit([](const auto& e) { return e.debug(); }, value) + ")";
}

std::string lockfile_error_message(const LockfileError& error) { return error.message(); }

std::string lockfile_load_error_message(const LockfileLoadError& error) {
  // Scan errors go through the scanner's own message function; parse errors use the message of the
  // wrapped reader error.
  if (const auto* scan = std::get_if<1>(&error.value)) return yarn::node_modules_error_message(*scan);
  return std::get<0>(error.value).message();
}

// The reference points into the variant, so it lasts only as long as the caller's object keeps its
// present alternative.
const common::Lockfile& as_lockfile(const LoadedLockfile& lockfile) {
  return std::visit([](const auto& lock) -> const common::Lockfile& { return lock; }, lockfile);
}

// Null for a parsed yarn.lock, which has no Lockfile view here, so callers must check. Otherwise
// the pointer refers into the argument.
const common::Lockfile* as_lockfile(const ParsedLockfile& lockfile) {
  if (const auto* npm = std::get_if<0>(&lockfile)) return npm;
  if (const auto* pnpm = std::get_if<1>(&lockfile)) return pnpm;
  return nullptr;
}

}  // namespace zul::project
