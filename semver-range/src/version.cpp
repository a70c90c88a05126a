/*
 * Turns text into a Version, prints it back and orders versions. Version::parse() reads from left
 * to right with one shared position: three numbers with dots between them, then an optional
 * pre-release and optional build metadata; the first problem found becomes the error text.
 * Identifiers keep their text beside a numeric flag, so printing gives back what was read and
 * numbers of any length can be compared. Both orders share precedence(), and operator<=> adds the
 * build as a tie-breaker.
 */
#include "zul/semver/version.h"

#include <charconv>

#include "quote.h"
#include "version_parts.h"

namespace zul::semver {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Reads one numeric component at text[pos...]; advances pos.
std::expected<std::uint64_t, std::string> read_component(std::string_view text, std::size_t& pos,
                                                         const char* what) {
  const std::size_t start = pos;
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  if (pos == start) {
    if (start == text.size())
      return std::unexpected(std::string("unexpected end of input while parsing ") + what +
                             " version number");
    return std::unexpected("unexpected character '" + quoted_char_at(text, start) +
                           "' while parsing " + what + " version number");
  }
  // A lone 0 is a number; 00 and 007 are refused before their value is read.
  if (text[start] == '0' && pos - start > 1)
    return std::unexpected(std::string("invalid leading zero in ") + what + " version number");
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data() + start, text.data() + pos, value);
  // The slice is one or more digits, so overflow is the only error left: 18446744073709551615
  // passes, one more does not.
  if (ec != std::errc{})
    return std::unexpected(std::string("value of ") + what +
                           " version number exceeds the 64-bit maximum");
  return value;
}

// Checks one dot-separated identifier list (pre-release or build metadata).
std::expected<void, std::string> check_identifiers(std::string_view text, const char* what,
                                                   bool numeric_without_leading_zero) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    // Catches an empty list, a leading dot, two dots in a row and a trailing dot: after "a." start
    // equals the size, so end does too.
    if (end == start)
      return std::unexpected(std::string("empty identifier segment in ") + what);
    bool numeric = true;
    for (std::size_t i = start; i < end; ++i) {
      if (!is_ident_char(text[i]))
        return std::unexpected("unexpected character '" + quoted_char_at(text, i) + "' in " + what);
      numeric = numeric && is_digit(text[i]);
    }
    // The check above guarantees start < end, so text[start] exists. Only all-digit identifiers
    // are held to this: 01 fails, while 0 and 01a pass.
    if (numeric_without_leading_zero && numeric && text[start] == '0' && end - start > 1)
      return std::unexpected(std::string("invalid leading zero in ") + what + " identifier");
    if (end == text.size()) return {};
    start = end + 1;
  }
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// Numbers of any length: by length once leading zeros are gone, then by digits.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  const auto strip = [](std::string_view s) {
    const std::size_t i = s.find_first_not_of('0');
    return i == std::string_view::npos ? std::string_view{} : s.substr(i);
  };
  const std::string_view sa = strip(a), sb = strip(b);
  // Without leading zeros more digits mean a larger number, so 9 against 10 is settled by 1 < 2
  // and nothing is converted that could overflow.
  if (auto c = sa.size() <=> sb.size(); c != 0) return c;
  if (auto c = sa.compare(sb) <=> 0; c != 0) return c;
  return a.size() <=> b.size();  // only build metadata keeps leading zeros
}

// When a list is empty the sizes are compared in reverse, b against a: rc.1 against a release
// gives 0 <=> 2, which is less. Otherwise the first differing identifier decides, and numeric ones
// rank below the others.
std::strong_ordering compare_pre(const std::vector<PreId>& a, const std::vector<PreId>& b) {
  // A release ranks above its own pre-releases.
  if (a.empty() || b.empty()) return b.size() <=> a.size();
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const PreId& x = a[i];
    const PreId& y = b[i];
    std::strong_ordering c = std::strong_ordering::equal;
    if (x.numeric && y.numeric)
      c = compare_numeric(x.text, y.text);
    else if (x.numeric != y.numeric)
      c = x.numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    else
      c = x.text.compare(y.text) <=> 0;
    if (c != 0) return c;
  }
  // The shared identifiers are all equal here, so the longer list ranks higher: alpha < alpha.1.
  return a.size() <=> b.size();
}

// Build metadata: none ranks lowest, then identifier by identifier like
// pre-release identifiers, so only identical builds compare equal.
std::strong_ordering compare_build(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.size() <=> b.size();
  while (true) {
    // find() gives npos when no dot is left; min() turns that into the end of the text, so the
    // last identifier needs no case of its own.
    const std::size_t ea = std::min(a.find('.'), a.size());
    const std::size_t eb = std::min(b.find('.'), b.size());
    const std::string_view x = a.substr(0, ea), y = b.substr(0, eb);
    const bool nx = all_digits(x), ny = all_digits(y);
    std::strong_ordering c = std::strong_ordering::equal;
    if (nx && ny)
      c = compare_numeric(x, y);
    else if (nx != ny)
      c = nx ? std::strong_ordering::less : std::strong_ordering::greater;
    else
      c = x.compare(y) <=> 0;
    if (c != 0) return c;
    const bool more_a = ea < a.size(), more_b = eb < b.size();
    // The list that ends first ranks lower, as in a < a.b; when both end together they are equal.
    if (!more_a || !more_b) return more_a <=> more_b;
    a.remove_prefix(ea + 1);
    b.remove_prefix(eb + 1);
  }
}

void append_number(std::string& out, std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so to_chars() cannot run out of room. It writes no
  // terminator, hence the append up to end.
  char buf[20];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}

}  // namespace

std::expected<void, std::string> parse_prerelease(std::string_view text,
                                                  std::vector<PreId>& out) {
  // The whole text is checked before out is touched: a failed call leaves out as it was, and the
  // loop below can split without error cases.
  if (auto ok = check_identifiers(text, "pre-release", true); !ok) return ok;
  out.clear();
  std::size_t start = 0;
  while (true) {
    std::size_t end = std::min(text.find('.', start), text.size());
    const std::string_view id = text.substr(start, end - start);
    out.push_back(PreId{all_digits(id), std::string(id)});
    if (end == text.size()) return {};
    start = end + 1;
  }
}

std::expected<Version, std::string> Version::parse(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("empty string, expected a semver version"));
  Version v;
  std::size_t pos = 0;
  auto major = read_component(text, pos, "major");
  if (!major) return std::unexpected(std::move(major.error()));
  // Steps over one dot. pos is captured by reference, so the next read_component() starts behind
  // the dot. Errors name the component that should follow: 1.2 fails with "patch".
  const auto dot = [&](const char* next) -> std::expected<void, std::string> {
    if (pos == text.size())
      return std::unexpected(std::string("unexpected end of input while parsing ") + next +
                             " version number");
    if (text[pos] != '.')
      return std::unexpected("unexpected character '" + quoted_char_at(text, pos) +
                             "' while parsing " + next + " version number");
    ++pos;
    return {};
  };
  if (auto ok = dot("minor"); !ok) return std::unexpected(std::move(ok.error()));
  auto minor = read_component(text, pos, "minor");
  if (!minor) return std::unexpected(std::move(minor.error()));
  if (auto ok = dot("patch"); !ok) return std::unexpected(std::move(ok.error()));
  auto patch = read_component(text, pos, "patch");
  if (!patch) return std::unexpected(std::move(patch.error()));
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;

  std::string_view rest = text.substr(pos);
  if (rest.empty()) return v;
  if (rest[0] != '-' && rest[0] != '+')
    return std::unexpected("unexpected character '" + quoted_char_at(rest, 0) +
                           "' after patch version number");
  // The first + ends the pre-release, since no identifier may hold one. A - behind it belongs to
  // the build, and a second + is refused by check_identifiers().
  const std::size_t plus = rest.find('+');
  if (rest[0] == '-') {
    // In -rc.1+b the + is at 5, so substr(1, 4) gives rc.1; without a + the count stays npos and
    // takes the whole rest.
    auto ok = parse_prerelease(rest.substr(1, plus == std::string_view::npos ? plus : plus - 1),
                               v.pre);
    if (!ok) return std::unexpected(std::move(ok.error()));
  }
  if (plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (auto ok = check_identifiers(build, "build metadata", false); !ok)
      return std::unexpected(std::move(ok.error()));
    v.build = std::string(build);
  }
  return v;
}

void Version::append_to(std::string& out) const {
  append_number(out, major);
  out += '.';
  append_number(out, minor);
  out += '.';
  append_number(out, patch);
  for (std::size_t i = 0; i < pre.size(); ++i) {
    out += i == 0 ? '-' : '.';
    out += pre[i].text;
  }
  if (!build.empty()) {
    out += '+';
    out += build;
  }
}

std::string Version::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

namespace {

// Numbers, then pre-release precedence; inlined into both orders.
inline std::strong_ordering precedence(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.has_pre() || b.has_pre()) return compare_pre(a.pre, b.pre);
  return std::strong_ordering::equal;
}

}  // namespace

// Ignores the build: 1.0.0+1 and 1.0.0+2 are equal here, but not under <=> or ==.
std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  return precedence(a, b);
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = precedence(a, b); c != 0) return c;
  return compare_build(a.build, b.build);
}

bool operator==(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre &&
         a.build == b.build;
}

}  // namespace zul::semver
