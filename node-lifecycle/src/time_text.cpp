/*
 * Turns fixed-layout date and date-time text into calendar and UTC values, refusing anything that
 * deviates from the layout. The helpers share one cursor, `pos`: each reads from it, moves it past
 * what it accepted, and the outermost function checks that it ended at the end of the text. Errors
 * travel inward to outward as views of constant messages and become owned strings only in the two
 * public parsers.
 */
#include "time_text.h"

#include <cstdint>
#include <limits>

namespace zul::lifecycle {

namespace {

using namespace std::chrono;

constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTrailing = "trailing input";
constexpr std::string_view kOutOfRange = "input is out of range";

// Reads exactly `width` decimal digits at `pos`.
std::expected<int, std::string_view> digits(std::string_view text, std::size_t& pos, std::size_t width) {
  // Callers ask for 2 or 4 digits, so the int cannot overflow; a width of ten or more could.
  int value = 0;
  for (std::size_t i = 0; i < width; ++i, ++pos) {
    if (pos >= text.size()) return std::unexpected(kTooShort);
    const char c = text[pos];
    if (c < '0' || c > '9') return std::unexpected(kInvalid);
    value = value * 10 + (c - '0');
  }
  return value;
}

std::expected<void, std::string_view> literal(std::string_view text, std::size_t& pos, char want) {
  if (pos >= text.size()) return std::unexpected(kTooShort);
  if (text[pos] != want) return std::unexpected(kInvalid);
  ++pos;
  return {};
}

// Leaves `pos` just after the day and does not look further, so that parse_date can demand the end
// there and date_time can go on with the time.
std::expected<Date, std::string_view> date_at(std::string_view text, std::size_t& pos) {
  auto y = digits(text, pos, 4);
  if (!y) return std::unexpected(y.error());
  if (auto sep = literal(text, pos, '-'); !sep) return std::unexpected(sep.error());
  auto m = digits(text, pos, 2);
  if (!m) return std::unexpected(m.error());
  if (auto sep = literal(text, pos, '-'); !sep) return std::unexpected(sep.error());
  auto d = digits(text, pos, 2);
  if (!d) return std::unexpected(d.error());
  if (*m < 1 || *m > 12 || *d < 1 || *d > 31) return std::unexpected(kOutOfRange);
  const Date date = year{*y} / month{static_cast<unsigned>(*m)} / day{static_cast<unsigned>(*d)};
  // Catches days the month lacks: 2023-02-29 passes the coarse check above and fails here.
  if (!date.ok()) return std::unexpected(kOutOfRange);
  return date;
}

std::expected<DateTime, std::string_view> date_time(std::string_view text) {
  std::size_t pos = 0;
  auto date = date_at(text, pos);
  if (!date) return std::unexpected(date.error());
  if (pos >= text.size()) return std::unexpected(kTooShort);
  if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::unexpected(kInvalid);
  ++pos;
  int hms[3];
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (auto sep = literal(text, pos, ':'); !sep) return std::unexpected(sep.error());
    }
    auto v = digits(text, pos, 2);
    if (!v) return std::unexpected(v.error());
    hms[i] = *v;
  }
  // 60 is a leap second; it counts as the first second of the next minute.
  if (hms[0] > 23 || hms[1] > 59 || hms[2] > 60) return std::unexpected(kOutOfRange);
  std::int64_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t count = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++count) {
      // Digits past the ninth still move the cursor but no longer count, so a long fraction is
      // cut, not rounded.
      if (count < 9) nanos = nanos * 10 + (text[pos] - '0');
    }
    // A dot needs a digit after it: "16.Z" is invalid, while "16." ends too early.
    if (count == 0) return std::unexpected(pos < text.size() ? kInvalid : kTooShort);
    // Scales a short fraction to nanoseconds: ".5" gives 5 with count 1, and eight more zeros make
    // 500000000.
    for (; count < 9; ++count) nanos *= 10;
  }
  if (pos >= text.size()) return std::unexpected(kTooShort);
  int offset_minutes = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    auto oh = digits(text, pos, 2);
    if (!oh) return std::unexpected(oh.error());
    if (auto sep = literal(text, pos, ':'); !sep) return std::unexpected(sep.error());
    auto om = digits(text, pos, 2);
    if (!om) return std::unexpected(om.error());
    if (*oh > 23 || *om > 59) return std::unexpected(kOutOfRange);
    // The sign covers hours and minutes alike. The offset is subtracted below: 08:57:16+02:30 is
    // 150 minutes ahead, hence 06:27:16 UTC.
    offset_minutes = sign * (*oh * 60 + *om);
  } else {
    return std::unexpected(kInvalid);
  }
  if (pos != text.size()) return std::unexpected(kTrailing);

  // Whole seconds in 64 bits first, so the range check cannot overflow.
  const std::int64_t secs = std::int64_t{sys_days{*date}.time_since_epoch().count()} * 86400 +
                            hms[0] * 3600 + hms[1] * 60 + hms[2] - std::int64_t{offset_minutes} * 60;
  // One second less than the largest whole number of seconds (9223372035), which leaves room to
  // add up to 999999999 nanoseconds after the multiplication.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  if (secs > kMax || secs < -kMax) return std::unexpected(kOutOfRange);
  return DateTime{nanoseconds{secs * 1'000'000'000 + nanos}};
}

}  // namespace

std::expected<Date, std::string> parse_date(std::string_view text) {
  std::size_t pos = 0;
  auto date = date_at(text, pos);
  if (!date) return std::unexpected(std::string(date.error()));
  if (pos != text.size()) return std::unexpected(std::string(kTrailing));
  return *date;
}

namespace detail {

std::expected<DateTime, std::string> parse_rfc3339(std::string_view text) {
  auto instant = date_time(text);
  if (!instant) return std::unexpected(std::string(instant.error()));
  return *instant;
}

}  // namespace detail
}  // namespace zul::lifecycle
