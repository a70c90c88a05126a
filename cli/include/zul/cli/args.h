#pragma once
// The zul command line: its definition, the parse with its five outcomes and
// the parsed options.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zul/lifecycle/policy.h"
#include "zul/semver/range.h"

namespace zul::cli {

inline constexpr std::string_view kCommandName = "zul";
inline constexpr std::string_view kVersion = "0.2.1";

// The parsed options, in the order of the help pages.
struct Args {
  bool quiet = false;
  bool verbose = false;
  bool debug = false;
  std::vector<std::string> engines;
  bool update = false;
  bool enable_engine_strict = false;
  bool json = false;
  bool sort = false;
  semver::Precision precision = semver::Precision::Patch;
  lifecycle::NodePolicy node_policy = lifecycle::NodePolicy::Supported;
  bool allow_eol = false;
  bool bump_npm = false;
  bool no_bump_npm = false;
  semver::Precision npm_precision = semver::Precision::Major;
  std::optional<std::filesystem::path> node_data;
  std::optional<std::string> today;
  bool refresh = false;
  std::optional<std::filesystem::path> cache_dir;
};

struct PossibleValue {
  std::string_view text;
  std::string_view help;  // empty: listed without help
};

enum class OptionKind {
  Flag,      // no value
  Value,     // one value, at most one occurrence
  List,      // any number of occurrences, each value split at commas
};

struct OptionSpec {
  std::string_view long_name;  // without the leading "--"
  char short_name = 0;         // 0: none
  OptionKind kind = OptionKind::Flag;
  std::string_view value_name;  // for Value and List
  std::string help;
  std::optional<std::string_view> default_value;
  std::span<const PossibleValue> possible_values;  // empty: any text
  bool non_empty = false;                          // an empty value is refused
  std::optional<std::string_view> overrides;       // long name of the option this one cancels
};

struct Command {
  std::string_view name;
  std::string_view version;
  std::string_view description;
  std::vector<OptionSpec> options;  // the options of Args, in order
};

// A fresh definition of the command.
Command build_command();

// The options as matched: per option of the command (same index), the
// values given, or the default when it was not given. A flag that was given
// holds one empty value.
struct Matches {
  std::vector<std::vector<std::string>> values;
};

struct ShortHelp {
  std::string text;
};
struct LongHelp {
  std::string text;
};
struct VersionLine {
  std::string text;
};
// Starts with "error:", shows the usage line and a hint to --help.
struct UsageError {
  std::string text;
};

using ParseOutcome = std::variant<ShortHelp, LongHelp, VersionLine, UsageError, Matches>;

// `argv` is laid out like a process argument vector: element 0 is the
// program path, never read as an option. Prints nothing.
ParseOutcome parse(const Command& command, std::span<const std::string> argv);

// Cannot fail on the matches of a successful parse.
Args args_from_matches(const Command& command, const Matches& matches);

}  // namespace zul::cli
