/*
 * Finds the lockfile for a start path by climbing to the nearest directory that holds one of
 * LOCKFILE_NAMES. find_up_candidates collects that directory's matches in name order;
 * detect_lockfile then picks the newest by modification time and maps its file name to a kind. The
 * climb works on path text, so links in the start are not resolved and ".." is removed like an
 * ordinary name.
 */
#include "zul/project/lockfile_detect.h"

#include <sys/stat.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <system_error>

namespace zul::project {
namespace fs = std::filesystem;

namespace {

// The directory above `dir` by removing its last component as text, or
// nothing at the root or an empty path.
std::optional<fs::path> parent_dir(const fs::path& dir) {
  if (!dir.has_relative_path()) return std::nullopt;
  fs::path parent = dir.parent_path();
  // "a/b/" names b: its trailing separator is not a component of its own.
  if (dir.filename().empty()) return parent_dir(parent);
  // A relative "a" gives the empty path, which joined with a name means the working directory; the
  // next call then ends the climb.
  return parent;
}

struct ModTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  // Compares in member order, so seconds must stay declared before nanoseconds.
  auto operator<=>(const ModTime&) const = default;
};

// Unreadable times count as the epoch, so they never fail detection.
ModTime modification_time(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {static_cast<std::int64_t>(info.st_mtim.tv_sec),
          static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Tied by index to LOCKFILE_NAMES: reordering that list without changing these lines returns the
// wrong kind.
std::optional<common::LockfileKind> kind_of(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name == LOCKFILE_NAMES[0]) return common::LockfileKind::Npm;
  if (name == LOCKFILE_NAMES[1]) return common::LockfileKind::Yarn;
  if (name == LOCKFILE_NAMES[2]) return common::LockfileKind::Pnpm;
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> find_up_candidates(const fs::path& start,
                                         std::span<const std::string_view> names) {
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable start from throwing; it is then climbed
  // from as a directory.
  std::optional<fs::path> dir = fs::is_regular_file(fs::status(start, ec)) ? start.parent_path() : start;
  std::vector<fs::path> found;
  while (dir) {
    for (std::string_view name : names) {
      fs::path candidate = *dir / name;
      if (fs::exists(fs::status(candidate, ec))) found.push_back(std::move(candidate));
    }
    if (!found.empty()) break;
    dir = parent_dir(*dir);
  }
  return found;
}

std::expected<DetectedLockfile, ProjectError> detect_lockfile(const fs::path& start) {
  const std::vector<fs::path> candidates = find_up_candidates(start, LOCKFILE_NAMES);
  const fs::path* chosen = nullptr;
  ModTime newest;
  for (const fs::path& candidate : candidates) {
    const ModTime time = modification_time(candidate);
    // The >= gives a tie to the later name. The null check lets a first candidate from before the
    // epoch beat the zero start value.
    if (chosen == nullptr || time >= newest) {
      chosen = &candidate;
      newest = time;
    }
  }
  if (chosen == nullptr) return std::unexpected(ProjectError::no_lockfile(start));
  const std::optional<common::LockfileKind> kind = kind_of(*chosen);
  if (!kind) return std::unexpected(ProjectError::no_lockfile(start));
  return DetectedLockfile{*chosen, *kind};
}

}  // namespace zul::project
