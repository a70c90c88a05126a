#include <vector>

#include "pieces.h"
#include "zul/semver/range.h"

namespace zul::semver {
namespace {

// x.lower lies below y.upper: touching bounds count only when both are
// inclusive.
bool lower_below_upper(const Interval& x, const Interval& y) {
  if (!y.upper) return true;
  if (*y.upper_op == BoundOp::Le && x.lower_op == BoundOp::Ge) return x.lower <= *y.upper;
  return x.lower < *y.upper;
}

bool fits(const Interval& x, const Interval& y) {
  const bool lower_ok = (y.lower_op == BoundOp::Gt && x.lower_op == BoundOp::Ge)
                            ? y.lower < x.lower
                            : y.lower <= x.lower;
  if (!lower_ok) return false;
  if (!y.upper) return true;
  if (!x.upper) return false;
  if (*x.upper_op == BoundOp::Le && *y.upper_op == BoundOp::Lt) return *x.upper < *y.upper;
  return *x.upper <= *y.upper;
}

// The common part of two pieces, when it is not empty.
std::optional<Interval> intersect_pieces(const Interval& p, const Interval& q) {
  Interval out;
  if (p.lower != q.lower) {
    const Interval& hi = p.lower > q.lower ? p : q;
    out.lower = hi.lower;
    out.lower_op = hi.lower_op;
  } else {
    out.lower = p.lower;
    out.lower_op = (p.lower_op == BoundOp::Gt || q.lower_op == BoundOp::Gt) ? BoundOp::Gt
                                                                            : BoundOp::Ge;
  }
  const Interval* up = nullptr;
  if (p.upper && q.upper) {
    if (*p.upper != *q.upper) {
      up = *p.upper < *q.upper ? &p : &q;
    } else {
      out.upper = p.upper;
      out.upper_op = (*p.upper_op == BoundOp::Lt || *q.upper_op == BoundOp::Lt) ? BoundOp::Lt
                                                                                : BoundOp::Le;
    }
  } else if (p.upper || q.upper) {
    up = p.upper ? &p : &q;
  }
  if (up) {
    out.upper = up->upper;
    out.upper_op = up->upper_op;
  }
  if (!out.upper) return out;
  const bool enters = (out.lower_op == BoundOp::Ge && *out.upper_op == BoundOp::Le)
                          ? out.lower <= *out.upper
                          : out.lower < *out.upper;
  if (!enters) return std::nullopt;
  return out;
}

std::uint64_t pieces_of(const Range& r) {
  std::uint64_t n = 0;
  for (const Interval& i : r) n += cut_of(i).pieces();
  return n;
}

// Every piece of every interval, in order; whole intervals when asked.
std::vector<Interval> pieces(const Range& r, bool split) {
  std::vector<Interval> out;
  for (const Interval& i : r) {
    if (split)
      for_each_piece(i, [&](const Interval& p) { out.push_back(p); });
    else
      out.push_back(i);
  }
  return out;
}

}  // namespace

bool interval_is_empty(const Interval& i) {
  if (!i.upper) return false;
  if (*i.upper_op == BoundOp::Le)
    return i.lower_op == BoundOp::Ge ? i.lower > *i.upper : i.lower >= *i.upper;
  return i.lower >= *i.upper;
}

bool ranges_intersect(const Range& a, const Range& b) {
  for (const Interval& x : a) {
    if (interval_is_empty(x)) continue;
    for (const Interval& y : b) {
      if (interval_is_empty(y)) continue;
      if (lower_below_upper(x, y) && lower_below_upper(y, x)) return true;
    }
  }
  return false;
}

bool range_is_subset(const Range& a, const Range& b) {
  for (const Interval& x : a) {
    if (interval_is_empty(x)) continue;
    bool found = false;
    for (const Interval& y : b) {
      if (fits(x, y)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

Range intersect_ranges(const Range& a, const Range& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (range_is_subset(a, b)) return a;
  if (range_is_subset(b, a)) return b;
  if (!ranges_intersect(a, b)) return a;

  // Per-major pieces, unless the pairs would be too many to walk; the whole
  // intervals then give the same versions in fewer pieces.
  const std::uint64_t na = pieces_of(a), nb = pieces_of(b);
  const bool split = na <= kMaxPiecePairs / nb;
  const std::vector<Interval> pa = pieces(a, split), pb = pieces(b, split);
  Range out;
  for (const Interval& p : pa)
    for (const Interval& q : pb)
      if (auto i = intersect_pieces(p, q)) out.push_back(std::move(*i));
  if (out.empty()) return a;
  return out;
}

}  // namespace zul::semver
