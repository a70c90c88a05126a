// Reading npm-style range texts. Most real ranges are one comparator with a
// full version ("^1.2.3", ">=18.0.0"); those go through a single pass that
// allocates nothing, and everything else falls back to the general reader.

#include <algorithm>
#include <charconv>
#include <string>

#include "bounds.h"
#include "quote.h"
#include "version_parts.h"
#include "zul/semver/range.h"
#include "zul/semver/white_space.h"

namespace zul::semver {
namespace {

using Result = std::expected<Interval, std::string>;

// ---------------------------------------------------------------- text helpers

bool is_wild(std::string_view s) { return s == "*" || s == "x" || s == "X"; }

bool has_wild_char(std::string_view s) { return s.find_first_of("*xX") != std::string_view::npos; }

// Dots inside a pre-release count too: "1.2.3-rc.1" has three. That is why callers test for two or
// more when they look for a full version.
std::size_t dots(std::string_view s) { return static_cast<std::size_t>(std::ranges::count(s, '.')); }

// Without a "+" find returns npos, and substr(0, npos) gives the whole text.
std::string_view cut_build(std::string_view s) { return s.substr(0, s.find('+')); }

// One leading lower-case "v", then leading whitespace.
std::string_view strip_v_prefix(std::string_view s) {
  // A capital "V" stays, so the general reader rejects "V1.2" as the number 'V1', while "V1.2.3"
  // passes through parse_comparator_fast, which takes either case.
  if (!s.empty() && s[0] == 'v') s.remove_prefix(1);
  return trim_white_space_start(s);
}

// Splits at "." into at most four parts; the fourth keeps any further dots.
struct Parts {
  std::string_view part[4];
  std::size_t count = 0;  // 4 means "four or more"
};

// Even empty text gives one part, so callers may read part[0] without a check. "1.2.3.4.5" gives
// "1", "2", "3" and "4.5" with a count of 4.
Parts split_dots(std::string_view s) {
  Parts p;
  while (true) {
    const std::size_t dot = s.find('.');
    // Once three parts are stored the rest goes whole into the last slot, which keeps the index
    // inside the array however many dots follow.
    if (dot == std::string_view::npos || p.count == 3) {
      p.part[p.count++] = s;
      return p;
    }
    p.part[p.count++] = s.substr(0, dot);
    s.remove_prefix(dot + 1);
  }
}

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// ------------------------------------------------------------------- numbers

std::expected<std::uint64_t, std::string> parse_number(std::string_view text) {
  std::string_view t = trim_white_space(text);
  // The message quotes the text as it was passed in, before the trimming and before a leading "+"
  // is dropped.
  const auto fail = [&](std::string_view reason) {
    return std::unexpected(concat({"invalid number '", quoted_text(text), "': ", reason}));
  };
  if (t.empty()) return fail("cannot parse integer from empty string");
  if (t[0] == '+') t.remove_prefix(1);
  // from_chars stops at the first non-digit, so "12a" would read as 12 without this check.
  // Emptiness is tested again because a lone "+" is empty by now and all_of holds for an empty
  // text.
  if (t.empty() || !std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; }))
    return fail("invalid digit found in string");
  std::uint64_t n = 0;
  // With nothing but digits left, overflow is the one error from_chars can still report.
  if (std::from_chars(t.data(), t.data() + t.size(), n).ec != std::errc{})
    return fail("number too large to fit in target type");
  return n;
}

struct Numbers {
  std::uint64_t major = 0, minor = 0, patch = 0;
  int count = 0;  // components given, 0 to 3
};

// Missing components stay 0 and count tells how many were given: "1.2" gives 1, 2, 0 with count 2,
// "1.x.3" gives 1, 0, 0 with count 1. Callers need the count because "~1" and "~1.0" read as the
// same numbers but end at different bounds.
std::expected<Numbers, std::string> parse_partial_numbers(std::string_view text) {
  const Parts p = split_dots(text);
  Numbers n;
  std::uint64_t* slot[3] = {&n.major, &n.minor, &n.patch};
  for (std::size_t i = 0; i < p.count; ++i) {
    // This has to come before slot is indexed, which has three entries. It is reached after three
    // good numbers; a wildcard or a bad number ends the loop sooner.
    if (i == 3) return std::unexpected(concat({"invalid partial version: ", quoted_text(text)}));
    if (is_wild(p.part[i])) break;  // whatever follows a wildcard is not read
    auto v = parse_number(p.part[i]);
    if (!v) return std::unexpected(std::move(v.error()));
    *slot[i] = *v;
    n.count = static_cast<int>(i) + 1;
  }
  return n;
}

void append_number(std::string& out, std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so to_chars has room for any n and its error code
  // needs no check.
  char buf[20];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// ------------------------------------------------------------------ versions

struct Lenient {
  Version version;
  int count = 0;
};

// A version with up to three components, a pre-release after "-", the build
// dropped.
std::expected<Lenient, std::string> parse_version(std::string_view text) {
  const std::string_view t = cut_build(strip_v_prefix(text));
  // The first dash ends the numbers; later ones belong to the pre-release, as in "1.2.3-a-b".
  // Without a dash, npos makes the substr below take the whole text.
  const std::size_t dash = t.find('-');
  auto n = parse_partial_numbers(t.substr(0, dash));
  if (!n) return std::unexpected(std::move(n.error()));
  Lenient out;
  out.count = n->count;
  if (dash == std::string_view::npos) {
    out.version = release(n->major, n->minor, n->patch);
    return out;
  }
  // Version::parse needs three components, so the text is rebuilt from the numbers: "1.2-01"
  // becomes "1.2.0-01". An error therefore quotes the completed form and not the one that was
  // typed.
  std::string full;
  append_number(full, n->major);
  full += '.';
  append_number(full, n->minor);
  full += '.';
  append_number(full, n->patch);
  full += t.substr(dash);
  auto v = Version::parse(full);
  if (!v) return std::unexpected(concat({"invalid version '", quoted_text(full), "': ", v.error()}));
  out.version = std::move(*v);
  return out;
}

// Unlike parse_version this passes the text on unchanged: no components are filled in, and the
// message quotes exactly what was read.
std::expected<Version, std::string> parse_full_version(std::string_view text) {
  auto v = Version::parse(text);
  if (!v) return std::unexpected(concat({"invalid version '", quoted_text(text), "': ", v.error()}));
  return v;
}

// ------------------------------------------------------------------ intervals

// The bounds of an exact version: [v, v] for a pre-release, else the next
// patch exclusive. i holds v as its lower bound and no upper bound.
void exact_interval(Interval& i) {
  if (i.lower.has_pre()) {
    i.upper = i.lower;
    i.upper_op = BoundOp::Le;
    return;
  }
  set_upper(i, next_patch(i.lower.major, i.lower.minor, i.lower.patch));
}

Interval exact_interval(Version v) {
  Interval i;
  i.lower = std::move(v);
  exact_interval(i);
  return i;
}

Interval greater_than(Version v) {
  Interval i;
  i.lower = std::move(v);
  i.lower_op = BoundOp::Gt;
  return i;
}

Interval below(Version v, BoundOp op) {
  // The lower bound keeps its default of 0.0.0 inclusive, so "<1.2.3" reads as [0.0.0, 1.2.3).
  Interval i;
  i.upper = std::move(v);
  i.upper_op = op;
  return i;
}

// (0.0.0, 0.0.0): what ">*" reads as.
Interval nothing() {
  // No version is both above and below 0.0.0, so this pair of exclusive bounds admits nothing.
  Interval i = greater_than(Version{});
  i.upper = Version{};
  i.upper_op = BoundOp::Lt;
  return i;
}

enum class ComparatorOp { Caret, Tilde, Ge, Gt, Lt, Le, Exact };

// Puts the bounds of op around the version in i.lower; i is otherwise the
// any interval.
void interval_from_op(ComparatorOp op, Interval& i) {
  // An alias of i.lower, not a copy: it must not be read once the Lt and Le cases have moved
  // i.lower away.
  const Version& v = i.lower;
  switch (op) {
    case ComparatorOp::Caret:
      // The bound is one above the leftmost non-zero component: "^1.2.3" ends before 2.0.0,
      // "^0.2.3" before 0.3.0 and "^0.0.3" before 0.0.4. This suits full versions; partial ones
      // such as "^0.0" get their bound in parse_comparator.
      set_upper(i, v.major > 0   ? next_major(v.major)
                   : v.minor > 0 ? next_minor(0, v.minor)
                                 : next_patch(0, 0, v.patch));
      return;
    case ComparatorOp::Tilde:
      set_upper(i, next_minor(v.major, v.minor));
      return;
    case ComparatorOp::Ge:
      return;
    case ComparatorOp::Gt:
      i.lower_op = BoundOp::Gt;
      return;
    case ComparatorOp::Lt:
    case ComparatorOp::Le:
      // The version was read into lower but is the upper bound here. After the move lower has to
      // be set again, since a moved-from version is no usable bound.
      i.upper = std::move(i.lower);
      i.upper_op = op == ComparatorOp::Lt ? BoundOp::Lt : BoundOp::Le;
      i.lower = Version{};
      return;
    case ComparatorOp::Exact:
      exact_interval(i);
      return;
  }
}

// One operator and a full version in a single pass, written into out (which
// starts as the any interval); false for any text it does not cover, which
// the general reader then handles, leaving out to be overwritten.
bool parse_comparator_fast(std::string_view s, Interval& out) {
  std::size_t i = 0;
  const auto skip_space = [&] {
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  };
  const auto digit = [&] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  skip_space();
  if (i == s.size()) return false;
  ComparatorOp op = ComparatorOp::Exact;
  const char c = s[i];
  const bool second_eq = i + 1 < s.size() && s[i + 1] == '=';
  if (c == '^') {
    op = ComparatorOp::Caret, ++i;
  } else if (c == '~') {
    op = ComparatorOp::Tilde;
    // "~>" means the same as "~", so both characters are skipped together.
    i += (i + 1 < s.size() && s[i + 1] == '>') ? 2 : 1;
  } else if (c == '>') {
    op = second_eq ? ComparatorOp::Ge : ComparatorOp::Gt, i += second_eq ? 2 : 1;
  } else if (c == '<') {
    op = second_eq ? ComparatorOp::Le : ComparatorOp::Lt, i += second_eq ? 2 : 1;
  } else if (c == '=') {
    ++i;
  } else if (!(digit() || c == 'v' || c == 'V')) {
    return false;
  }
  skip_space();
  // An operator with no operand is declined because the answer depends on the operator: the
  // general reader takes "^" as the any interval and fails on "<".
  if (i == s.size()) return false;
  if (s[i] == 'v' || s[i] == 'V') ++i;

  std::uint64_t n[3];
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i == s.size() || s[i] != '.') return false;
      ++i;
    }
    // Digits read in line; a number past 64 bits is left to the general
    // reader, which words the error.
    const std::size_t start = i;
    std::uint64_t value = 0;
    // The flag stays set once raised, because value wraps on overflow and later digits may fit
    // again.
    bool overflow = false;
    for (; digit(); ++i) {
      overflow |= __builtin_mul_overflow(value, 10u, &value);
      overflow |= __builtin_add_overflow(value, static_cast<unsigned>(s[i] - '0'), &value);
    }
    // No digit at this place means an empty or wildcard component, as in "1..3" or "1.2.x".
    if (i == start || overflow) return false;
    n[k] = value;
  }
  // From here on out is changed, so the false returns below leave numbers behind in it.
  // parse_comparator_set replaces or resets out before it succeeds by another way, and
  // parse_comparator drops its local interval.
  Version& v = out.lower;
  v.major = n[0];
  v.minor = n[1];
  v.patch = n[2];
  if (i < s.size()) {
    const std::string_view rest = s.substr(i);
    // A space after the patch number is declined here as well, which sends sets such as ">=1.2.3
    // <2.0.0" on to the tokenizer. Build metadata is left to the general reader, which cuts it
    // off.
    if (rest[0] != '-' || rest.find('+') != std::string_view::npos) return false;
    if (!parse_prerelease(rest.substr(1), v.pre)) return false;
  }
  interval_from_op(op, out);
  return true;
}

// A leading wildcard works only when it stands alone: "x" is the any interval, while "x.1" hands
// 'x' to parse_number and fails.
Result parse_x_range(std::string_view text) {
  const Parts p = split_dots(text);
  const auto major_only = [&]() -> Result {
    auto m = parse_number(p.part[0]);
    if (!m) return std::unexpected(std::move(m.error()));
    return half_open(release(*m, 0, 0), next_major(*m));
  };
  const auto major_minor = [&]() -> Result {
    auto m = parse_number(p.part[0]);
    if (!m) return std::unexpected(std::move(m.error()));
    auto n = parse_number(p.part[1]);
    if (!n) return std::unexpected(std::move(n.error()));
    return half_open(release(*m, *n, 0), next_minor(*m, *n));
  };
  switch (p.count) {
    case 1:
      return is_wild(p.part[0]) ? any_interval() : major_only();
    case 2:
      return is_wild(p.part[1]) ? major_only() : major_minor();
    case 3:
      // "1.x.x" covers all of major 1 and "1.2.x" all of 1.2. A number after a wildcard, as in
      // "1.x.3", falls through to the error.
      if (is_wild(p.part[1]) && is_wild(p.part[2])) return major_only();
      if (is_wild(p.part[2])) return major_minor();
      break;
    default:
      break;
  }
  return std::unexpected(concat({"unsupported x-range: ", quoted_text(text)}));
}

// The comparators ">", ">=", "<", "<=" and "=" on the text after the operator:
// a full version, a lone wildcard, or else an x-range [xl, xu).
enum class Cmp { Eq, Gt, Ge, Lt, Le };

Result comparator(Cmp cmp, std::string_view text) {
  // Empty text, as left by a lone "<", has no dots; it ends up in parse_x_range and fails there as
  // an empty number.
  if (!text.empty() && !has_wild_char(text) && dots(text) >= 2) {
    auto v = parse_version(text);
    if (!v) return std::unexpected(std::move(v.error()));
    Version& ver = v->version;
    switch (cmp) {
      case Cmp::Eq: return exact_interval(std::move(ver));
      case Cmp::Gt: return greater_than(std::move(ver));
      case Cmp::Ge: return half_open(std::move(ver), std::nullopt);
      case Cmp::Lt: return below(std::move(ver), BoundOp::Lt);
      case Cmp::Le: return below(std::move(ver), BoundOp::Le);
    }
  }
  if (is_wild(text)) {
    switch (cmp) {
      case Cmp::Gt: return nothing();
      case Cmp::Lt: return below(Version{}, BoundOp::Lt);
      default: return any_interval();
    }
  }
  auto x = parse_x_range(text);
  if (!x) return x;
  // The x-range is compared as a block. For "1.2", which is [1.2.0, 1.3.0), ">" starts at 1.3.0,
  // ">=" starts at 1.2.0, "<" ends before 1.2.0 and "<=" ends before 1.3.0. The last stays
  // exclusive because 1.3.0 is itself outside the block.
  switch (cmp) {
    case Cmp::Eq:
      return x;
    case Cmp::Gt:
      // Above the largest major nothing is left.
      if (!x->upper) return nothing();
      return half_open(std::move(*x->upper), std::nullopt);
    case Cmp::Ge:
      return half_open(std::move(x->lower), std::nullopt);
    case Cmp::Lt:
      return below(std::move(x->lower), BoundOp::Lt);
    case Cmp::Le:
      if (!x->upper) return any_interval();
      return below(std::move(*x->upper), BoundOp::Lt);
  }
  return x;
}

bool is_partial_version(std::string_view t) {
  return t.empty() || has_wild_char(t) || dots(t) < 2;
}

// One whitespace-free comparator token (or an operator joined with its
// operand).
Result parse_comparator(std::string_view token) {
  // The fast pass writes into its own interval, so whatever it stored before declining is thrown
  // away.
  if (Interval fast; parse_comparator_fast(token, fast)) return fast;
  std::string_view t = cut_build(strip_v_prefix(token));
  if (t.empty() || is_wild(t)) return any_interval();

  if (t[0] == '~') {
    std::string_view rest = strip_v_prefix(t.substr(1));
    // strip_v_prefix runs again after ">" to drop a "v" or the space that Tokens keeps when it
    // joins an operator to its operand, as in "~>v1.2" and "~> 1.2".
    if (!rest.empty() && rest[0] == '>') rest = strip_v_prefix(rest.substr(1));
    if (rest.empty() || is_wild(rest)) return any_interval();
    auto v = parse_version(rest);
    if (!v) return std::unexpected(std::move(v.error()));
    const Version& ver = v->version;
    // This must be computed before the version is moved out on return, since ver refers into v.
    // "~1" ends before 2.0.0, "~1.2" and "~1.2.3" before 1.3.0.
    auto upper = v->count == 1 ? next_major(ver.major) : next_minor(ver.major, ver.minor);
    return half_open(std::move(v->version), std::move(upper));
  }
  if (t[0] == '^') {
    const std::string_view rest = strip_v_prefix(t.substr(1));
    if (rest.empty() || is_wild(rest)) return any_interval();
    auto v = parse_version(rest);
    if (!v) return std::unexpected(std::move(v.error()));
    const Version& ver = v->version;
    // The count separates zeros that were written from zeros that were filled in: "^0" ends before
    // 1.0.0, "^0.0" before 0.1.0 and "^0.0.0" before 0.0.1, although all three hold the version
    // 0.0.0.
    std::optional<Version> upper;
    if (v->count == 1)
      upper = next_major(ver.major);
    else if (v->count != 2 && ver.major == 0)
      upper = ver.minor > 0 ? next_minor(0, ver.minor) : next_patch(0, 0, ver.patch);
    else if (ver.major > 0)
      upper = next_major(ver.major);
    else
      upper = next_minor(0, ver.minor);
    return half_open(std::move(v->version), std::move(upper));
  }
  struct Op {
    std::string_view text;
    Cmp cmp;
  };
  // Order matters: ">=" and "<=" come before ">" and "<", or ">=1.2" would match ">" and leave
  // "=1.2" as its operand.
  static constexpr Op ops[] = {
      {">=", Cmp::Ge}, {">", Cmp::Gt}, {"<=", Cmp::Le}, {"<", Cmp::Lt}, {"=", Cmp::Eq}};
  for (const Op& op : ops)
    if (t.starts_with(op.text)) return comparator(op.cmp, strip_v_prefix(t.substr(op.text.size())));

  if (is_partial_version(t)) return parse_x_range(t);
  auto v = parse_full_version(t);
  if (!v) return std::unexpected(std::move(v.error()));
  return exact_interval(std::move(*v));
}

// ------------------------------------------------------------- hyphen ranges

struct Upper {
  std::optional<Version> version;  // none: no upper bound
  BoundOp op = BoundOp::Lt;
};

std::expected<Upper, std::string> parse_hyphen_upper(std::string_view text) {
  bool wild = false;
  // Each dotted part is compared whole, so the x in "2.3.4-next" is no wildcard. The loop walks
  // the text itself because split_dots would hide a wildcard after the third dot inside its last
  // part.
  for (std::string_view rest = text;;) {
    const std::size_t dot = rest.find('.');
    wild = wild || is_wild(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  const Parts p = split_dots(text);
  if (!wild && p.count >= 3) {
    auto v = parse_version(text);
    if (!v) return std::unexpected(std::move(v.error()));
    return Upper{std::move(v->version), BoundOp::Le};
  }
  auto major = parse_number(p.part[0]);
  if (!major) return std::unexpected(std::move(major.error()));
  // A partial right side covers its whole block: "2" and "2.x" end before 3.0.0, while "2.3" and
  // "2.3.x" go on to the minor number and end before 2.4.0.
  if (p.count == 1 || (p.count < 3 && wild)) return Upper{next_major(*major), BoundOp::Lt};
  auto minor = parse_number(p.part[1]);
  if (!minor) return std::unexpected(std::move(minor.error()));
  return Upper{next_minor(*major, *minor), BoundOp::Lt};
}

Result parse_hyphen(std::string_view piece, std::size_t at) {
  // The caller found " - " at this index, so at + 3 is at most the size of piece and substr cannot
  // throw.
  const std::string_view left = strip_v_prefix(trim_white_space(piece.substr(0, at)));
  const std::string_view right = strip_v_prefix(trim_white_space(piece.substr(at + 3)));
  const bool open_right = right.empty() || is_wild(right);

  // A side that is empty or a wildcard leaves its default bound in place: "* - 2.3.4" is [0.0.0,
  // 2.3.4] and "1.2.3 - x" has no upper bound.
  Interval out;
  if (!(left.empty() || is_wild(left))) {
    if (has_wild_char(left) || dots(left) < 2) {
      auto x = parse_x_range(left);
      if (!x) return x;
      out.lower = std::move(x->lower);
    } else {
      auto v = parse_version(left);
      if (!v) return std::unexpected(std::move(v.error()));
      out.lower = std::move(v->version);
    }
  }
  if (!open_right) {
    auto upper = parse_hyphen_upper(right);
    if (!upper) return std::unexpected(std::move(upper.error()));
    // There is no version when the next major would pass the 64-bit maximum; the range then stays
    // open above.
    if (upper->version) {
      out.upper = std::move(upper->version);
      out.upper_op = upper->op;
    }
  }
  return out;
}

// -------------------------------------------------------------- disjuncts

// Narrows a to the versions that c also admits.
void fold(Interval& a, Interval&& c) {
  // The higher lower bound wins together with its operator; on a tie the exclusive one wins, so
  // ">=1.2.3 >1.2.3" gives (1.2.3, +inf). Bounds that cross are kept as they are: ">2.0.0 <1.0.0"
  // gives (2.0.0, 1.0.0).
  if (c.lower > a.lower) {
    a.lower = std::move(c.lower);
    a.lower_op = c.lower_op;
  } else if (c.lower == a.lower && c.lower_op == BoundOp::Gt) {
    a.lower_op = BoundOp::Gt;
  }
  // A missing upper bound means infinity, so c has nothing to narrow here.
  if (!c.upper) return;
  if (!a.upper || *c.upper < *a.upper) {
    a.upper = std::move(c.upper);
    a.upper_op = c.upper_op;
  } else if (*c.upper == *a.upper && c.upper_op == BoundOp::Lt) {
    a.upper_op = BoundOp::Lt;
  }
}

// Cuts a disjunct at runs of ASCII whitespace (not vertical tab); an operator
// standing alone takes the next token with it.
class Tokens {
 public:
  explicit Tokens(std::string_view s) : s_(s) {}

  // ">= 1.2.3 < 2" comes out as ">= 1.2.3" and "< 2", with the inner space kept. The tokens are
  // views into the text given to the constructor, which must outlive them.
  std::optional<std::string_view> next() {
    const std::size_t start = skip_space(pos_);
    if (start == s_.size()) return std::nullopt;
    std::size_t end = word_end(start);
    if (is_operator(s_.substr(start, end - start))) {
      const std::size_t next = skip_space(end);
      // An operator at the very end has no token to take and is returned alone, so ">=1.2.3 <"
      // fails later on the empty operand.
      if (next < s_.size()) end = word_end(next);
    }
    pos_ = end;
    return s_.substr(start, end - start);
  }

 private:
  static bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  }
  static bool is_operator(std::string_view t) {
    return t == "<" || t == "=" || t == ">" || t == "^" || t == "~" || t == ">=" || t == "<=" ||
           t == "~>";
  }
  std::size_t skip_space(std::size_t i) const {
    while (i < s_.size() && space(s_[i])) ++i;
    return i;
  }
  std::size_t word_end(std::size_t i) const {
    while (i < s_.size() && !space(s_[i])) ++i;
    return i;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// Reads one "||" piece into out, which starts as the any interval.
std::expected<void, std::string> parse_comparator_set(std::string_view piece, Interval& out) {
  const std::string_view p = trim_white_space(piece);
  if (p.empty() || is_wild(p)) return {};
  const auto take = [&](Result r) -> std::expected<void, std::string> {
    if (!r) return std::unexpected(std::move(r.error()));
    out = std::move(*r);
    return {};
  };
  // A piece that starts with an operator is never a hyphen range: ">=1.2.3 - 2.0.0" is cut into
  // tokens and fails on the "-".
  if (std::string_view("<=>^~").find(p[0]) == std::string_view::npos) {
    if (const std::size_t at = p.find(" - "); at != std::string_view::npos)
      return take(parse_hyphen(p, at));
  }
  if (parse_comparator_fast(p, out)) return {};

  Tokens tokens(p);
  const auto first = tokens.next();
  auto second = tokens.next();
  if (!first) return take(any_interval());
  if (!second) return take(parse_comparator(*first));

  // Needed because the fast pass above may have left numbers in out, and fold would take them for
  // real bounds.
  out = any_interval();
  // Two tokens are already read, so the loop runs one token ahead. ">=1.2.3 <2.0.0 >=1.5.0"
  // narrows step by step to [1.5.0, 2.0.0).
  for (std::optional<std::string_view> t = first; t; t = second, second = tokens.next()) {
    auto c = parse_comparator(*t);
    if (!c) return std::unexpected(std::move(c.error()));
    fold(out, std::move(*c));
  }
  return {};
}

}  // namespace

Interval any_interval() { return Interval{}; }

std::expected<void, std::string> parse_range_into(std::string_view text, Range& out) {
  // Earlier contents are dropped, so one range can be reused across calls. On failure out keeps
  // the intervals added so far, and callers must not use them.
  out.clear();
  const std::string_view t = trim_white_space(text);
  if (t.empty() || is_wild(t)) {
    out.emplace_back();
    return {};
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = t.find("||", start);
    const std::string_view piece =
        t.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    // The new interval starts as the any interval, which parse_comparator_set relies on; an empty
    // piece leaves it so. "1.x ||" therefore yields two intervals.
    if (auto ok = parse_comparator_set(piece, out.emplace_back()); !ok) return ok;
    if (bar == std::string_view::npos) break;
    // After a trailing "||" start equals the size of t, where find and substr are still valid and
    // give one last empty piece.
    start = bar + 2;
  }
  // Most texts list their disjuncts in ascending order already. Otherwise
  // the order is found on positions, so each interval moves once.
  const auto by_lower = [](const Interval& a, const Interval& b) { return a.lower < b.lower; };
  if (std::is_sorted(out.begin(), out.end(), by_lower)) return {};
  std::vector<std::size_t> order(out.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // The sort has to be stable because by_lower ignores the operator: ">1.0.0 || >=1.0.0 <2" keeps
  // its written order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return by_lower(out[a], out[b]); });
  Range sorted;
  // order holds each position once, so no interval is moved from twice. For "^3 || ^1 || ^2" it is
  // 1, 2, 0.
  for (std::size_t k : order) sorted.push_back(std::move(out[k]));
  out = std::move(sorted);
  return {};
}

std::expected<Range, std::string> parse_range(std::string_view text) {
  // One result object for every way out, built where the caller keeps it.
  std::expected<Range, std::string> result;
  // A default-constructed result holds an empty Range, so *result is valid here. On failure the
  // error replaces the partly filled range.
  if (auto ok = parse_range_into(text, *result); !ok) result = std::unexpected(std::move(ok.error()));
  return result;
}

}  // namespace zul::semver
