/*
 * Turns an argument vector into a help page, a version line, a usage error or the options of a
 * run. The table from build_command drives all of it: parse matches arguments against it,
 * help_page prints it, and args_from_matches looks values up in it by long name. Matches hold
 * their values by index into that table, so parse and args_from_matches must be given the same
 * Command. Arguments are read from left to right and the first help, version or error ends the
 * parse; defaults are filled in only after the last argument.
 */
#include "zul/cli/args.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zul/text/utf8.h"

namespace zul::cli {

namespace {

// OptionSpec keeps only a span of these values, so they need static storage. Each text must be one
// that semver::parse_precision accepts, because args_from_matches dereferences its result
// unchecked.
constexpr std::array kPrecisionValues = std::to_array<PossibleValue>({
    {"major", "Trim all trailing .0 (minimum 1 component)"},
    {"minor", "Trim trailing .0 patch only (minimum 2 components)"},
    {"patch", "Always show major.minor.patch"},
});

// The empty help texts make the long page print these as one bracketed list. Each text must be one
// that lifecycle::parse_node_policy accepts.
constexpr std::array kPolicyValues = std::to_array<PossibleValue>({
    {"any", ""}, {"stable", ""}, {"supported", ""}, {"lts", ""}, {"maintenance", ""},
});

constexpr std::array kEngineValues = std::to_array<PossibleValue>({{"node", ""}, {"npm", ""}, {"yarn", ""}});

// The parser's own options, after those of Args.
constexpr std::string_view kHelp = "help";
constexpr std::string_view kVersionOption = "version";

// Picks the program name shown in usage lines: the last component of argv[0], or kCommandName when
// there is none fit to show. "/usr/bin/zul/." loses its last two characters and gives "zul". The
// view points into argv, which must outlive it.
std::string_view display_name(std::span<const std::string> argv) {
  if (argv.empty()) return kCommandName;
  std::string_view path = argv[0];
  // Trailing separators and "." components do not name anything: "bin/" and
  // "bin/." end in bin.
  for (;;) {
    if (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    else if (path.ends_with("/.")) path.remove_suffix(2);
    else break;
  }
  auto slash = path.find_last_of('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A path of "/" leaves an empty component here, and ".." names no program; both fall back to
  // kCommandName.
  bool ordinary = !last.empty() && last != "." && last != ".." && last != "/";
  // A name that is not valid UTF-8 is not shown.
  return ordinary && text::is_utf8(last) ? last : kCommandName;
}

// Jaro similarity, the usual measure for "did you mean" suggestions.
double jaro(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // Equal characters count as a match only within this distance of each other. For two words of
  // five letters it is 5 / 2 - 1 = 1.
  std::size_t window = std::max(a.size(), b.size()) / 2;
  // The sizes are unsigned, so subtracting from a window of 0 would wrap to a huge value.
  window = window > 0 ? window - 1 : 0;
  std::vector<bool> a_hit(a.size()), b_hit(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Clamped for the same reason. When `a` is much longer than `b`, lo can pass hi and the inner
    // loop does not run.
    std::size_t lo = i > window ? i - window : 0;
    std::size_t hi = std::min(b.size(), i + window + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      // Each character of `b` can be matched once; the first free one in the window is taken.
      if (!b_hit[j] && a[i] == b[j]) {
        a_hit[i] = b_hit[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;
  std::size_t transpositions = 0;
  // Walks the matched characters of both words in step. Both have the same number of hits, so the
  // search for the next hit in `b` stays in bounds.
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!a_hit[i]) continue;
    while (!b_hit[j]) ++j;
    // Counts positions, not swaps: "jsno" against "json" differs at two positions, which the
    // formula below halves to one transposition.
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  double m = static_cast<double>(matches);
  // The mean of three ratios. "jsno" and "json" have 4 matches and 2 differing positions, so (4/4
  // + 4/4 + 3/4) / 3 is about 0.92.
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          (m - static_cast<double>(transpositions) / 2.0) / m) /
         3.0;
}

template <typename Names>
std::optional<std::string_view> most_similar(std::string_view given, const Names& names) {
  std::optional<std::string_view> best;
  // Also the threshold: a name has to score above 0.7 to be suggested. The strict comparison keeps
  // the earlier name on a tie.
  double best_score = 0.7;
  for (std::string_view name : names) {
    double score = jaro(given, name);
    if (score > best_score) {
      best_score = score;
      best = name;
    }
  }
  return best;
}

// Strips spaces and tabs only. Text made of nothing else gives an empty view, returned early
// because there is no last character to cut at.
std::string_view trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string possible_values_list(std::span<const PossibleValue> values) {
  std::string out;
  for (const auto& v : values) {
    if (!out.empty()) out += ", ";
    out += v.text;
  }
  return out;
}

// The form used in error texts: "--update" for a flag, "--precision <PRECISION>" for an option
// with a value.
std::string option_display(const OptionSpec& spec) {
  if (spec.kind == OptionKind::Flag) return fmt::format("--{}", spec.long_name);
  return fmt::format("--{} <{}>", spec.long_name, spec.value_name);
}

// Without a short name, six spaces take the place of "  -q, ", so the long names line up.
std::string names_column(std::string_view long_name, char short_name, std::string_view value_name) {
  std::string out = short_name ? fmt::format("  -{}, --{}", short_name, long_name) : fmt::format("      --{}", long_name);
  if (!value_name.empty()) out += fmt::format(" <{}>", value_name);
  return out;
}

// Both pages come from the same rows. The long page prints each help text as an indented block
// under its names, the short page prints one aligned line per option.
std::string help_page(const Command& command, std::string_view display, bool long_page) {
  struct Row {
    std::string names;
    std::string help;  // short page: one line; long page: a block
  };
  std::vector<Row> rows;
  for (const auto& spec : command.options) {
    Row row{names_column(spec.long_name, spec.short_name, spec.value_name), spec.help};
    // The first value decides for the whole list, so a list must give help to all of its values or
    // to none.
    bool described_values = long_page && !spec.possible_values.empty() && !spec.possible_values[0].help.empty();
    if (long_page) {
      if (spec.default_value) row.help += fmt::format("\n\n[default: {}]", *spec.default_value);
      if (described_values) {
        row.help += "\n\nPossible values:";
        for (const auto& v : spec.possible_values) row.help += fmt::format("\n- {}: {}", v.text, v.help);
      } else if (!spec.possible_values.empty()) {
        // After a default the list goes on the very next line; without one, a blank line separates
        // it from the help text.
        row.help += fmt::format("{}[possible values: {}]", spec.default_value ? "\n" : "\n\n",
                                possible_values_list(spec.possible_values));
      }
    } else {
      if (spec.default_value) row.help += fmt::format(" [default: {}]", *spec.default_value);
      if (!spec.possible_values.empty()) {
        row.help += fmt::format(" [possible values: {}]", possible_values_list(spec.possible_values));
      }
    }
    rows.push_back(std::move(row));
  }
  // These two are not in command.options; parse handles them by itself, so their rows are added by
  // hand.
  rows.push_back({names_column(kHelp, 'h', ""), long_page ? "Print help" : "Print help (see more with '--help')"});
  rows.push_back({names_column(kVersionOption, 'V', ""), "Print version"});

  std::string out = fmt::format("{}\n\nUsage: {} [OPTIONS]\n\nOptions:\n", command.description, display);
  if (long_page) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      out += rows[i].names + "\n";
      std::string_view help = rows[i].help;
      // The bound includes the size so that the text after the last line feed is printed too;
      // start then becomes size + 1 and ends the loop.
      for (std::size_t start = 0; start <= help.size();) {
        auto end = help.find('\n', start);
        if (end == std::string_view::npos) end = help.size();
        auto line = help.substr(start, end - start);
        // Blank lines are left without the indentation, so the page has no trailing spaces there.
        out += line.empty() ? "\n" : fmt::format("          {}\n", line);
        start = end + 1;
      }
      if (i + 1 < rows.size()) out += "\n";
    }
  } else {
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.names.size());
    for (const auto& row : rows) out += fmt::format("{:<{}}  {}\n", row.names, width, row.help);
  }
  return out;
}

// An unknown name gives the number of options, which is no valid index. Only the lookup of a typed
// name in parse tests for that; names used for `overrides` and in args_from_matches must be in the
// table.
std::size_t index_of(const Command& command, std::string_view long_name) {
  for (std::size_t i = 0; i < command.options.size(); ++i) {
    if (command.options[i].long_name == long_name) return i;
  }
  return command.options.size();
}

}  // namespace

Command build_command() {
  auto flag = [](std::string_view name, char short_name, std::string help) {
    return OptionSpec{.long_name = name, .short_name = short_name, .help = std::move(help)};
  };
  auto value = [](std::string_view name, std::string_view value_name, std::string help) {
    return OptionSpec{.long_name = name, .kind = OptionKind::Value, .value_name = value_name, .help = std::move(help)};
  };
  Command command{
      .name = kCommandName,
      .version = kVersion,
      .description = "Check & update Node.js engine constraints in package.json from the lockfile dependency tree",
  };
  // The order here is the order of the help pages and of Matches::values. Each use of o.back()
  // below amends the option pushed just before it, so it has to stay directly after that push.
  auto& o = command.options;
  o.push_back(flag("quiet", 'q', "Silent mode — no output"));
  o.push_back(flag("verbose", 'v', "Verbose output"));
  o.push_back(flag("debug", 'd', "Debug mode — detailed logging"));
  // Has no default value, so Args::engines is empty when the option is not given.
  o.push_back({.long_name = "engines",
               .short_name = 'e',
               .kind = OptionKind::List,
               .value_name = "ENGINES",
               .help = "Engine keys to check (e.g. node, npm, yarn). Defaults to all",
               .possible_values = kEngineValues});
  o.push_back(flag("update", 'u', "Update package.json (and lockfile) with computed ranges"));
  o.push_back(flag("enable-engine-strict", 0, "Create or update .npmrc with engine-strict=true"));
  o.push_back(flag("json", 0, "Output results as JSON"));
  o.push_back(flag("sort", 0,
                   "Sort package.json keys (sort-package-json conventions); writes the file even without "
                   "--update or pending changes"));
  o.push_back(value("precision", "PRECISION",
                    "Version precision in output: major (e.g. >=24), minor (e.g. >=24.0), or patch (e.g. "
                    ">=24.0.0). Trailing .0 components are trimmed accordingly. Non-zero components are never "
                    "dropped"));
  o.back().default_value = "patch";
  o.back().possible_values = kPrecisionValues;
  o.push_back(value("node-policy", "NODE_POLICY", "Node.js lifecycle policy gate for engines.node"));
  o.back().default_value = "supported";
  o.back().possible_values = kPolicyValues;
  o.push_back(flag("allow-eol", 0, "Suppress EOL warnings (does not widen the policy)"));
  o.push_back(flag("bump-npm", 0, "Bump engines.npm floor to match the lowest node major in range"));
  // The two flags cancel each other, so the later one counts: "--bump-npm --no-bump-npm" leaves
  // only no_bump_npm set.
  o.back().overrides = "no-bump-npm";
  o.push_back(flag("no-bump-npm", 0, "Disable the npm coupling pass"));
  o.back().overrides = "bump-npm";
  o.push_back(value("npm-precision", "NPM_PRECISION", "Precision applied to the npm bump floor"));
  o.back().default_value = "major";
  o.back().possible_values = kPrecisionValues;
  o.push_back(value("node-data", "NODE_DATA", "Override path to lifecycle data JSON (test/CI hook)"));
  // Makes "--node-data=" a missing value instead of an empty path.
  o.back().non_empty = true;
  o.push_back(value("today", "TODAY", "Override \"today\" as YYYY-MM-DD (test hook)"));
  o.push_back(flag("refresh", 0,
                   "Fetch fresh lifecycle data from upstream and update the user cache. Continues with the "
                   "rest of the run after writing the cache"));
  o.push_back(value("cache-dir", "CACHE_DIR", "Override the user cache directory (test hook). Defaults to the OS cache"));
  o.back().non_empty = true;
  return command;
}

ParseOutcome parse(const Command& command, std::span<const std::string> argv) {
  const std::string_view display = display_name(argv);
  const auto& options = command.options;
  // Empty optional: not given, or cancelled by an overriding option. Such entries get their
  // default at the end.
  std::vector<std::optional<std::vector<std::string>>> given(options.size());

  auto usage_error = [&](const std::string& description) -> ParseOutcome {
    return UsageError{fmt::format("error: {}\n\nUsage: {} [OPTIONS]\n\nFor more information, try '--help'.\n",
                                  description, display)};
  };
  auto unexpected = [&](std::string_view arg, std::optional<std::string_view> similar) {
    std::string description = fmt::format("unexpected argument '{}' found", arg);
    if (similar) description += fmt::format("\n\n  tip: a similar argument exists: '--{}'", *similar);
    return usage_error(description);
  };
  auto missing_value = [&](const OptionSpec& spec) {
    std::string description = fmt::format("a value is required for '{}' but none was supplied", option_display(spec));
    if (!spec.possible_values.empty()) {
      description += fmt::format("\n  [possible values: {}]", possible_values_list(spec.possible_values));
    }
    return usage_error(description);
  };

  auto invalid_value = [&](const OptionSpec& spec, std::string_view value) {
    std::string description = fmt::format("invalid value '{}' for '{}'\n  [possible values: {}]", value,
                                          option_display(spec), possible_values_list(spec.possible_values));
    std::vector<std::string_view> texts;
    for (const auto& v : spec.possible_values) texts.push_back(v.text);
    if (auto similar = most_similar(value, texts)) {
      description += fmt::format("\n\n  tip: a similar value exists: '{}'", *similar);
    }
    return usage_error(description);
  };
  // An option without listed values admits any text. Otherwise the match is exact, including case.
  auto is_possible = [](const OptionSpec& spec, std::string_view value) {
    return spec.possible_values.empty() ||
           std::any_of(spec.possible_values.begin(), spec.possible_values.end(),
                       [&](const PossibleValue& v) { return v.text == value; });
  };

  // Whether each option occurred, apart from what it holds: an overriding
  // flag clears the other one's value, not the fact that it was given.
  std::vector<bool> occurred(options.size(), false);

  // Records one occurrence; an error ends the parse.
  auto record = [&](std::size_t idx, std::optional<std::string_view> value) -> std::optional<ParseOutcome> {
    const OptionSpec& spec = options[idx];
    // Covers "--quiet=1" and "-q=1".
    if (spec.kind == OptionKind::Flag && value) {
      return usage_error(fmt::format("unexpected value '{}' for '{}' found; no more were expected", *value,
                                     option_display(spec)));
    }
    // Tests `occurred` and not `given`: in "--bump-npm --no-bump-npm --bump-npm" the first value
    // has been cleared, yet the third argument is still refused as a repeat.
    if (occurred[idx] && spec.kind != OptionKind::List) {
      return usage_error(fmt::format("the argument '{}' cannot be used multiple times", option_display(spec)));
    }
    occurred[idx] = true;
    if (spec.kind == OptionKind::Flag) {
      // One empty string marks the flag as set; args_from_matches only asks whether the list is
      // empty.
      given[idx].emplace(1);
    } else if (spec.non_empty && value->empty()) {
      return missing_value(spec);
    } else if (spec.kind == OptionKind::List) {
      // Each comma-separated name, without the spaces around it ("node, npm").
      auto& pieces = given[idx] ? *given[idx] : given[idx].emplace();
      // For "node, npm" the comma is at 4, giving "node"; start becomes 5 and " npm" is trimmed to
      // "npm". A trailing comma leaves an empty piece, which --engines refuses because it is not
      // among its values.
      for (std::size_t start = 0;;) {
        auto comma = value->find(',', start);
        std::string_view piece = value->substr(start, comma == std::string_view::npos ? comma : comma - start);
        piece = trim_blanks(piece);
        if (!is_possible(spec, piece)) return invalid_value(spec, piece);
        pieces.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    } else if (!is_possible(spec, *value)) {
      return invalid_value(spec, *value);
    } else {
      given[idx].emplace(1, std::string(*value));
    }
    // Reached only when this occurrence was accepted, so a refused value never cancels the other
    // option.
    if (spec.overrides) given[index_of(command, *spec.overrides)].reset();
    return std::nullopt;
  };

  // A separate value is the next argument, unless that one looks like an option.
  auto next_value = [&](std::size_t& i) -> std::optional<std::string_view> {
    // An empty argument and a lone "-" do count as values. Advancing `i` here keeps the main loop
    // from reading the value again as an argument.
    if (i + 1 < argv.size() && (argv[i + 1].empty() || argv[i + 1][0] != '-' || argv[i + 1] == "-")) {
      return argv[++i];
    }
    return std::nullopt;
  };

  bool options_ended = false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    std::string_view arg = argv[i];
    // The command takes no positional arguments, so plain words, "" and "-" are errors, and so is
    // whatever follows "--". A "--" at the end is accepted.
    if (options_ended || arg.size() < 2 || arg[0] != '-') return unexpected(arg, std::nullopt);
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.starts_with("--")) {
      std::string_view body = arg.substr(2);
      auto eq = body.find('=');
      // Without "=", eq is npos and the whole body is the name. "precision=minor" splits at 9 into
      // "precision" and "minor".
      std::string_view name = body.substr(0, eq);
      std::optional<std::string_view> inline_value;
      if (eq != std::string_view::npos) inline_value = body.substr(eq + 1);
      // Tested before the table lookup, which would not find either name.
      if (name == kHelp || name == kVersionOption) {
        if (inline_value) {
          return usage_error(
              fmt::format("unexpected value '{}' for '--{}' found; no more were expected", *inline_value, name));
        }
        if (name == kHelp) return LongHelp{help_page(command, display, true)};
        return VersionLine{fmt::format("{} {}\n", command.name, command.version)};
      }
      std::size_t idx = index_of(command, name);
      if (idx == options.size()) {
        // The suggestion covers the parser's own options too. "--jsno" gets the tip "--json".
        std::vector<std::string_view> names{kHelp, kVersionOption};
        for (const auto& spec : options) names.push_back(spec.long_name);
        // "--name=value" names the option alone; "--=value" has no name to show.
        std::string_view shown = eq == std::string_view::npos || name.empty() ? arg : arg.substr(0, eq + 2);
        return unexpected(shown, most_similar(name, names));
      }
      // A flag does not look at the next argument, so in "--quiet foo" the word foo is reported as
      // unexpected.
      if (options[idx].kind != OptionKind::Flag && !inline_value) {
        inline_value = next_value(i);
        if (!inline_value) return missing_value(options[idx]);
      }
      if (auto err = record(idx, inline_value)) return *err;
      continue;
    }
    // A group of short options; a valued one takes the rest of the group.
    for (std::size_t j = 1; j < arg.size(); ++j) {
      char c = arg[j];
      // Takes effect where it stands in the group: "-vh" prints the short help, but in "-eh" the h
      // is the value of -e and is refused.
      if (c == 'h') return ShortHelp{help_page(command, display, false)};
      if (c == 'V') return VersionLine{fmt::format("{} {}\n", command.name, command.version)};
      auto it = std::find_if(options.begin(), options.end(), [c](const OptionSpec& s) { return s.short_name == c; });
      if (it == options.end()) return unexpected(fmt::format("-{}", c), std::nullopt);
      std::size_t idx = static_cast<std::size_t>(it - options.begin());
      std::string_view rest = arg.substr(j + 1);
      if (it->kind == OptionKind::Flag) {
        // A flag with a value is refused by the first check in `record`, so the result always
        // holds an error and value() cannot throw.
        if (rest.starts_with('=')) return record(idx, rest.substr(1)).value();
        if (auto err = record(idx, std::nullopt)) return *err;
        continue;
      }
      std::optional<std::string_view> value;
      // The value may be attached in two ways, "-enode" or "-e=node"; with nothing left in the
      // group it is the next argument.
      if (rest.starts_with('=')) rest.remove_prefix(1);
      if (!rest.empty()) value = rest;
      else value = next_value(i);
      if (!value) return missing_value(*it);
      if (auto err = record(idx, value)) return *err;
      // The rest of the group was used up as the value, so none of it may be read as further short
      // options.
      break;
    }
  }

  Matches matches;
  matches.values.reserve(options.size());
  // Pushes exactly one entry per option, in table order, which is what lets index_of address the
  // result.
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (given[i]) matches.values.push_back(std::move(*given[i]));
    else if (options[i].default_value) matches.values.push_back({std::string(*options[i].default_value)});
    else matches.values.emplace_back();
  }
  return matches;
}

// Expects the matches of a successful parse of the same command: the lookups by index and the
// dereferences below are not checked.
Args args_from_matches(const Command& command, const Matches& matches) {
  auto values = [&](std::string_view name) -> const std::vector<std::string>& {
    return matches.values[index_of(command, name)];
  };
  auto flag = [&](std::string_view name) { return !values(name).empty(); };
  auto optional_text = [&](std::string_view name) -> std::optional<std::string> {
    const auto& v = values(name);
    if (v.empty()) return std::nullopt;
    // A Value option holds exactly one text, since parse refuses a second occurrence.
    return v.front();
  };
  // The parse admitted only possible values, and every option with possible
  // values has a default.
  auto precision = [&](std::string_view name) { return *semver::parse_precision(values(name).front()); };
  Args args;
  args.quiet = flag("quiet");
  args.verbose = flag("verbose");
  args.debug = flag("debug");
  // Taken over as given, in order and with repeats: "-e node,node" yields two entries.
  args.engines = values("engines");
  args.update = flag("update");
  args.enable_engine_strict = flag("enable-engine-strict");
  args.json = flag("json");
  args.sort = flag("sort");
  args.precision = precision("precision");
  // The default guarantees that front() exists, and kPolicyValues limits which texts can arrive
  // here.
  args.node_policy = *lifecycle::parse_node_policy(values("node-policy").front());
  args.allow_eol = flag("allow-eol");
  // At most one of bump_npm and no_bump_npm is true after a parse; both are false when neither was
  // given.
  args.bump_npm = flag("bump-npm");
  args.no_bump_npm = flag("no-bump-npm");
  args.npm_precision = precision("npm-precision");
  args.node_data = optional_text("node-data");
  args.today = optional_text("today");
  args.refresh = flag("refresh");
  args.cache_dir = optional_text("cache-dir");
  return args;
}

}  // namespace zul::cli
