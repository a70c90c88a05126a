/*
 * Checks the set operations on version ranges in three ways. Tables of range texts go through
 * range_of, and results come back from notation as bracket text, so a wrong operator shows as a
 * wrong bracket. Random ranges are then compared with reference_overlap and reference_fits, plain
 * pairwise rules that also help build the expected intersection piece by piece. Other tests use
 * inputs so wide or so long that walking their majors or pairs would take far too much time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "notation.h"
#include "zul/semver/range.h"

namespace zul::semver {
namespace {

// Both texts must parse, as the results are dereferenced unchecked. An upper bound is set in any
// case, so the unbounded interval tested below comes from range_of instead.
Interval interval(const char* lower, BoundOp lower_op, const char* upper, BoundOp upper_op) {
  return Interval{*Version::parse(lower), lower_op, *Version::parse(upper), upper_op};
}

TEST(IntervalIsEmpty, BoundsAndOperators) {
  using enum BoundOp;
  // With equal bounds, one exclusive end is enough to empty the interval; with both ends inclusive
  // it still holds 2.0.0 itself.
  EXPECT_TRUE(interval_is_empty(interval("2.0.0", Gt, "2.0.0", Le)));
  EXPECT_TRUE(interval_is_empty(interval("2.0.0", Ge, "2.0.0", Lt)));
  EXPECT_TRUE(interval_is_empty(interval("3.0.0", Ge, "2.0.0", Le)));
  EXPECT_FALSE(interval_is_empty(interval("2.0.0", Ge, "2.0.0", Le)));
  // No release lies between these bounds, but 2.0.1-rc.1 does, so the interval counts as
  // non-empty.
  EXPECT_FALSE(interval_is_empty(interval("2.0.0", Gt, "2.0.1", Lt)));
  EXPECT_FALSE(interval_is_empty(range_of(">99.0.0").front()));
}

TEST(RangesIntersect, TouchingBoundsNeedBothInclusive) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  for (const Case& c : {
           Case{">=1.0.0 <2.0.0", ">=2.0.0", false},
           Case{"<=2.0.0", ">=2.0.0", true},
           Case{"<=2.0.0", ">2.0.0", false},
           Case{"^1", "^2", false},
           Case{"^1 || ^3", "^2 || ^3.5", true},
           // Version order only: no pre-release rule here.
           Case{"^1.0.0", "2.0.0-rc.1", true},
           // Empty intervals share nothing, not even with everything.
           Case{">2.0.0 <1.0.0", "*", false},
           Case{"<*", "*", false},
       }) {
    EXPECT_EQ(ranges_intersect(range_of(c.a), range_of(c.b)), c.expected) << c.a << " & " << c.b;
    EXPECT_EQ(ranges_intersect(range_of(c.b), range_of(c.a)), c.expected) << c.b << " & " << c.a;
  }
  // A range without intervals meets nothing here, although format_range prints it as * and
  // intersect_ranges returns the other side for it.
  EXPECT_FALSE(ranges_intersect(Range{}, range_of("*")));
}

TEST(RangeIsSubset, EachIntervalInOneInterval) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  // A single interval of b has to hold the whole interval of a. [1.2.0, 2.0.0) is covered by
  // [1.0.0, 1.5.0) and [1.5.0, 2.0.0) together, yet the answer is false because neither holds it
  // alone.
  for (const Case& c : {
           Case{"^1.2.0", "^1", true},
           Case{"^1", "^1.2.0", false},
           Case{"^1.2.0", ">=1.0.0 <1.5.0 || >=1.5.0 <2.0.0", false},
           Case{"^1.2.0 || ^3", "^1 || >=3", true},
           Case{">=1.0.0", "^1", false},
           Case{"^1", "*", true},
           Case{">=1.0.0 <=2.0.0", "^1", false},
           Case{">1.0.0 <2.0.0", ">=1.0.0 <2.0.0", true},
           Case{">=1.0.0 <2.0.0", ">1.0.0 <2.0.0", false},
           Case{">2.0.0 <1.0.0", "^5", true},
       }) {
    EXPECT_EQ(range_is_subset(range_of(c.a), range_of(c.b)), c.expected) << c.a << " in " << c.b;
  }
  // A range whose only interval is empty lies in anything, even in nothing.
  EXPECT_TRUE(range_is_subset(range_of(">2.0.0 <1.0.0"), Range{}));
  EXPECT_TRUE(range_is_subset(Range{}, range_of("^1")));
}

TEST(IntersectRanges, OrderOfTests) {
  struct Case {
    const char* a;
    const char* b;
    const char* expected;
  };
  // When one side lies within the other, the inner side comes back; when they share nothing, the
  // first operand does: ^1 with ^2 gives [1.0.0, 2.0.0), and swapped [2.0.0, 3.0.0). A non-empty
  // result is therefore no proof of an overlap; ranges_intersect answers that.
  for (const Case& c : {
           Case{"^1.2.0", "^1", "[1.2.0, 2.0.0)"},
           Case{"^1", "^1.2.0", "[1.2.0, 2.0.0)"},
           Case{"^1", "^2", "[1.0.0, 2.0.0)"},
           Case{"^2", "^1", "[2.0.0, 3.0.0)"},
           Case{">=16.0.0", "<20.0.0",
                "[16.0.0, 17.0.0), [17.0.0, 18.0.0), [18.0.0, 19.0.0), [19.0.0, 20.0.0)"},
           Case{">=1.0.0 <3.0.0", ">=2.5.0", "[2.5.0, 3.0.0)"},
           Case{">=1.5.0", "^1.0.0 || ^2.0.0", "[1.5.0, 2.0.0), [2.0.0, 3.0.0)"},
           Case{"^1.0.0 || ^2.0.0", ">=1.5.0", "[1.5.0, 2.0.0), [2.0.0, 3.0.0)"},
           // Bounds on the same version: the exclusive operator wins.
           Case{">1.0.0 <=3.0.0", ">=1.0.0 <3.0.0", "(1.0.0, 2.0.0), [2.0.0, 3.0.0)"},
           Case{"<=2.0.0", ">=2.0.0", "[2.0.0, 2.0.0]"},
           Case{">=1.0.0 <2.0.0", "2.0.0-rc.1", "[2.0.0-rc.1, 2.0.0-rc.1]"},
       }) {
    EXPECT_EQ(notation(intersect_ranges(range_of(c.a), range_of(c.b))), c.expected)
        << c.a << " & " << c.b;
  }
  // With one side empty the other is copied, empty intervals and all.
  const Range odd = range_of(">2.0.0 <1.0.0 || ^1");
  EXPECT_EQ(intersect_ranges(Range{}, odd), odd);
  EXPECT_EQ(intersect_ranges(odd, Range{}), odd);
}

// Spans of majors far too wide to enumerate: the same versions, computed
// from whole intervals, at once.
TEST(IntersectRanges, HugeSpansStayWhole) {
  EXPECT_EQ(notation(intersect_ranges(range_of(">=0.0.1 <18446744073709551615.0.0"),
                                      range_of(">=1.0.0"))),
            "[1.0.0, 18446744073709551615.0.0)");
  EXPECT_EQ(notation(intersect_ranges(range_of(">=0.0.1 <18446744073709551615.0.0"),
                                      range_of(">=1.0.0 <=18446744073709551615.5.0"))),
            "[1.0.0, 18446744073709551615.0.0)");
  // Only the first side is too wide to cut. The second still falls into majors 0, 1 and 2, and its
  // cuts shape the result.
  EXPECT_EQ(notation(intersect_ranges(range_of(">=0.5.0 <18446744073709551615.0.0"),
                                      range_of("<2.5.0"))),
            "[0.5.0, 1.0.0), [1.0.0, 2.0.0), [2.0.0, 2.5.0)");
  // Many pieces on both sides still meet piece by piece.
  const Range a = intersect_ranges(range_of(">=0.0.1 <256.0.0"), range_of(">=0.5.0 <256.5.0"));
  // The second range also has a piece for major 256, which meets nothing in the first, so majors 0
  // to 255 remain.
  ASSERT_EQ(a.size(), 256u);
  EXPECT_EQ(notation(a[0]), "[0.5.0, 1.0.0)");
  EXPECT_EQ(notation(a[255]), "[255.0.0, 256.0.0)");
}

// A range whose pieces would be too many to list keeps its intervals whole.
TEST(IntersectRanges, RangesWithTooManyPiecesStayWhole) {
  std::string wide;
  // Cut by major, 300 copies of 256 pieces would make 76800.
  for (int k = 0; k < 300; ++k) wide += (k ? " || " : "") + std::string(">=0.0.1 <256.0.0");
  // ^300 meets nothing, but it keeps this side from being a subset of the other, which would
  // return it unchanged instead of one result per copy.
  const Range r = intersect_ranges(range_of(wide), range_of(">=0.5.0 <=0.6.0 || ^300"));
  ASSERT_EQ(r.size(), 300u);
  EXPECT_EQ(notation(r[299]), "[0.5.0, 0.6.0]");
  // The printed interval has 16 characters and each of the 299 separators 4, so the length shows
  // that printing left the intervals whole too.
  EXPECT_EQ(format_range(range_of(wide), Precision::Patch).size(), 300 * 16 + 299 * 4);
}

// The pairwise definitions, against which the sweeps that large
// ranges take are checked.
bool reference_overlap(const Interval& x, const Interval& y) {
  // Tells whether l starts no later than u ends; a tie counts only when both bounds are inclusive.
  const auto below = [](const Interval& l, const Interval& u) {
    if (!u.upper) return true;
    if (*u.upper_op == BoundOp::Le && l.lower_op == BoundOp::Ge) return l.lower <= *u.upper;
    return l.lower < *u.upper;
  };
  // The emptiness checks are needed because bounds in reverse order can pass both comparisons:
  // >2.0.0 <1.0.0 against * has no upper bound to exceed on one side, and 0.0.0 < 1.0.0 on the
  // other.
  return !interval_is_empty(x) && !interval_is_empty(y) && below(x, y) && below(y, x);
}

// Whether y holds all of x by its bounds alone. Emptiness is not looked at, so callers must accept
// an empty x beforehand.
bool reference_fits(const Interval& x, const Interval& y) {
  // If x includes its lower bound and y excludes its own, a tie would leave that one version
  // outside y, so y has to start strictly lower. The upper bounds follow the same rule.
  const bool lower_ok = (y.lower_op == BoundOp::Gt && x.lower_op == BoundOp::Ge)
                            ? y.lower < x.lower
                            : y.lower <= x.lower;
  if (!lower_ok) return false;
  if (!y.upper) return true;
  if (!x.upper) return false;
  if (*x.upper_op == BoundOp::Le && *y.upper_op == BoundOp::Lt) return *x.upper < *y.upper;
  return *x.upper <= *y.upper;
}

// Random ranges over few versions, so bounds often tie and touch.
class RandomRanges {
 public:
  // Bounds are drawn independently, so a lower bound may exceed its upper one and give an empty
  // interval. One interval in five, on average, has no upper bound.
  Range next(std::size_t size) {
    Range r;
    for (std::size_t k = 0; k < size; ++k) {
      Interval i;
      i.lower = version();
      i.lower_op = coin() ? BoundOp::Ge : BoundOp::Gt;
      if (pick(5) > 0) {
        i.upper = version();
        i.upper_op = coin() ? BoundOp::Lt : BoundOp::Le;
      }
      r.push_back(std::move(i));
    }
    return r;
  }

 private:
  bool coin() { return pick(2) == 0; }
  std::uint64_t pick(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(gen_); }
  Version version() {
    Version v;
    v.major = pick(4);
    v.minor = pick(3);
    v.patch = pick(2);
    if (pick(4) == 0) v.pre.push_back(PreId{false, coin() ? "a" : "b"});
    return v;
  }
  // The fixed seed gives the same ranges on each run with the same standard library, so a failing
  // round can be repeated.
  std::mt19937_64 gen_{20261226};
};

TEST(RangeAlgebra, LargeRangesAgreeWithThePairwiseDefinitions) {
  RandomRanges random;
  for (int round = 0; round < 300; ++round) {
    // Sizes run through 1 to 40 and 1 to 37 out of step, so small ranges also meet large ones:
    // round 10 pairs 11 intervals with 34.
    const Range a = random.next(1 + round % 40), b = random.next(1 + (round * 7) % 37);
    bool meets = false;
    for (const Interval& x : a)
      for (const Interval& y : b) meets = meets || reference_overlap(x, y);
    EXPECT_EQ(ranges_intersect(a, b), meets) << notation(a) << " & " << notation(b);
    const auto subset = [](const Range& x, const Range& y) {
      return std::ranges::all_of(x, [&](const Interval& i) {
        return interval_is_empty(i) ||
               std::ranges::any_of(y, [&](const Interval& j) { return reference_fits(i, j); });
      });
    };
    EXPECT_EQ(range_is_subset(a, b), subset(a, b)) << notation(a) << " in " << notation(b);
    EXPECT_EQ(range_is_subset(b, a), subset(b, a)) << notation(b) << " in " << notation(a);
    // Subsets and disjoint ranges make intersect_ranges hand back an operand as it is, which the
    // pairwise construction below does not describe.
    if (subset(a, b) || subset(b, a) || !meets) continue;
    // Pair order: every piece of a against every piece of b.
    Range expected;
    for (const Interval& x : a)
      for (const Interval& p : split_interval_by_major(x))
        for (const Interval& y : b)
          for (const Interval& q : split_interval_by_major(y)) {
            // For disjoint pieces this is just p again, so the result counts only after
            // reference_overlap confirms that they meet.
            const Range common = intersect_ranges(Range{p}, Range{q});
            if (reference_overlap(p, q)) expected.push_back(common.front());
          }
    EXPECT_EQ(notation(intersect_ranges(a, b)), notation(expected))
        << notation(a) << " & " << notation(b);
  }
}

// Tens of thousands of alternatives on both sides cost about their number,
// also where every interval of one side meets every interval of the other.
TEST(RangeAlgebra, ManyAlternativesStayNearLinear) {
  constexpr int n = 20000;
  std::string exact, spans, repeated_a, repeated_b;
  for (int k = 0; k < n; ++k) {
    const std::string sep = k ? " || " : "";
    exact += sep + "1." + std::to_string(k) + ".0";
    // Span k runs from 1.k.1 to 1.(k+1).5, so it holds the exact version 1.(k+1).0 and overlaps
    // the next span.
    spans += sep + "1." + std::to_string(k) + ".1 - 1." + std::to_string(k + 1) + ".5";
    repeated_a += sep + "^1.0.0";
    // The extra ^3 and ^4 used below keep either side from being a subset of the other, which
    // would end the work before the 400 million meeting pairs matter.
    repeated_b += sep + ">=1.0.0 <1.5.0";
  }
  const Range a = range_of(exact), b = range_of(spans);
  EXPECT_FALSE(ranges_intersect(a, range_of("^2 || <1")));
  EXPECT_TRUE(ranges_intersect(a, b));
  EXPECT_FALSE(range_is_subset(a, b));
  EXPECT_FALSE(range_is_subset(b, a));
  EXPECT_TRUE(range_is_subset(a, range_of(spans + " || " + exact)));
  const Range ab = intersect_ranges(a, b);
  // 1.0.0 lies before the first span; each later exact version falls into just one, which leaves
  // 19999 results.
  ASSERT_EQ(ab.size(), static_cast<std::size_t>(n - 1));
  EXPECT_EQ(notation(ab[0]), "[1.1.0, 1.1.1)");
  // Every pair meets: the disjoint unions are intersected instead.
  EXPECT_EQ(notation(intersect_ranges(range_of(repeated_a + " || ^3"),
                                      range_of(repeated_b + " || ^4"))),
            "[1.0.0, 1.5.0)");
}

}  // namespace
}  // namespace zul::semver
