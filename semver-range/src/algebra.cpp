// Range algebra. Small ranges (nearly all real ones) are compared pair by
// pair; large ones go through sorted sweeps that reach the same answers in
// n log n, so no range text, however many alternatives it has, costs the
// product of the two sizes.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "pieces.h"
#include "zul/semver/range.h"

namespace zul::semver {
namespace {

// Ranges whose sizes multiply to at most this are compared pair by pair.
constexpr std::size_t kPairwise = 64;

// The order of lower bounds: on one version Ge (taking the version) comes
// before Gt.
std::strong_ordering compare_lower(const Interval& x, const Interval& y) {
  if (auto c = x.lower <=> y.lower; c != 0) return c;
  return (x.lower_op == BoundOp::Gt) <=> (y.lower_op == BoundOp::Gt);
}

// The order of upper bounds: on one version Lt before Le, and no upper bound
// above every other.
std::strong_ordering compare_upper(const Interval& x, const Interval& y) {
  if (!x.upper || !y.upper) return y.upper.has_value() <=> x.upper.has_value();
  if (auto c = *x.upper <=> *y.upper; c != 0) return c;
  return (*x.upper_op == BoundOp::Le) <=> (*y.upper_op == BoundOp::Le);
}

// x.lower lies below y.upper: touching bounds count only when both are
// inclusive. It holds for more y the higher y's upper bound is.
bool lower_below_upper(const Interval& x, const Interval& y) {
  if (!y.upper) return true;
  if (*y.upper_op == BoundOp::Le && x.lower_op == BoundOp::Ge) return x.lower <= *y.upper;
  return x.lower < *y.upper;
}

// x lies inside y.
bool fits(const Interval& x, const Interval& y) {
  return compare_lower(y, x) <= 0 && compare_upper(x, y) <= 0;
}

bool overlap(const Interval& x, const Interval& y) {
  return lower_below_upper(x, y) && lower_below_upper(y, x);
}

// The common part of two pieces, when it is not empty.
std::optional<Interval> intersect_pieces(const Interval& p, const Interval& q) {
  Interval out;
  const Interval& lo = compare_lower(p, q) >= 0 ? p : q;
  out.lower = lo.lower;
  out.lower_op = lo.lower_op;
  const Interval& up = compare_upper(p, q) <= 0 ? p : q;
  out.upper = up.upper;
  out.upper_op = up.upper_op;
  if (interval_is_empty(out)) return std::nullopt;
  return out;
}

// The intervals of r, those that hold a version, sorted by lower bound.
std::vector<const Interval*> by_lower(const Range& r) {
  std::vector<const Interval*> out;
  out.reserve(r.size());
  for (const Interval& i : r)
    if (!interval_is_empty(i)) out.push_back(&i);
  std::stable_sort(out.begin(), out.end(), [](const Interval* x, const Interval* y) {
    return compare_lower(*x, *y) < 0;
  });
  return out;
}

// Every piece of every interval, in order.
std::vector<Interval> pieces(const Range& r) {
  std::vector<Interval> out;
  for_each_range_piece(r, [&](const Interval& p) { out.push_back(p); });
  return out;
}

// The versions of r as sorted, disjoint intervals: overlapping or touching
// intervals (where one side takes the common version) merged.
Range disjoint_union(const Range& r) {
  Range out;
  for (const Interval* i : by_lower(r)) {
    if (!out.empty()) {
      Interval& last = *(out.end() - 1);
      const bool joins = !last.upper || i->lower < *last.upper ||
                         (i->lower == *last.upper &&
                          (i->lower_op == BoundOp::Ge || *last.upper_op == BoundOp::Le));
      if (joins) {
        if (compare_upper(*i, last) > 0) {
          last.upper = i->upper;
          last.upper_op = i->upper_op;
        }
        continue;
      }
    }
    out.push_back(*i);
  }
  return out;
}

// The non-empty intersections of every piece of p (outer) with every piece of
// q (inner), in pair order; nothing when more than `limit` pairs meet.
std::optional<Range> meet(const std::vector<Interval>& p, const std::vector<Interval>& q,
                          std::size_t limit) {
  Range out;
  if (p.size() * q.size() <= kPairwise) {
    for (const Interval& x : p)
      for (const Interval& y : q)
        if (auto i = intersect_pieces(x, y)) out.push_back(std::move(*i));
    return out;
  }
  // The non-empty pieces of q by lower bound, under a tree that keeps the
  // highest upper bound of each span of them: the pieces that meet x are
  // those of a prefix (lower below x's upper) whose upper lies above x's
  // lower, found by descending only into spans whose highest upper does.
  std::vector<std::size_t> order;
  for (std::size_t j = 0; j < q.size(); ++j)
    if (!interval_is_empty(q[j])) order.push_back(j);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compare_lower(q[a], q[b]) < 0;
  });
  std::size_t width = 1;
  while (width < order.size()) width *= 2;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> top(2 * width, kNone);  // an index into q
  for (std::size_t k = 0; k < order.size(); ++k) top[width + k] = order[k];
  for (std::size_t n = width - 1; n >= 1; --n) {
    const std::size_t l = top[2 * n], r = top[2 * n + 1];
    top[n] = r == kNone || (l != kNone && compare_upper(q[l], q[r]) >= 0) ? l : r;
  }
  std::vector<std::size_t> hits;
  std::size_t met = 0;
  for (const Interval& x : p) {
    if (interval_is_empty(x)) continue;
    const std::size_t prefix = static_cast<std::size_t>(
        std::partition_point(order.begin(), order.end(),
                             [&](std::size_t j) { return lower_below_upper(q[j], x); }) -
        order.begin());
    hits.clear();
    const auto collect = [&](auto& self, std::size_t n, std::size_t from, std::size_t to) -> void {
      if (from >= prefix || top[n] == kNone || !lower_below_upper(x, q[top[n]])) return;
      if (to - from == 1) {
        hits.push_back(top[n]);
        return;
      }
      const std::size_t mid = from + (to - from) / 2;
      self(self, 2 * n, from, mid);
      self(self, 2 * n + 1, mid, to);
    };
    collect(collect, 1, 0, width);
    if ((met += hits.size()) > limit) return std::nullopt;
    std::sort(hits.begin(), hits.end());
    for (std::size_t j : hits)
      if (auto i = intersect_pieces(x, q[j])) out.push_back(std::move(*i));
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
  if (a.size() * b.size() <= kPairwise) {
    for (const Interval& x : a) {
      if (interval_is_empty(x)) continue;
      for (const Interval& y : b)
        if (!interval_is_empty(y) && overlap(x, y)) return true;
    }
    return false;
  }
  // Of two intervals the one with the higher lower bound starts inside the
  // other exactly when its lower lies below the other's upper; so each
  // interval, in order of lower bounds, need only be held against the highest
  // upper bound of the other range seen so far.
  const std::vector<const Interval*> xs = by_lower(a), ys = by_lower(b);
  const Interval* high[2] = {nullptr, nullptr};
  for (std::size_t i = 0, j = 0; i < xs.size() || j < ys.size();) {
    const bool from_a = j == ys.size() || (i < xs.size() && compare_lower(*xs[i], *ys[j]) <= 0);
    const Interval* z = from_a ? xs[i++] : ys[j++];
    const Interval* other = high[from_a ? 1 : 0];
    if (other && lower_below_upper(*z, *other)) return true;
    const Interval*& own = high[from_a ? 0 : 1];
    if (!own || compare_upper(*z, *own) > 0) own = z;
  }
  return false;
}

bool range_is_subset(const Range& a, const Range& b) {
  if (a.size() * b.size() <= kPairwise) {
    for (const Interval& x : a) {
      if (interval_is_empty(x)) continue;
      if (std::none_of(b.begin(), b.end(), [&](const Interval& y) { return fits(x, y); }))
        return false;
    }
    return true;
  }
  // x fits in some y when, among the y whose lower bound is at most x's, the
  // highest upper bound is at least x's. An empty y never holds a non-empty x.
  const std::vector<const Interval*> ys = by_lower(b);
  std::vector<const Interval*> high(ys.size());
  for (std::size_t k = 0; k < ys.size(); ++k)
    high[k] = k > 0 && compare_upper(*high[k - 1], *ys[k]) >= 0 ? high[k - 1] : ys[k];
  for (const Interval& x : a) {
    if (interval_is_empty(x)) continue;
    const auto below = std::partition_point(ys.begin(), ys.end(), [&](const Interval* y) {
      return compare_lower(*y, x) <= 0;
    });
    if (below == ys.begin() || compare_upper(x, *high[below - ys.begin() - 1]) > 0) return false;
  }
  return true;
}

Range intersect_ranges(const Range& a, const Range& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (range_is_subset(a, b)) return a;
  if (range_is_subset(b, a)) return b;
  if (!ranges_intersect(a, b)) return a;

  const std::vector<Interval> pa = pieces(a), pb = pieces(b);
  std::optional<Range> out = meet(pa, pb, 2 * (pa.size() + pb.size()) + kMaxRangePieces);
  if (!out) {
    // Disjoint pieces meet in fewer pairs than there are pieces.
    out = meet(pieces(disjoint_union(a)), pieces(disjoint_union(b)), SIZE_MAX);
  }
  if (out->empty()) return a;
  return std::move(*out);
}

}  // namespace zul::semver
