#pragma once
// What a run reports: the text lines on standard error and the JSON
// document of --json.

#include <string>
#include <vector>

#include "zul/cli/args.h"
#include "zul/engine/lifecycle.h"
#include "zul/json/tree.h"
#include "zul/lifecycle/data.h"
#include "zul/task_runner/task_runner.h"

namespace zul::cli {

// The one way the command prints a warning: "  warning: {message}" on the
// runner's stream, so it never lands inside a spinner line and prints
// nothing in the silent mode of --quiet.
void print_warning(const task_runner::TaskRunner& runner, std::string_view message);

// One warning per end-of-life major, unless `allow_eol`.
void print_eol_warnings(const task_runner::TaskRunner& runner, bool allow_eol,
                        const std::vector<engine::EolWarning>& warnings);

// The "--node-policy=... unsatisfiable" line and the dropped disjuncts, unless `quiet`.
void print_policy_unsatisfiable(bool quiet, const engine::PolicyResult& result);

void print_up_to_date();

// The changes as a borderless table aligned by display width.
std::string change_table(const std::vector<engine::Change>& changes);
void print_change_table(const std::vector<engine::Change>& changes);

// The warnings of the computation: each declared text kept because it is
// not a range, then each package left out because its range shares no
// version with the range so far.
void print_compute_warnings(const task_runner::TaskRunner& runner, const engine::ComputeResult& result);

// `text` in double quotes with its control characters escaped, cut after
// a hundred characters (marked by "…" after the closing quote).
std::string quoted_text(std::string_view text);

// The command line that would write what this run showed: zul [-v] [-d]
// [-e LIST], each option that changes the result, then -u.
std::string upgrade_command(const Args& args);
// One word for a POSIX shell: as it is when nothing in it is special there,
// else in single quotes.
std::string shell_word(std::string_view word);
void print_upgrade_suggestion(const Args& args);

// The four parts of the JSON report and the report itself (two spaces per
// level, one line feed at the end).
json::tree::Member computed_json_entry(engine::Engine engine, const std::string& range);
json::tree::Value changes_json(const std::vector<engine::Change>& changes);
json::tree::Value lifecycle_json(const engine::PolicyResult& result);
json::tree::Value npm_bump_json(const std::optional<engine::NpmBump>& bump);
std::string json_report(const engine::PolicyResult& result);

// RFC 3339 in UTC: seconds, a fraction of 3, 6 or 9 digits only when needed, "Z".
std::string format_rfc3339(lifecycle::DateTime at);

}  // namespace zul::cli
