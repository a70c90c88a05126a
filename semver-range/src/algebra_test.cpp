#include <gtest/gtest.h>

#include "notation.h"
#include "zul/semver/range.h"

namespace zul::semver {
namespace {

Interval interval(const char* lower, BoundOp lower_op, const char* upper, BoundOp upper_op) {
  return Interval{*Version::parse(lower), lower_op, *Version::parse(upper), upper_op};
}

TEST(IntervalIsEmpty, BoundsAndOperators) {
  using enum BoundOp;
  EXPECT_TRUE(interval_is_empty(interval("2.0.0", Gt, "2.0.0", Le)));
  EXPECT_TRUE(interval_is_empty(interval("2.0.0", Ge, "2.0.0", Lt)));
  EXPECT_TRUE(interval_is_empty(interval("3.0.0", Ge, "2.0.0", Le)));
  EXPECT_FALSE(interval_is_empty(interval("2.0.0", Ge, "2.0.0", Le)));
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
  EXPECT_FALSE(ranges_intersect(Range{}, range_of("*")));
}

TEST(RangeIsSubset, EachIntervalInOneInterval) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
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
  EXPECT_EQ(notation(intersect_ranges(range_of(">=0.5.0 <18446744073709551615.0.0"),
                                      range_of("<2.5.0"))),
            "[0.5.0, 1.0.0), [1.0.0, 2.0.0), [2.0.0, 2.5.0)");
  // Just below the pair limit the per-major pieces are exact; above it the
  // intervals meet whole.
  const Range a = intersect_ranges(range_of(">=1.0.1 <256.0.0"), range_of(">=1.5.0 <256.5.0"));
  ASSERT_EQ(a.size(), 255u);
  EXPECT_EQ(notation(a[0]), "[1.5.0, 2.0.0)");
  EXPECT_EQ(notation(a[254]), "[255.0.0, 256.0.0)");
  EXPECT_EQ(notation(intersect_ranges(range_of(">=0.0.1 <256.0.0"), range_of(">=0.5.0 <256.5.0"))),
            "[0.5.0, 256.0.0)");
}

}  // namespace
}  // namespace zul::semver
