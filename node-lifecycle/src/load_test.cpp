/*
 * Checks the built-in table's own consistency, then how a cache file is laid over it. The built-in
 * tests walk the shared table and recompute its statuses for the day it was gathered. The overlay
 * tests put a node-versions.json into a temporary folder, load it for a fixed day, and compare the
 * result with builtin_for, which gives what the loader must return when the file is not used.
 */
#include "zul/lifecycle/load.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "zul/lifecycle/policy.h"
#include "zul/lifecycle/reader.h"
#include "zul/test_support/temp_dir.h"

namespace zul::lifecycle {
namespace {

using namespace std::chrono;

Date day_of(DateTime instant) { return Date{floor<days>(instant)}; }

// Whole seconds in UTC, as a cache file would write them.
std::string format_rfc3339_for_test(DateTime at) {
  const auto day = floor<days>(at);
  const year_month_day ymd(day);
  // The fraction is dropped, so a time formatted here equals the original only if that one falls
  // on a whole second.
  const hh_mm_ss<seconds> time(floor<seconds>(at - day));
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return out;
}

TEST(BuiltinTable, IsCompleteAndConsistent) {
  const LifecycleData& data = load_builtin_lifecycle_data();
  EXPECT_EQ(&data, &load_builtin_lifecycle_data());
  EXPECT_EQ(data.schema_version, 1u);
  ASSERT_FALSE(data.majors.empty());
  // Keys must run 4, 5, 6 and so on without a gap.
  std::uint32_t want_key = 4;
  for (const auto& [key, m] : data.majors) {
    SCOPED_TRACE(key);
    EXPECT_EQ(key, want_key++);
    EXPECT_EQ(m.major, key);
    ASSERT_FALSE(m.releases.empty());
    EXPECT_EQ(m.releases.front().version, m.lowest);
    EXPECT_EQ(m.releases.front().npm, m.npm_at_lowest);
    EXPECT_EQ(m.releases.back().version, m.highest);
    EXPECT_EQ(m.releases.back().npm, m.npm_at_highest);
    // The smallest npm is searched for over all releases, because npm versions need not rise along
    // with the release versions.
    semver::Version npm_min = m.releases.front().npm;
    for (std::size_t i = 0; i < m.releases.size(); ++i) {
      const ReleaseEntry& r = m.releases[i];
      EXPECT_EQ(r.version.major, key);
      if (r.npm < npm_min) npm_min = r.npm;
      if (i > 0) {
        EXPECT_LT(m.releases[i - 1].version, r.version);
        EXPECT_LE(sys_days{m.releases[i - 1].date}, sys_days{r.date});
      }
    }
    EXPECT_EQ(m.npm_min_in_major, npm_min);
    // Lifecycle order; the never-LTS lines have neither codename nor LTS day.
    ASSERT_TRUE(m.maintenance_start.has_value());
    // Even majors have both an LTS day and a codename, odd ones neither. This holds for the
    // built-in text; the reader does not demand it.
    EXPECT_EQ(m.lts_start.has_value(), m.lts_codename.has_value());
    EXPECT_EQ(m.lts_start.has_value(), key % 2 == 0);
    if (m.lts_start) {
      EXPECT_LE(sys_days{m.start}, sys_days{*m.lts_start});
      EXPECT_LE(sys_days{*m.lts_start}, sys_days{*m.maintenance_start});
    }
    EXPECT_LE(sys_days{m.start}, sys_days{*m.maintenance_start});
    EXPECT_LE(sys_days{*m.maintenance_start}, sys_days{m.end});
  }
  // A fact no refresh of the table changes.
  EXPECT_EQ(data.majors.at(22).releases.front(),
            (ReleaseEntry{semver::Version::parse("22.0.0").value(), semver::Version::parse("10.5.1").value(),
                          year{2024} / 4 / 24}));
}

TEST(BuiltinTable, StoresTheStatusesOfTheDayItWasGathered) {
  const LifecycleData& data = load_builtin_lifecycle_data();
  LifecycleData copy = data;
  // Recomputing for the UTC day of fetched_at must change nothing; a text edited without matching
  // statuses fails here. The copy is needed because the table is shared and const.
  refresh_lifecycle_statuses(copy, day_of(data.fetched_at));
  EXPECT_EQ(copy, data);
}

// A fresh, empty folder per test.
class CacheOverlay : public ::testing::Test {
 protected:
  // The name must be the one the loader looks for; under another name the tests that expect the
  // file to be ignored would pass without reading it.
  void write_cache(std::string_view text) { dir_.write("node-versions.json", text); }

  // The built-in table as the overlay hands it out when no cache applies.
  static LifecycleData builtin_for(Date today) {
    LifecycleData data = load_builtin_lifecycle_data();
    refresh_lifecycle_statuses(data, today);
    return data;
  }

  const test_support::TempDir dir_;
  // One day after kMajor22's end and eleven after kMajor27's start, so the refreshed statuses are
  // end-of-life and current.
  const Date today_ = year{2026} / 12 / 1;
};

TEST_F(CacheOverlay, WithoutAUsableCacheFileTheBuiltinTableHoldsWithTodaysStatuses) {
  const LifecycleData want = builtin_for(today_);
  EXPECT_EQ(load_lifecycle_data_with_cache(dir_ / "missing", today_), want);
  EXPECT_EQ(load_lifecycle_data_with_cache(dir_.path(), today_), want);

  // The third text reads in full and is refused for its schema version; the fourth holds a byte
  // 0xFF, which UTF-8 never contains; the last two have a lone low surrogate and a unicode escape
  // with a letter that is no hex digit.
  const std::string_view bad_files[] = {
      "",
      "{not json",
      R"({"schema_version": 2, "fetched_at": "2030-01-01T00:00:00Z", "majors": {}})",
      "{\"schema_version\": 1, \"fetched_at\": \"2030-01-01T00:00:00Z\", \"majors\": {}, \"x\": \"\xff\"}",
      R"({"\udc00": 1})",
      R"({"schema_version": 1, "\u12g4": 1})",
  };
  for (auto text : bad_files) {
    write_cache(text);
    EXPECT_EQ(load_lifecycle_data_with_cache(dir_.path(), today_), want) << text;
  }
  // The file must go first, as a folder cannot be created where it stands. Reading the folder then
  // fails just as a missing file does.
  std::filesystem::remove(dir_ / "node-versions.json");
  std::filesystem::create_directory(dir_ / "node-versions.json");
  EXPECT_EQ(load_lifecycle_data_with_cache(dir_.path(), today_), want);
}

constexpr std::string_view kMajor22 = R"({
  "major": 22, "status": "pending", "lts_codename": "Jod",
  "start": "2024-04-24", "lts_start": "2024-10-29", "maintenance_start": "2025-10-21", "end": "2026-11-30",
  "lowest": "22.0.0", "highest": "22.0.0", "npm_at_lowest": "10.5.1", "npm_at_highest": "10.5.1",
  "npm_min_in_major": "10.5.1",
  "releases": [{"version": "22.0.0", "npm": "10.5.1", "date": "2024-04-24"}]})";

constexpr std::string_view kMajor27 = R"({
  "major": 27, "status": "pending", "lts_codename": "",
  "start": "2026-11-20", "lts_start": "2027-10-20", "maintenance_start": "2028-10-20", "end": "2030-04-30",
  "lowest": "27.0.0", "highest": "27.0.0", "npm_at_lowest": "11.22.0", "npm_at_highest": "11.22.0",
  "npm_min_in_major": "11.22.0",
  "releases": [{"version": "27.0.0", "npm": "11.22.0", "date": "2026-11-20"}]})";

TEST_F(CacheOverlay, AnOlderCacheFileIsIgnored) {
  const LifecycleData want = builtin_for(today_);
  const std::string majors = R"(", "majors": {"22": )" + std::string(kMajor22) + "}}";
  // One second before the built-in table's time, and a day before it.
  for (const std::string at : {format_rfc3339_for_test(want.fetched_at - 1s), std::string("2020-01-01T00:00:00Z")}) {
    write_cache(R"({"schema_version": 1, "fetched_at": ")" + at + majors);
    EXPECT_EQ(load_lifecycle_data_with_cache(dir_.path(), today_), want) << at;
  }
}

TEST_F(CacheOverlay, ACacheFileAsNewAsTheBuiltinTableReplacesTheMajorsItHolds) {
  const LifecycleData builtin = builtin_for(today_);
  // An equal time passes the loader's `>=`, so the file counts. This relies on the built-in time
  // having no fraction of a second, since the formatter drops it.
  write_cache(R"({"schema_version": 1, "fetched_at": ")" + format_rfc3339_for_test(builtin.fetched_at) +
              R"(", "majors": {"22": )" + std::string(kMajor22) + "}}");
  const LifecycleData got = load_lifecycle_data_with_cache(dir_.path(), today_);
  EXPECT_EQ(got.fetched_at, builtin.fetched_at);
  const MajorInfo& m22 = got.majors.at(22);
  EXPECT_EQ(m22.end, year{2026} / 11 / 30);
  // One release: the cached list replaces the built-in one and is not merged into it.
  EXPECT_EQ(m22.releases.size(), 1u);
  EXPECT_EQ(m22.status, LifecycleStatus::EndOfLife);  // recomputed, not as stored
  // With 22 taken out of both tables the rest must be equal, which shows that the other majors
  // were left alone.
  LifecycleData want = builtin;
  want.majors.erase(22);
  LifecycleData rest = got;
  rest.majors.erase(22);
  EXPECT_EQ(rest, want);
}

TEST_F(CacheOverlay, ANewerCacheFileGivesItsFetchedAtAndAddsMajors) {
  write_cache(R"({"schema_version": 1, "fetched_at": "2099-01-01T00:00:00.000000001+01:00", "majors": {"27": )" +
              std::string(kMajor27) + "}}");
  const LifecycleData got = load_lifecycle_data_with_cache(dir_.path(), today_);
  // Midnight at +01:00 is 23:00 UTC on the day before, and the single nanosecond is kept.
  EXPECT_EQ(got.fetched_at, sys_days{year{2098} / 12 / 31} + 23h + 1ns);
  EXPECT_EQ(got.majors.size(), load_builtin_lifecycle_data().majors.size() + 1);
  EXPECT_EQ(got.majors.at(27).status, LifecycleStatus::Current);
  const auto allowed = majors_allowed_by_policy(got.majors, NodePolicy::Supported);
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(allowed.back(), 27u);
}

}  // namespace
}  // namespace zul::lifecycle
