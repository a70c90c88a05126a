#pragma once
// Finding the lockfile that describes a project: the nearest directory on the
// way up that holds one, and the newest lockfile there.

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "zul/common/engines.h"
#include "zul/project/package_json.h"

namespace zul::project {

// Probe order; it also breaks ties between equally new files.
inline constexpr std::string_view LOCKFILE_NAMES[] = {"package-lock.json", "yarn.lock",
                                                      "pnpm-lock.yaml"};

struct DetectedLockfile {
  std::filesystem::path path;
  common::LockfileKind kind;
};

// The paths of `names` present in the nearest directory (from `start` up,
// climbing purely by text) that holds any of them, in the order of `names`;
// empty when none does. Present: its metadata reads with links followed.
std::vector<std::filesystem::path> find_up_candidates(const std::filesystem::path& start,
                                                      std::span<const std::string_view> names);

// The newest of the nearest lockfiles (the later name on equal times), or
// NoLockfile holding `start` unchanged.
std::expected<DetectedLockfile, ProjectError> detect_lockfile(const std::filesystem::path& start);

}  // namespace zul::project
