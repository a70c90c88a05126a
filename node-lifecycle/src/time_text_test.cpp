/*
 * Checks both parsers through their results alone: accepted texts are compared with values built
 * from chrono literals, and refused texts need only fail, whatever the message.
 */
#include "time_text.h"

#include <gtest/gtest.h>

namespace zul::lifecycle {
namespace {

using detail::parse_rfc3339;

using namespace std::chrono;

// Parsing must use up the whole text, so a space before or after a good date fails too.
TEST(ParseDate, ReadsRealDaysOnly) {
  EXPECT_EQ(parse_date("2024-02-29"), Date{year{2024} / 2 / 29});
  for (std::string_view bad : {"2023-02-29", "2024-13-01", "2024-04-31", "2024-4-24", "2024-04-24 ", " 2024-04-24",
                               "2024/04/24", "", "2024-04"}) {
    EXPECT_FALSE(parse_date(bad).has_value()) << bad;
  }
}

TEST(ParseRfc3339, ConvertsToUtcAndKeepsNanoseconds) {
  // The instant that the cases below express in different spellings, offsets and fractions.
  const DateTime base = sys_days{year{2026} / 8 / 31} + 6h + 27min + 16s;
  struct Case {
    std::string_view text;
    DateTime want;
  };
  const Case cases[] = {
      {"2026-08-31T06:27:16.133268367Z", base + 133268367ns},
      {"2026-08-31T06:27:16Z", base},
      {"2026-08-31t06:27:16.5z", base + 500ms},
      {"2026-08-31 06:27:16.0000000019Z", base + 1ns},
      {"2026-08-31T08:57:16+02:30", base},
      {"2026-08-30T23:27:16-07:00", base},
      {"2026-08-31T06:26:60Z", base - 16s},
  };
  // The leap second case reads 06:26:60 as 06:27:00, which is 16 seconds before the base.
  for (const auto& c : cases) {
    auto got = parse_rfc3339(c.text);
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseRfc3339, RefusesMalformedAndUnrepresentableInstants) {
  // The last two are well formed and fail only because 64-bit nanoseconds cannot reach them.
  for (std::string_view bad : {"2026-08-31T06:27:16", "2026-08-31", "2026-08-31T06:27Z", "2026-08-31T24:00:00Z",
                               "2026-02-30T00:00:00Z", "2026-08-31T06:27:16.Z", "2026-08-31T06:27:16+0200",
                               "2026-08-31T06:27:16Z ", "2300-01-01T00:00:00Z", "1600-01-01T00:00:00Z"}) {
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace zul::lifecycle
