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

inline Cut cut_of(const Interval& i) {
  Cut c;
  if (!i.upper) return c;
  const std::uint64_t low = i.lower.major, high = i.upper->major;
  const bool inclusive = *i.upper_op == BoundOp::Le;
  // The pieces would end at H (exclusive upper) or H+1 (inclusive); one
  // piece when that is at most L+1. Spans too wide to enumerate stay whole.
  if (high <= low || (!inclusive && high - low == 1) || high - low > kMaxSplitMajors) return c;
  c.whole = false;
  c.low = low;
  c.high = high;
  c.last = inclusive || *i.upper > release(high, 0, 0);
  return c;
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
  piece.lower = i.lower;
  piece.lower_op = i.lower_op;
  piece.upper = release(c.low + 1, 0, 0);
  piece.upper_op = BoundOp::Lt;
  f(static_cast<const Interval&>(piece));
  piece.lower_op = BoundOp::Ge;
  piece.lower.pre.clear();
  piece.lower.build.clear();
  for (std::uint64_t m = c.low + 1; m < c.high; ++m) {
    piece.lower.major = m;
    piece.lower.minor = piece.lower.patch = 0;
    piece.upper->major = m + 1;
    f(static_cast<const Interval&>(piece));
  }
  if (c.last) {
    piece.lower = release(c.high, 0, 0);
    piece.upper = i.upper;
    piece.upper_op = i.upper_op;
    f(static_cast<const Interval&>(piece));
  }
}

}  // namespace zul::semver
