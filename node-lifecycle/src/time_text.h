#pragma once
// Reading the RFC 3339 date-times of the release table.

#include <expected>
#include <string>
#include <string_view>

#include "zul/lifecycle/data.h"

namespace zul::lifecycle::detail {

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", also with "t", "z" or a
// space for the "T"; converted to UTC. Digits past the ninth fraction digit
// are dropped. Instants outside what a nanosecond clock holds (about the years
// 1678 to 2261) fail.
std::expected<DateTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace zul::lifecycle::detail
