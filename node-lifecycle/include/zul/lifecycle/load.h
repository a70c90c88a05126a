#pragma once
// Where a run's release table comes from: the copy built into zul, overlaid
// by a node-versions.json in the user's cache folder.

#include <filesystem>

#include "zul/lifecycle/data.h"

namespace zul::lifecycle {

// The built-in table, read from the text compiled into zul on first use and
// kept for the life of the process; statuses are those stored in the text.
// Callers copy it before changing anything. A built-in text that does not
// read ends the process ("bundled data must parse").
const LifecycleData& load_builtin_lifecycle_data();

// A copy of the built-in table overlaid by `cache_dir`/node-versions.json
// (its majors replace the built-in ones whole, the later fetched_at wins),
// with every status recomputed for `today`. A cache file that is missing or
// unreadable in any way is ignored silently.
LifecycleData load_lifecycle_data_with_cache(const std::filesystem::path& cache_dir, Date today);

}  // namespace zul::lifecycle
