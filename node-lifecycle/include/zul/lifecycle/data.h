#pragma once
// The Node.js release table: every major line's lifecycle dates and status,
// its releases with the npm version each shipped, and summary versions. Plain
// copyable values; every user works on its own copy.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zul/semver/version.h"

namespace zul::lifecycle {

// A day of the proleptic Gregorian calendar.
using Date = std::chrono::year_month_day;
// An instant in UTC with nanosecond precision.
using DateTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// The order matters: policies admit contiguous runs of it.
enum class LifecycleStatus : std::uint8_t { Pending, Current, Active, Maintenance, EndOfLife };

// The JSON texts of the statuses, in their order.
inline constexpr std::array<std::string_view, 5> kLifecycleStatusTexts{"pending", "current", "active",
                                                                      "maintenance", "end-of-life"};
std::string_view status_text(LifecycleStatus status);

struct ReleaseEntry {
  semver::Version version;
  semver::Version npm;  // the npm shipped with it; may carry a pre-release
  Date date;
  friend bool operator==(const ReleaseEntry&, const ReleaseEntry&) = default;
};

struct MajorInfo {
  std::uint32_t major = 0;  // informational: users go by the map key
  LifecycleStatus status = LifecycleStatus::Pending;
  std::optional<std::string> lts_codename;  // empty text: LTS not begun yet
  Date start;
  std::optional<Date> lts_start;
  std::optional<Date> maintenance_start;
  Date end;
  semver::Version lowest;
  semver::Version highest;
  semver::Version npm_at_lowest;
  semver::Version npm_at_highest;
  semver::Version npm_min_in_major;
  std::vector<ReleaseEntry> releases;
  friend bool operator==(const MajorInfo&, const MajorInfo&) = default;
};

inline constexpr std::uint32_t kSupportedSchemaVersion = 1;

struct LifecycleData {
  std::uint32_t schema_version = kSupportedSchemaVersion;
  DateTime fetched_at{};
  std::map<std::uint32_t, MajorInfo> majors;  // ascending by major number
  friend bool operator==(const LifecycleData&, const LifecycleData&) = default;
};

// "YYYY-MM-DD" and back; an impossible day does not read. The error texts
// are the date reader's ("input is out of range", "premature end of
// input", ...).
std::string format_date(Date date);
std::expected<Date, std::string> parse_date(std::string_view text);

// Recomputes every major's status for `today`, in place.
void refresh_lifecycle_statuses(LifecycleData& data, Date today);

}  // namespace zul::lifecycle
