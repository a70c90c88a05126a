// Humanized caret-style printing: each interval cut into per-major pieces,
// each piece in the shortest form that reads back as the same versions.

#include <algorithm>
#include <charconv>

#include "pieces.h"
#include "zul/semver/range.h"

namespace zul::semver {
namespace {

void append_number(std::string& out, std::uint64_t n) {
  char buf[20];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// Whether v prints with all its parts at p; only then can the text read back
// as the bound it prints.
bool in_full(const Version& v, Precision p) { return p == Precision::Patch || v.patch != 0; }

// Inlined: it runs once per printed bound, and a call costs as much as its work.
[[gnu::always_inline]] inline void append_version(std::string& out, const Version& v, Precision p) {
  if (in_full(v, p)) {
    v.append_to(out);
    return;
  }
  append_number(out, v.major);
  if (p == Precision::Minor || v.minor != 0) {
    out += '.';
    append_number(out, v.minor);
  }
}

// b is a + 1, without overflowing at the maximum.
bool succ(std::uint64_t a, std::uint64_t b) { return b != 0 && b - 1 == a; }

// A pre-release of 0.0.0: as the lower bound of a text of several
// comparators it would read back as 0.0.0, since that reading starts there.
bool below_zero(const Version& v) {
  return v.major == 0 && v.minor == 0 && v.patch == 0 && v.has_pre();
}

// Whether "lo - hi" reads back as [lo, hi]: its left side is read as an
// x-range when it holds an x anywhere, its right side when a dotted part is
// a lone x.
bool hyphen_reads_back(const Version& lo, const Version& hi) {
  const auto has_x = [](const std::string& s) { return s.find_first_of("xX") != std::string::npos; };
  return std::ranges::none_of(lo.pre, [&](const PreId& id) { return has_x(id.text); }) &&
         !has_x(lo.build) &&
         std::ranges::none_of(hi.pre, [](const PreId& id) { return id.text == "x" || id.text == "X"; });
}

void append_interval(std::string& out, const Interval& piece, Precision p);

// A piece from a pre-release of 0.0.0 up to an upper bound, at patch
// precision (the only one that prints such a bound in full). In a text of
// several comparators that lower bound would read back as 0.0.0, so: when
// the piece holds 0.0.0, "^0.0.0-pre" (that pre-release, the later ones of
// 0.0.0, and 0.0.0) joined with the piece from 0.0.0 up; a piece of
// pre-releases of 0.0.0 alone as a hyphen range. False where the usual forms
// read back as the piece.
bool append_from_below_zero(std::string& out, const Interval& piece, Precision p) {
  if (piece.lower_op == BoundOp::Gt) {
    // Above a pre-release comes first that pre-release with ".0" added.
    Interval from = piece;
    from.lower.pre.push_back(PreId{true, "0"});
    from.lower.build.clear();
    from.lower_op = BoundOp::Ge;
    append_interval(out, from, p);
    return true;
  }
  const Version& hi = *piece.upper;
  const bool lt = *piece.upper_op == BoundOp::Lt;
  if (lt ? hi == release(0, 0, 1) : hi == piece.lower) return false;  // ^0.0.0-pre, 0.0.0-pre
  const auto c = compare_precedence(hi, Version{});
  if (lt ? c > 0 : c >= 0) {
    out += '^';
    piece.lower.append_to(out);
    out += " || ";
    Interval rest = piece;
    rest.lower = Version{};
    append_interval(out, rest, p);
    return true;
  }
  if (lt || !hyphen_reads_back(piece.lower, hi)) return false;  // no text reads back as these
  piece.lower.append_to(out);
  out += " - ";
  hi.append_to(out);
  return true;
}

// Each form is used only where it reads back as the piece, pre-releases
// included, whenever its versions print in full.
void append_interval(std::string& out, const Interval& piece, Precision p) {
  const Version& lo = piece.lower;
  if (piece.upper && below_zero(lo) && in_full(lo, p) && append_from_below_zero(out, piece, p))
    return;
  if (piece.lower_op == BoundOp::Gt) {
    out += '>';
    append_version(out, lo, p);
    if (piece.upper) {
      out += *piece.upper_op == BoundOp::Lt ? " <" : " <=";
      append_version(out, *piece.upper, p);
    }
    return;
  }
  if (!piece.upper) {
    out += ">=";
    append_version(out, lo, p);
    return;
  }
  const Version& hi = *piece.upper;
  if (*piece.upper_op == BoundOp::Lt) {
    const bool caret =
        !hi.has_pre() &&
        ((lo.major > 0 && succ(lo.major, hi.major) && hi.minor == 0 && hi.patch == 0) ||
         (lo.major == 0 && hi.major == 0 &&
          ((lo.minor > 0 && succ(lo.minor, hi.minor) && hi.patch == 0) ||
           (lo.minor == 0 && hi.minor == 0 && succ(lo.patch, hi.patch)))));
    if (caret) {
      out += '^';
      append_version(out, lo, p);
      return;
    }
    if (!lo.has_pre() && !hi.has_pre() && hi.major == lo.major && hi.minor == lo.minor &&
        succ(lo.patch, hi.patch)) {
      append_version(out, lo, p);
      return;
    }
    out += ">=";
    append_version(out, lo, p);
    out += " <";
    append_version(out, hi, p);
    return;
  }
  if (hi == lo) {
    append_version(out, lo, p);
    return;
  }
  out += ">=";
  append_version(out, lo, p);
  out += " <=";
  append_version(out, hi, p);
}

// Calls f for each piece that printing shows of i: the per-major pieces,
// except that an upper bound that is a pre-release of H.0.0 ends them with
// [H.0.0-0, upper]: the pre-releases of H.0.0 it holds, which the pieces of
// the split, ending at H.0.0, hold none of.
template <class F>
void for_each_printed_piece(const Interval& i, F&& f) {
  const Cut c = cut_of(i);
  if (c.whole) {
    f(i);
    return;
  }
  const Version& up = *i.upper;
  const bool pre_of_high = up.has_pre() && up.minor == 0 && up.patch == 0;
  for_each_piece(i, [&](const Interval& piece) {
    if (!pre_of_high || piece.lower.major != c.high) f(piece);
  });
  if (!pre_of_high) return;
  Interval last = i;
  last.lower = release(c.high, 0, 0);
  last.lower.pre.push_back(PreId{true, "0"});
  last.lower_op = BoundOp::Ge;
  if (!interval_is_empty(last)) f(static_cast<const Interval&>(last));
}

}  // namespace

std::string format_version_at_precision(const Version& v, Precision p) {
  std::string out;
  append_version(out, v, p);
  return out;
}

std::string format_interval(const Interval& piece, Precision p) {
  std::string out;
  append_interval(out, piece, p);
  return out;
}

Range split_interval_by_major(const Interval& i) {
  Range out;
  for_each_piece(i, [&](const Interval& piece) { out.push_back(piece); });
  return out;
}

Range split_interval_on_majors(const Interval& i, std::span<const std::uint32_t> majors) {
  Range out;
  const Cut c = exact_cut_of(i);
  if (c.whole) {
    if (std::binary_search(majors.begin(), majors.end(), i.lower.major)) out.push_back(i);
    return out;
  }
  Interval piece;
  for (auto m = std::lower_bound(majors.begin(), majors.end(), c.low); m != majors.end() && *m <= c.high; ++m)
    if (piece_on(i, c, *m, piece)) out.push_back(piece);
  return out;
}

std::string format_range(const Range& r, Precision p) {
  if (r.empty()) return "*";
  if (r.size() == 1) {
    // From 0.0.0 up; at a precision that trims the lower bound also from
    // just above it or from a pre-release of it.
    const Interval& i = r.front();
    if (!i.upper && i.lower.major == 0 && i.lower.minor == 0 && i.lower.patch == 0 &&
        ((i.lower_op == BoundOp::Ge && !i.lower.has_pre()) || !in_full(i.lower, p)))
      return "*";
  }
  std::string out;
  const auto print = [&](const Interval& piece) {
    if (!out.empty()) out += " || ";
    append_interval(out, piece, p);
  };
  if (!splits(r)) {
    for (const Interval& i : r) print(i);
    return out;
  }
  for (const Interval& i : r) for_each_printed_piece(i, print);
  return out;
}

}  // namespace zul::semver
