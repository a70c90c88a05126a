/*
 * Pins down where lifecycle data comes from and how old it may be, using real environment
 * variables, temporary files and captured stderr. The age tests set the limit through the
 * environment and check both the returned verdict and the exact text printed. The folder and
 * source tests cover which setting wins and what the messages then tell the user to do.
 * Environment variables are shared by the whole process, so each table row sets or clears the ones
 * it depends on before calling the code under test.
 */
#include "zul/cli/release_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "zul/test_support/temp_dir.h"

namespace zul::cli {
namespace {

using namespace std::chrono;
using ::testing::HasSubstr;

const std::string kTable = std::string(ZUL_TESTDATA_DIR) + "/node-versions.json";

// Unset and empty are different inputs here: nullopt removes the variable, while "" leaves it
// defined with no text. The last argument of setenv makes a later row replace the value of an
// earlier one.
void set_env(const char* name, std::optional<std::string> value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

TEST(ReleaseData, MaximumAgeFromTheEnvironment) {
  // Only a whole decimal number with an optional sign counts, and anything else falls back to 180.
  // A leading zero does not mean octal, so "030" is 30. Negative numbers fall back, but "-0" is
  // accepted as 0, and twenty nines overflow and give 180 too.
  const std::pair<std::optional<std::string>, std::int64_t> cases[] = {
      {std::nullopt, 180}, {"30", 30}, {"+30", 30}, {"030", 30}, {"0", 0}, {"-0", 0},
      {" 30", 180}, {"30d", 180}, {"", 180}, {"-5", 180}, {"-", 180}, {"+", 180},
      {"99999999999999999999", 180},
  };
  for (const auto& [value, expected] : cases) {
    set_env("MEVO_ZUL_MAX_DATA_AGE_DAYS", value);
    EXPECT_EQ(max_data_age_days(), expected) << value.value_or("(unset)");
  }
  ::unsetenv("MEVO_ZUL_MAX_DATA_AGE_DAYS");
}

TEST(ReleaseData, AgeCheck) {
  const lifecycle::Date today = 2025y / June / 1;
  struct Case {
    int days_old;
    std::optional<std::string> max;
    bool update, quiet, stale;
    std::string printed;
  };
  // Both texts say what gives newer data in this build.
  const std::string hint = "give a newer node-versions.json with --node-data or put one in cache/here\n";
  // Past 90 days there is a warning, and it never makes the data stale. Staleness needs an update
  // run and an age above the limit: 181 against 180 is an error, 0 against 0 is not. The silent
  // row still returns true, so the verdict does not depend on the text being shown.
  const Case cases[] = {
      {90, std::nullopt, true, false, false, ""},
      {91, std::nullopt, false, false, false, "  warning: lifecycle data is 91 days old; " + hint},
      {181, std::nullopt, false, false, false, "  warning: lifecycle data is 181 days old; " + hint},
      {181, std::nullopt, true, false, true, "\n  error: lifecycle data is 181 days old (max 180); " + hint},
      {181, std::nullopt, true, true, true, ""},
      {1, "0", true, false, true, "\n  error: lifecycle data is 1 days old (max 0); " + hint},
      {0, "0", true, false, false, ""},
      {-400, "0", true, false, false, ""},  // fetched after "today"
  };
  ::setenv("NO_COLOR", "1", 1);
  for (const auto& c : cases) {
    set_env("MEVO_ZUL_MAX_DATA_AGE_DAYS", c.max);
    lifecycle::LifecycleData data;
    // Any time of the day counts as that day.
    data.fetched_at = sys_days(today) - days(c.days_old) + hours(23);
    Args args;
    args.update = c.update;
    args.cache_dir = "cache/here";
    ::testing::internal::CaptureStderr();
    const task_runner::TaskRunner runner(c.quiet ? task_runner::OutputMode::Silent : task_runner::OutputMode::Plain);
    EXPECT_EQ(check_data_age(runner, args, data, today), c.stale) << c.days_old;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed) << c.days_old;
  }
  ::unsetenv("MEVO_ZUL_MAX_DATA_AGE_DAYS");
}

TEST(ReleaseData, CacheFolderPrecedence) {
  struct Case {
    std::optional<std::string> cache_dir, xdg, home;
    std::optional<std::string> expected;
  };
  // An explicit folder is used as given, then XDG_CACHE_HOME with "/mevo" added, then HOME with
  // "/.cache/mevo" added. An empty variable counts as unset. The byte FF cannot occur in UTF-8,
  // and that row yields no folder at all.
  const Case cases[] = {
      {"given", "/x", "/h", "given"},
      {std::nullopt, "/x", "/h", "/x/mevo"},
      {std::nullopt, "", "/h", "/h/.cache/mevo"},
      {std::nullopt, std::nullopt, "/h", "/h/.cache/mevo"},
      {std::nullopt, "", "", std::nullopt},
      {std::nullopt, "/bad\xFF", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Args args;
    if (c.cache_dir) args.cache_dir = *c.cache_dir;
    set_env("XDG_CACHE_HOME", c.xdg);
    set_env("HOME", c.home);
    auto folder = cache_folder(args);
    EXPECT_EQ(folder ? std::optional(folder->string()) : std::nullopt, c.expected);
    // The texts about old data name the folder only when there is one and
    // --node-data does not replace it.
    EXPECT_EQ(newer_data_hint(args), "give a newer node-versions.json with --node-data" +
                                         (c.expected ? " or put one in " + *c.expected : std::string()));
    args.node_data = "table.json";
    EXPECT_EQ(newer_data_hint(args), "give a newer node-versions.json with --node-data");
  }
}

TEST(ReleaseData, NodeDataReplacesEveryOtherSource) {
  const lifecycle::Date today = 2025y / June / 1;
  ::setenv("XDG_CACHE_HOME", "/nonexistent", 1);
  Args args;
  args.node_data = kTable;
  // This stays set for the cases below, so their errors also show that a --node-data file that
  // cannot be used is reported, with no fallback to the cache folder.
  args.cache_dir = ZUL_TESTDATA_DIR;
  auto data = load_lifecycle_data(args, today);
  ASSERT_TRUE(data.has_value()) << data.error().full_text();
  EXPECT_EQ(data->majors.size(), 5u);  // not merged with the built-in table
  // Statuses are those of the run's day, not the stored ones.
  EXPECT_EQ(data->majors.at(18).status, lifecycle::LifecycleStatus::EndOfLife);
  EXPECT_EQ(load_lifecycle_data(args, 2024y / June / 1)->majors.at(18).status, lifecycle::LifecycleStatus::Maintenance);

  args.node_data = std::string(ZUL_TESTDATA_DIR) + "/missing.json";
  EXPECT_EQ(load_lifecycle_data(args, today).error().full_text(),
            "failed to read " + args.node_data->string() + ": No such file or directory");

  // The folder has to outlive the load below, which reads the file written into it.
  const test_support::TempDir dir;
  args.node_data = dir.write("bad-node-versions.json",
                             R"({"schema_version": 2, "fetched_at": "2025-06-01T00:00:00Z", "majors": {}})");
  EXPECT_EQ(load_lifecycle_data(args, today).error().full_text(),
            "failed to parse " + args.node_data->string() + ": data file schema version 2 does not match supported 1");
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace zul::cli
