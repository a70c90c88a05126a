#include "zul/lifecycle/data.h"

#include <cstdio>

namespace zul::lifecycle {

namespace {

// The first rule that applies wins, so the dates need not be in lifecycle
// order: a line that ends before it starts is pending, then end-of-life.
LifecycleStatus status_on(const MajorInfo& info, std::chrono::sys_days today) {
  if (today < std::chrono::sys_days{info.start}) return LifecycleStatus::Pending;
  if (today >= std::chrono::sys_days{info.end}) return LifecycleStatus::EndOfLife;
  if (info.maintenance_start && today >= std::chrono::sys_days{*info.maintenance_start}) {
    return LifecycleStatus::Maintenance;
  }
  if (info.lts_start && today >= std::chrono::sys_days{*info.lts_start}) return LifecycleStatus::Active;
  return LifecycleStatus::Current;
}

}  // namespace

std::string_view status_text(LifecycleStatus status) { return kLifecycleStatusTexts[static_cast<std::size_t>(status)]; }

std::string format_date(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

void refresh_lifecycle_statuses(LifecycleData& data, Date today) {
  const std::chrono::sys_days day{today};
  for (auto& [key, info] : data.majors) info.status = status_on(info, day);
}

}  // namespace zul::lifecycle
