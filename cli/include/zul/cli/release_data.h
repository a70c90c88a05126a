#pragma once
// The release table of a run: where it comes from and whether it is too old.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "zul/cli/args.h"
#include "zul/cli/error.h"
#include "zul/lifecycle/data.h"
#include "zul/task_runner/task_runner.h"

namespace zul::cli {

// The table named by --node-data, else the built-in one overlaid by the
// cache folder, with every status recomputed for `today`.
std::expected<lifecycle::LifecycleData, RunError> load_lifecycle_data(const Args& args, lifecycle::Date today);

// The cache folder of a run without --node-data: --cache-dir as given, else
// $XDG_CACHE_HOME/mevo, else $HOME/.cache/mevo, else none.
std::optional<std::filesystem::path> cache_folder(const Args& args);

// The maximum age in days from MEVO_ZUL_MAX_DATA_AGE_DAYS; 180 when it is
// unset, not a decimal integer or negative.
std::int64_t max_data_age_days();

// What gives a run newer release data: a table named by --node-data, or one
// put in the cache folder (named, when the run has one and reads it).
std::string newer_data_hint(const Args& args);

// Prints the age warning or, under --update, the stale-data error through
// `runner`; true when the data is older than the maximum and --update is
// set, which ends the run with exit code 1.
bool check_data_age(const task_runner::TaskRunner& runner, const Args& args, const lifecycle::LifecycleData& data,
                    lifecycle::Date today);

}  // namespace zul::cli
