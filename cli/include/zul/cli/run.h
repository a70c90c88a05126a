#pragma once
// The zul command: one run in the current working directory, and the entry
// that parses a command line and runs it.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zul/cli/args.h"
#include "zul/cli/error.h"

namespace zul::cli {

// Exit code 0 (up to date), 1 (out of date, or stale data under --update)
// or 3 (no major left by the policy), or the error that ended the run.
std::expected<int, RunError> run(const Args& args);

// `args` is laid out like a process argument vector. Prints help and version
// on standard output (0), usage errors on standard error (2), runs the
// command otherwise and prints a failed run as one "error:" line (2).
std::int32_t run_from_args(std::vector<std::string> args);

}  // namespace zul::cli
