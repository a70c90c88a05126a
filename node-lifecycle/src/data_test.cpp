/*
 * Pins down how a line's dates and a given day turn into a status, and which majors a policy then
 * lets through. The status tests build a MajorInfo by hand and send it through
 * refresh_lifecycle_statuses by way of status_of. The policy tests skip that step and set the
 * statuses directly, since majors_allowed_by_policy reads the stored status and does not look at
 * dates.
 */
#include <gtest/gtest.h>

#include "zul/lifecycle/data.h"
#include "zul/lifecycle/policy.h"

namespace zul::lifecycle {
namespace {

using namespace std::chrono;

Date day(int y, unsigned m, unsigned d) { return year{y} / month{m} / d; }

// A line released 2024-04-24, LTS 2024-10-29, maintenance 2025-10-21, end 2027-04-30.
MajorInfo lts_line() {
  MajorInfo info;
  info.start = day(2024, 4, 24);
  info.lts_start = day(2024, 10, 29);
  info.maintenance_start = day(2025, 10, 21);
  info.end = day(2027, 4, 30);
  return info;
}

// Takes the line by value, so a caller can ask about the same one for several days. The key 22 is
// arbitrary: the refresh looks at the dates alone.
LifecycleStatus status_of(MajorInfo info, Date today) {
  LifecycleData data;
  data.majors.emplace(22, std::move(info));
  refresh_lifecycle_statuses(data, today);
  return data.majors.at(22).status;
}

TEST(RefreshStatuses, EachBoundaryDayAlreadyHasTheNewStatus) {
  struct Case {
    Date today;
    LifecycleStatus want;
  };
  // Days come in pairs, the eve of a change and the day itself. On 2027-04-30 the maintenance date
  // has passed too, but the end is tested first, so end-of-life wins.
  const Case cases[] = {
      {day(2024, 4, 23), LifecycleStatus::Pending},
      {day(2024, 4, 24), LifecycleStatus::Current},
      {day(2024, 10, 28), LifecycleStatus::Current},
      {day(2024, 10, 29), LifecycleStatus::Active},
      {day(2025, 10, 20), LifecycleStatus::Active},
      {day(2025, 10, 21), LifecycleStatus::Maintenance},
      {day(2027, 4, 29), LifecycleStatus::Maintenance},
      {day(2027, 4, 30), LifecycleStatus::EndOfLife},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_of(lts_line(), c.today), c.want) << format_date(c.today);
  }
}

TEST(RefreshStatuses, LineWithoutLtsOrMaintenanceIsCurrentUntilItsEnd) {
  MajorInfo info = lts_line();
  info.lts_start.reset();
  info.maintenance_start.reset();
  EXPECT_EQ(status_of(info, day(2026, 1, 1)), LifecycleStatus::Current);
  EXPECT_EQ(status_of(info, day(2027, 4, 29)), LifecycleStatus::Current);
  EXPECT_EQ(status_of(info, day(2027, 4, 30)), LifecycleStatus::EndOfLife);
}

TEST(RefreshStatuses, LineEndingBeforeItStartsIsPendingThenEndOfLife) {
  MajorInfo info;
  info.start = day(2026, 6, 1);
  info.end = day(2026, 1, 1);
  // On 2026-03-01 the line is both past its end and before its start; the start is tested first.
  // From 2026-06-01 only the end applies, so the line is never Current.
  EXPECT_EQ(status_of(info, day(2026, 3, 1)), LifecycleStatus::Pending);
  EXPECT_EQ(status_of(info, day(2026, 6, 1)), LifecycleStatus::EndOfLife);
}

TEST(Texts, StatusAndPolicyTextsRoundTrip) {
  EXPECT_EQ(status_text(LifecycleStatus::EndOfLife), "end-of-life");
  EXPECT_EQ(status_text(LifecycleStatus::Pending), "pending");
  for (auto policy : {NodePolicy::Any, NodePolicy::Stable, NodePolicy::Supported, NodePolicy::Lts,
                      NodePolicy::Maintenance}) {
    EXPECT_EQ(parse_node_policy(policy_text(policy)), policy);
  }
  // The round trip alone would still pass if two texts changed places in the table; a fixed pair
  // ties a text to its value.
  EXPECT_EQ(policy_text(NodePolicy::Supported), "supported");
  EXPECT_EQ(parse_node_policy("Supported"), std::nullopt);
}

std::map<std::uint32_t, MajorInfo> one_major_per_status() {
  std::map<std::uint32_t, MajorInfo> majors;
  const LifecycleStatus statuses[] = {LifecycleStatus::Pending, LifecycleStatus::Current, LifecycleStatus::Active,
                                      LifecycleStatus::Maintenance, LifecycleStatus::EndOfLife};
  // Keys 30, 29, ... and a `major` field that disagrees: only keys count.
  std::uint32_t key = 30;
  for (auto status : statuses) {
    MajorInfo info;
    info.major = 99;
    info.status = status;
    majors.emplace(key--, info);
  }
  return majors;
}

TEST(MajorsAllowedByPolicy, EachPolicyAdmitsItsRowOfStatusesByKeyAscending) {
  // Keys: 30 pending, 29 current, 28 active, 27 maintenance, 26 end-of-life.
  const auto majors = one_major_per_status();
  using V = std::vector<std::uint32_t>;
  // The parentheses keep the commas of the braced list from splitting it into more macro
  // arguments.
  EXPECT_EQ(majors_allowed_by_policy(majors, NodePolicy::Any), (V{26, 27, 28, 29, 30}));
  EXPECT_EQ(majors_allowed_by_policy(majors, NodePolicy::Stable), (V{26, 27, 28, 29}));
  EXPECT_EQ(majors_allowed_by_policy(majors, NodePolicy::Supported), (V{27, 28, 29}));
  EXPECT_EQ(majors_allowed_by_policy(majors, NodePolicy::Lts), (V{27, 28}));
  EXPECT_EQ(majors_allowed_by_policy(majors, NodePolicy::Maintenance), (V{27}));
}

TEST(MajorsAllowedByPolicy, SupportedCanBeEmpty) {
  auto majors = one_major_per_status();
  // Leaves 30 pending and 26 end-of-life, the two statuses Supported refuses; the result is an
  // empty list, not an error.
  std::erase_if(majors, [](const auto& kv) {
    return kv.second.status != LifecycleStatus::Pending && kv.second.status != LifecycleStatus::EndOfLife;
  });
  EXPECT_TRUE(majors_allowed_by_policy(majors, NodePolicy::Supported).empty());
  EXPECT_EQ(majors_allowed_by_policy(majors, NodePolicy::Any).size(), 2u);
}

}  // namespace
}  // namespace zul::lifecycle
