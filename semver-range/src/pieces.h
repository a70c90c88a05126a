#pragma once
// Walking the per-major pieces of an interval without collecting them.

#include <cstdint>

#include "bounds.h"
#include "zul/semver/range.h"

namespace zul::semver {

// How an interval is cut: whole, or a first piece, the full majors from
// L+1 to H-1 and maybe a last piece.
struct Cut {
  bool whole = true;
  std::uint64_t low = 0;   // L
  std::uint64_t high = 0;  // H
  bool last = false;       // a last piece [H.0.0, upper) or [H.0.0, upper]

  std::uint64_t pieces() const { return whole ? 1 : (high - low) + (last ? 1 : 0); }
};

// The cut at any span.
inline Cut exact_cut_of(const Interval& i) {
  Cut c;
  if (!i.upper) return c;
  const std::uint64_t low = i.lower.major, high = i.upper->major;
  const bool inclusive = *i.upper_op == BoundOp::Le;
  // The pieces would end at H (exclusive upper) or H+1 (inclusive); one
  // piece when that is at most L+1.
  if (high <= low || (!inclusive && high - low == 1)) return c;
  c.whole = false;
  c.low = low;
  c.high = high;
  c.last = inclusive || *i.upper > release(high, 0, 0);
  return c;
}

// The cut that printing and intersection walk: spans too wide to enumerate
// stay whole.
inline Cut cut_of(const Interval& i) {
  const Cut c = exact_cut_of(i);
  if (!c.whole && c.high - c.low > kMaxSplitMajors) return Cut{};
  return c;
}

// The piece of a cut interval i that lies on major m (c.low <= m <= c.high),
// written into piece; false when there is none (m is H with no last piece).
inline bool piece_on(const Interval& i, const Cut& c, std::uint64_t m, Interval& piece) {
  if (m == c.high && !c.last) return false;
  if (m == c.low) {
    piece.lower = i.lower;
    piece.lower_op = i.lower_op;
  } else {
    piece.lower = release(m, 0, 0);
    piece.lower_op = BoundOp::Ge;
  }
  if (m == c.high) {
    piece.upper = i.upper;
    piece.upper_op = i.upper_op;
  } else {
    piece.upper = release(m + 1, 0, 0);
    piece.upper_op = BoundOp::Lt;
  }
  return true;
}

// Whether the intervals of r are cut into pieces at all: not when that would
// give more than kMaxRangePieces pieces.
inline bool splits(const Range& r) {
  if (r.size() <= kMaxRangePieces / (kMaxSplitMajors + 1)) return true;
  std::uint64_t n = 0;
  for (const Interval& i : r)
    if ((n += cut_of(i).pieces()) > kMaxRangePieces) return false;
  return true;
}

// Calls f(const Interval&) for each piece of i, in ascending order.
template <class F>
void for_each_piece(const Interval& i, F&& f) {
  const Cut c = cut_of(i);
  if (c.whole) {
    f(i);
    return;
  }
  Interval piece;
  for (std::uint64_t k = 0; k <= c.high - c.low; ++k)
    if (piece_on(i, c, c.low + k, piece)) f(static_cast<const Interval&>(piece));
}

// Calls f(const Interval&) for each piece of each interval of r, in order;
// with the intervals whole when r has too many pieces.
template <class F>
void for_each_range_piece(const Range& r, F&& f) {
  if (!splits(r)) {
    for (const Interval& i : r) f(i);
    return;
  }
  for (const Interval& i : r) for_each_piece(i, f);
}

}  // namespace zul::semver
