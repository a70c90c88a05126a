/*
 * Turns the result of a run into warnings, a change table and a suggested command for people, and
 * into a JSON report for programs. Warnings go through the task runner, which decides whether they
 * appear, while the other text is written straight to stderr. The table, the command and the JSON
 * are built as strings by functions of their own, so tests can check them without capturing
 * output. Text taken from package files passes through quoted_text before it reaches a warning
 * about an unusable range or a conflict.
 */
#include "zul/cli/report.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "zul/json/document.h"
#include "zul/json/writer.h"
#include "zul/term/term.h"

namespace zul::cli {

namespace {

using json::tree::Array;
using json::tree::Member;
using json::tree::Object;
using json::tree::Value;

// Copies the characters, so the JSON tree owns its strings and does not depend on the result it
// was built from.
Value text(std::string_view s) { return Value{std::string(s)}; }

// Strips only the space character, not tabs or line breaks.
std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // The result is a view into the caller's text and is valid only as long as that text.
  return s;
}

}  // namespace

// There is no quiet flag because the runner drops the line itself in silent mode.
void print_warning(const task_runner::TaskRunner& runner, std::string_view message) {
  runner.write_line(fmt::format("  {} {}\n", term::paint("warning:", term::bold_yellow()), message));
}

void print_eol_warnings(const task_runner::TaskRunner& runner, bool allow_eol,
                        const std::vector<engine::EolWarning>& warnings) {
  if (allow_eol) return;
  for (const auto& w : warnings) {
    print_warning(runner, fmt::format("node {} reached end-of-life on {}", w.major, lifecycle::format_date(w.since)));
  }
}

// This writes past the runner, so silence has to be asked for through the flag. The list of
// dropped parts is left out when it is empty.
void print_policy_unsatisfiable(bool quiet, const engine::PolicyResult& result) {
  if (quiet) return;
  fmt::print(stderr, "\n  {} --node-policy={} unsatisfiable\n", term::paint("error:", term::bold_red()),
             lifecycle::policy_text(result.policy));
  if (!result.dropped_disjuncts.empty()) {
    fmt::print(stderr, "  dropped: {}\n", fmt::join(result.dropped_disjuncts, ", "));
  }
}

void print_up_to_date() {
  fmt::print(stderr, "\n  All computed engines range constraints are up-to-date {}\n", term::paint(":)", term::green()));
}

std::string change_table(const std::vector<engine::Change>& changes) {
  // The cells are views into the changes, which therefore have to stay alive and unmodified until
  // the text is built.
  std::vector<std::array<std::string_view, 4>> rows;
  rows.reserve(changes.size());
  for (const auto& c : changes) rows.push_back({engine::engine_name(c.engine), c.from, "→", c.to});
  // Widths are terminal columns, not bytes: the arrow takes three bytes in UTF-8 but one column,
  // and padding by size() would shift everything after it.
  std::array<std::size_t, 4> widths{};
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], term::display_width(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += ' ';
      line += row[i];
      // The subtraction cannot wrap below zero, because the width is the maximum over this same
      // column. With "node" and "npm" the width is 4, so "npm" gets 4 - 3 + 1 = 2 spaces after it.
      line.append(widths[i] - term::display_width(row[i]) + 1, ' ');
    }
    // Each cell has a space on both sides, which puts two between columns. Trimming removes the
    // outer ones, so the four-space indent is exact and no line ends in blanks.
    out += fmt::format("    {}\n", trim_spaces(line));
  }
  return out;
}

void print_change_table(const std::vector<engine::Change>& changes) { std::fputs(change_table(changes).c_str(), stderr); }

// Builds a command line that repeats this run with -u added. Options are compared with a
// default-constructed Args, so a changed default is followed here without an edit. A new option
// that affects the computed ranges needs a line of its own, or the suggested command would give
// another result.
std::string upgrade_command(const Args& args) {
  const Args defaults;
  std::string command = "zul";
  // "=" joins each value to its option, so that a value beginning with "-"
  // cannot read as an option.
  auto add = [&](std::string_view option, std::string_view value) {
    command += fmt::format(" {}={}", option, shell_word(value));
  };
  if (args.verbose) command += " -v";
  if (args.debug) command += " -d";
  if (!args.engines.empty()) command += fmt::format(" -e {}", fmt::join(args.engines, ","));
  // Every option that changes the result, so that the command writes what
  // this run showed.
  if (args.precision != defaults.precision) add("--precision", semver::precision_name(args.precision));
  if (args.node_policy != defaults.node_policy) add("--node-policy", lifecycle::policy_text(args.node_policy));
  if (args.no_bump_npm) command += " --no-bump-npm";
  if (args.npm_precision != defaults.npm_precision) add("--npm-precision", semver::precision_name(args.npm_precision));
  if (args.node_data) add("--node-data", args.node_data->native());
  if (args.today) add("--today", *args.today);
  if (args.cache_dir) add("--cache-dir", args.cache_dir->native());
  command += " -u";
  return command;
}

// Returns the word unchanged if it holds only characters that a POSIX shell takes literally, and
// otherwise puts it in single quotes. An empty word becomes '' because it would vanish from the
// command line if left bare. Bytes outside ASCII are not in the list, so such names are quoted.
std::string shell_word(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@%+=:,./_-";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  std::string out = "'";
  for (const char c : word) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is added
    // and a new quote is opened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Quotes and escapes text for a message and cuts it after 100 characters, with an ellipsis outside
// the closing quote to mark the cut.
std::string quoted_text(std::string_view text) {
  constexpr std::size_t kMaxCharacters = 100;
  // The loop stops at the first byte of character 101, so the cut never splits a UTF-8 sequence.
  // Text of exactly 100 characters runs to the end and gets no ellipsis.
  std::size_t characters = 0, cut = 0;
  while (cut < text.size()) {
    // A character starts at every byte that does not continue one.
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && characters++ == kMaxCharacters) break;
    ++cut;
  }
  if (cut == text.size()) return json::debug_quote(text);
  return json::debug_quote(text.substr(0, cut)) + "…";
}

void print_compute_warnings(const task_runner::TaskRunner& runner, const engine::ComputeResult& result) {
  for (const auto& k : result.kept) {
    // The computed range is shown all the same: no change row will show it.
    const auto computed = result.computed.find(k.engine);
    // An engine without a computed entry has no constraint, which is shown as "*".
    print_warning(runner, fmt::format("engines.{} {} in package.json is not a range: kept as written (computed: {})",
                                      engine::engine_name(k.engine), quoted_text(k.text),
                                      computed == result.computed.end() ? "*" : computed->second));
  }
  for (const auto& c : result.conflicts) {
    print_warning(runner, fmt::format("package {}: {} {} shares no version with {} (the range so far), so it is "
                                      "left out",
                                      quoted_text(c.package), engine::engine_name(c.engine), quoted_text(c.range),
                                      c.with));
  }
}

void print_upgrade_suggestion(const Args& args) {
  fmt::print(stderr, "\n  Run {} to upgrade package.json.\n", term::paint(upgrade_command(args), term::bold_cyan()));
}

Member computed_json_entry(engine::Engine engine, const std::string& range) {
  return {std::string(engine::engine_name(engine)), text(range)};
}

Value changes_json(const std::vector<engine::Change>& changes) {
  Array out;
  out.reserve(changes.size());
  for (const auto& c : changes) {
    out.push_back(Value{Object{{"engine", text(engine::engine_name(c.engine))}, {"from", text(c.from)}, {"to", text(c.to)}}});
  }
  return Value{std::move(out)};
}

// The arrays are present even when empty, so a reader of the report can rely on every key.
Value lifecycle_json(const engine::PolicyResult& result) {
  Array warnings;
  for (const auto& w : result.warnings) {
    warnings.push_back(Value{Object{{"kind", text("eol")},
                                    {"engine", text("node")},
                                    {"major", Value{std::uint64_t{w.major}}},
                                    {"since", text(lifecycle::format_date(w.since))}}});
  }
  Array dropped;
  for (const auto& d : result.dropped_disjuncts) dropped.push_back(text(d));
  Array bumped;
  for (const auto& [from, to] : result.bumped_disjuncts) bumped.push_back(Value{Object{{"from", text(from)}, {"to", text(to)}}});
  return Value{Object{{"policy", text(lifecycle::policy_text(result.policy))},
                      {"data_fetched_at", text(format_rfc3339(result.data_fetched_at))},
                      {"warnings", Value{std::move(warnings)}},
                      {"dropped_disjuncts", Value{std::move(dropped)}},
                      {"bumped_disjuncts", Value{std::move(bumped)}},
                      {"unsatisfiable", Value{result.unsatisfiable}}}};
}

// A missing bump becomes null, so the key stays in the report.
Value npm_bump_json(const std::optional<engine::NpmBump>& bump) {
  if (!bump) return Value{nullptr};
  return Value{Object{{"target", text(bump->target.to_string())},
                      {"applied", Value{bump->applied}},
                      {"reason", text(bump->reason)}}};
}

std::string json_report(const engine::PolicyResult& result) {
  // Byte order of the engine names, whatever order the run computed them in.
  std::vector<std::pair<engine::Engine, const std::string*>> computed;
  // The pointers refer to the strings inside the result, which outlives this list; sorting moves
  // pointers and leaves the ranges where they are.
  for (const auto& [engine, range] : result.result.computed) computed.emplace_back(engine, &range);
  std::sort(computed.begin(), computed.end(),
            [](const auto& a, const auto& b) { return engine::engine_name(a.first) < engine::engine_name(b.first); });
  Object computed_object;
  for (const auto& [engine, range] : computed) computed_object.push_back(computed_json_entry(engine, *range));

  Value report{Object{{"computed", Value{std::move(computed_object)}},
                      {"changes", changes_json(result.result.changes)},
                      {"lifecycle", lifecycle_json(result)},
                      {"npm_bump", npm_bump_json(result.npm_bump)}}};
  return json::render_pretty(report, "  ", json::ExponentSign::Bare);
}

// Formats a UTC time with the shortest fraction of 0, 3, 6 or 9 digits that loses nothing. For
// 1500 microseconds the remainder is 1,500,000 ns, which is no whole number of milliseconds, so it
// prints as ".001500".
std::string format_rfc3339(lifecycle::DateTime at) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day non-negative for moments before 1970 as
  // well.
  const auto day = floor<days>(at);
  const year_month_day ymd(day);
  const hh_mm_ss<nanoseconds> time(at - day);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                time.hours().count(), time.minutes().count(), time.seconds().count());
  const auto nanos = time.subseconds().count();
  if (nanos % 1'000'000 == 0 && nanos != 0) out += fmt::format(".{:03}", nanos / 1'000'000);
  else if (nanos % 1'000 == 0 && nanos != 0) out += fmt::format(".{:06}", nanos / 1'000);
  else if (nanos != 0) out += fmt::format(".{:09}", nanos);
  return out + "Z";
}

}  // namespace zul::cli
