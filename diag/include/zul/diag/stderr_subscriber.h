#pragma once
// The diagnostic output of the command's --debug.

#include "zul/diag/filter.h"

namespace zul::diag {

// Installs, as the process-wide subscriber, a line writer to standard error
// (coloured exactly when standard error is a terminal) filtered by
// SPDLOG_LEVEL, or by kDefaultDirective when that is unset or unusable.
// A subscriber installed earlier stays. Returns whether this call installed.
bool install_stderr_subscriber();

}  // namespace zul::diag
