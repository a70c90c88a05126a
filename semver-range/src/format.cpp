// Humanized caret-style printing: each interval cut into per-major pieces,
// each piece in the shortest form that reads back as itself.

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

void append_version(std::string& out, const Version& v, Precision p) {
  const bool keep_patch = p == Precision::Patch || v.patch != 0;
  const bool keep_minor = keep_patch || p == Precision::Minor || v.minor != 0;
  if (keep_patch) {
    v.append_to(out);
    return;
  }
  append_number(out, v.major);
  if (keep_minor) {
    out += '.';
    append_number(out, v.minor);
  }
}

// b is a + 1, without overflowing at the maximum.
bool succ(std::uint64_t a, std::uint64_t b) { return b != 0 && b - 1 == a; }

void append_interval(std::string& out, const Interval& piece, Precision p) {
  const Version& lo = piece.lower;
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
        (lo.major > 0 && succ(lo.major, hi.major) && hi.minor == 0 && hi.patch == 0) ||
        (lo.major == 0 && hi.major == 0 &&
         ((lo.minor > 0 && succ(lo.minor, hi.minor) && hi.patch == 0) ||
          (lo.minor == 0 && hi.minor == 0 && succ(lo.patch, hi.patch))));
    if (caret) {
      out += '^';
      append_version(out, lo, p);
      return;
    }
    if (hi.major == lo.major && hi.minor == lo.minor && succ(lo.patch, hi.patch)) {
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
    const Interval& i = r.front();
    if (!i.upper && i.lower.major == 0 && i.lower.minor == 0 && i.lower.patch == 0) return "*";
  }
  std::string out;
  for_each_range_piece(r, [&](const Interval& piece) {
    if (!out.empty()) out += " || ";
    append_interval(out, piece, p);
  });
  return out;
}

}  // namespace zul::semver
