/*
 * Picks the source of the Node.js lifecycle data and judges its age. A file given with --node-data
 * is the only source, and failing to read or parse it is an error. Otherwise the loader works with
 * the cache folder, or the built-in data is used when no folder is known. check_data_age then
 * compares the fetch time with a limit from the environment, and its hint names the same folder
 * that loading uses.
 */
#include "zul/cli/release_data.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "zul/cli/report.h"
#include "zul/common/text_file.h"
#include "zul/lifecycle/load.h"
#include "zul/lifecycle/reader.h"
#include "zul/term/term.h"
#include "zul/text/utf8.h"

namespace zul::cli {

namespace {

constexpr std::int64_t kDefaultMaxAgeDays = 180;

// A set, non-empty, valid UTF-8 value of `name`.
std::optional<std::string_view> usable_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0' || !text::is_utf8(v)) return std::nullopt;
  return std::string_view(v);
}

std::string display_path(const std::filesystem::path& path) { return text::utf8_lossy(path.native()); }

}  // namespace

// The first match wins. The option is taken as given, while an unset, empty or non-UTF-8 variable
// passes the choice on to the next.
std::optional<std::filesystem::path> cache_folder(const Args& args) {
  if (args.cache_dir) return *args.cache_dir;
  if (auto xdg = usable_env("XDG_CACHE_HOME")) return std::filesystem::path(*xdg) / "mevo";
  if (auto home = usable_env("HOME")) return std::filesystem::path(*home) / ".cache/mevo";
  return std::nullopt;
}

std::expected<lifecycle::LifecycleData, RunError> load_lifecycle_data(const Args& args, lifecycle::Date today) {
  if (args.node_data) {
    auto text = common::read_text_file(*args.node_data);
    if (!text) return std::unexpected(os_error(fmt::format("failed to read {}", display_path(*args.node_data)), text.error()));
    auto data = lifecycle::parse_lifecycle_data(*text);
    if (!data) {
      return std::unexpected(with_cause(fmt::format("failed to parse {}", display_path(*args.node_data)), data.error()));
    }
    lifecycle::refresh_lifecycle_statuses(*data, today);
    return std::move(*data);
  }
  if (auto folder = cache_folder(args)) return lifecycle::load_lifecycle_data_with_cache(*folder, today);
  lifecycle::LifecycleData data = lifecycle::load_builtin_lifecycle_data();
  lifecycle::refresh_lifecycle_statuses(data, today);
  return data;
}

std::int64_t max_data_age_days() {
  const char* raw = std::getenv("MEVO_ZUL_MAX_DATA_AGE_DAYS");
  if (raw == nullptr || !text::is_utf8(raw)) return kDefaultMaxAgeDays;
  std::string_view text = raw;
  bool negative = false;
  // The sign is taken off because std::from_chars does not accept a leading plus: "+90" gives 90.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text[0] < '0' || text[0] > '9') return kDefaultMaxAgeDays;
  // Digits only; "-" is parsed with the digits so that the most negative value fits.
  std::string digits = negative ? fmt::format("-{}", text) : std::string(text);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Overflow, trailing characters as in "90d" and negative numbers give the default; 0 is a valid
  // limit.
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return kDefaultMaxAgeDays;
  return value;
}

std::string newer_data_hint(const Args& args) {
  constexpr std::string_view kGive = "give a newer node-versions.json with --node-data";
  // The cache folder counts only where --node-data does not replace it.
  if (auto folder = cache_folder(args); folder && !args.node_data) {
    return fmt::format("{} or put one in {}", kGive, display_path(*folder));
  }
  return std::string(kGive);
}

bool check_data_age(const task_runner::TaskRunner& runner, const Args& args, const lifecycle::LifecycleData& data,
                    lifecycle::Date today) {
  using namespace std::chrono;
  // The fetch time is cut to its day, so data fetched at 23:00 yesterday is one day old.
  const std::int64_t days =
      (sys_days(today) - floor<std::chrono::days>(data.fetched_at)).count();
  const std::int64_t max = max_data_age_days();
  if (args.update && days > max) {
    runner.write_line(fmt::format("\n  {} lifecycle data is {} days old (max {}); {}\n",
                                  term::paint("error:", term::bold_red()), days, max, newer_data_hint(args)));
    return true;
  }
  // With a limit of 180 the warning starts at 91 days. Past 180 an update is refused above with
  // true, while other runs still get only this warning.
  if (days > max / 2) {
    print_warning(runner, fmt::format("lifecycle data is {} days old; {}", days, newer_data_hint(args)));
  }
  return false;
}

}  // namespace zul::cli
