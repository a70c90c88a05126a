/*
 * Checks how ranges are printed and cut into per-major pieces. Tables fix the exact text at the
 * different precisions and the exact pieces, including wide spans that stay whole. The last test
 * checks a property instead: a range printed at patch precision and parsed again must hold the
 * same versions. It takes ranges and versions from data files, adds awkward pre-release bounds and
 * their pairwise intersections, and uses probes_near to test versions right at each range's own
 * bounds.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "notation.h"
#include "zul/semver/range.h"

namespace zul::semver {
namespace {

TEST(FormatRange, PatchAndMajorPrecision) {
  struct Case {
    const char* range;
    const char* patch;
    const char* major;
  };
  // Intervals are cut by major, then each piece gets its shortest form. An exclusive upper bound
  // inside the next major leaves >=16.2.0 <17.1.0 whole, while the inclusive <=17.1.0 is cut at
  // 17.0.0. >=0.5.0 <1.0.0 cannot become a caret, since ^0.5.0 ends at 0.6.0. For <=18.0.0-rc.1
  // the last piece starts at 18.0.0-0, because a piece from 18.0.0 up to that bound would be
  // empty.
  for (const Case& c : {
           Case{"^1.2.3", "^1.2.3", "^1.2.3"},
           Case{">=16.0.0", ">=16.0.0", ">=16"},
           Case{"^18.2.0", "^18.2.0", "^18.2"},
           Case{">=16.0.0 <20.0.0", "^16.0.0 || ^17.0.0 || ^18.0.0 || ^19.0.0",
                "^16 || ^17 || ^18 || ^19"},
           Case{">=16.0.0 <20.5.0",
                "^16.0.0 || ^17.0.0 || ^18.0.0 || ^19.0.0 || >=20.0.0 <20.5.0",
                "^16 || ^17 || ^18 || ^19 || >=20 <20.5"},
           Case{">16.0.0 <18.0.0", ">16.0.0 <17.0.0 || ^17.0.0", ">16 <17 || ^17"},
           Case{">=16.2.0 <17.1.0", ">=16.2.0 <17.1.0", ">=16.2 <17.1"},
           Case{">=16.2.0 <=17.1.0", "^16.2.0 || >=17.0.0 <=17.1.0", "^16.2 || >=17 <=17.1"},
           Case{">=16.0.0 <=17.0.0", "^16.0.0 || 17.0.0", "^16 || 17"},
           Case{"1.2.3", "1.2.3", "1.2.3"},
           Case{"1.0.0", "1.0.0", "1"},
           Case{"1.2.3-rc.1", "1.2.3-rc.1", "1.2.3-rc.1"},
           Case{"^0.2.3", "^0.2.3", "^0.2.3"},
           Case{"^0.0.3", "^0.0.3", "^0.0.3"},
           Case{">=0.0.3 <0.1.0", ">=0.0.3 <0.1.0", ">=0.0.3 <0.1"},
           Case{"^0.0", ">=0.0.0 <0.1.0", ">=0 <0.1"},
           Case{">=0.5.0 <1.0.0", ">=0.5.0 <1.0.0", ">=0.5 <1"},
           Case{"*", "*", "*"},
           // At patch precision only what reads back as the same versions.
           Case{">0.0.0", ">0.0.0", "*"},
           Case{">=0.0.0-0", ">=0.0.0-0", "*"},
           Case{"^1 || ^1.2", "^1.0.0 || ^1.2.0", "^1 || ^1.2"},
           Case{">2.0.0 <1.0.0", ">2.0.0 <1.0.0", ">2 <1"},
           Case{">=1.2.3 <2.0.0 >=1.2.3", "^1.2.3", "^1.2.3"},
           Case{"^14.17.0 || ^16.13.0 || >=18.0.0", "^14.17.0 || ^16.13.0 || >=18.0.0",
                "^14.17 || ^16.13 || >=18"},
           Case{"<=18.0.0-rc.1", ">=0.0.0 <1.0.0 || ^1.0.0 || ^2.0.0 || ^3.0.0 || ^4.0.0 || "
                "^5.0.0 || ^6.0.0 || ^7.0.0 || ^8.0.0 || ^9.0.0 || ^10.0.0 || ^11.0.0 || "
                "^12.0.0 || ^13.0.0 || ^14.0.0 || ^15.0.0 || ^16.0.0 || ^17.0.0 || "
                ">=18.0.0-0 <=18.0.0-rc.1", ">=0 <1 || ^1 || ^2 || ^3 || ^4 || ^5 || ^6 || "
                "^7 || ^8 || ^9 || ^10 || ^11 || ^12 || ^13 || ^14 || ^15 || ^16 || ^17 || >=18 <=18"},
       }) {
    const Range r = range_of(c.range);
    EXPECT_EQ(format_range(r, Precision::Patch), c.patch) << c.range;
    // Text at this precision need not read back as the same versions: the single version 17.0.0
    // prints as 17, which as a range stands for the whole major.
    EXPECT_EQ(format_range(r, Precision::Major), c.major) << c.range;
  }
  EXPECT_EQ(format_range(range_of("^18.2.0"), Precision::Minor), "^18.2");
  // The patch of 18.0.5 is not zero, so that bound prints in full even at minor precision, while
  // 18.0.0 is shortened.
  EXPECT_EQ(format_range(range_of(">=16.0.0 <18.0.5"), Precision::Minor),
            "^16.0 || ^17.0 || >=18.0 <18.0.5");
  EXPECT_EQ(format_range(Range{}, Precision::Patch), "*");
}

TEST(FormatVersionAtPrecision, TrailingZerosGoWithThePreRelease) {
  // With a patch of 0 the shorter precisions drop the patch, the pre-release and the build
  // together.
  const Version rc = *Version::parse("20.0.0-rc.1+b");
  EXPECT_EQ(format_version_at_precision(rc, Precision::Major), "20");
  EXPECT_EQ(format_version_at_precision(rc, Precision::Minor), "20.0");
  EXPECT_EQ(format_version_at_precision(rc, Precision::Patch), "20.0.0-rc.1+b");
  // A patch other than 0 forces the full text at each precision, pre-release included.
  const Version v = *Version::parse("20.1.5-rc.1");
  for (Precision p : {Precision::Major, Precision::Minor, Precision::Patch})
    EXPECT_EQ(format_version_at_precision(v, p), "20.1.5-rc.1");
  EXPECT_EQ(format_version_at_precision(*Version::parse("20.1.0"), Precision::Major), "20.1");
}

TEST(SplitIntervalByMajor, PiecesAtTheEdges) {
  struct Case {
    const char* range;
    const char* pieces;
  };
  // The first piece keeps the interval's own lower bound and operator, here (16.2.0-beta; later
  // pieces start inclusively at their major's .0.0.
  for (const Case& c : {
           Case{">=16.2.0", "[16.2.0, +inf)"},
           Case{">=16.2.0 <17.1.0", "[16.2.0, 17.1.0)"},
           Case{">=16.2.0 <17.0.0", "[16.2.0, 17.0.0)"},
           Case{">=16.2.0 <=16.9.0", "[16.2.0, 16.9.0]"},
           Case{">16.2.0-beta <18.0.0", "(16.2.0-beta, 17.0.0), [17.0.0, 18.0.0)"},
           // A pre-release upper bound of H.0.0: no last piece when exclusive,
           // an empty one when inclusive.
           Case{">=16.0.0 <18.0.0-rc.1", "[16.0.0, 17.0.0), [17.0.0, 18.0.0)"},
           Case{">=16.0.0 <=18.0.0-rc.1",
                "[16.0.0, 17.0.0), [17.0.0, 18.0.0), [18.0.0, 18.0.0-rc.1]"},
           Case{">=16.0.0 <=17.0.0", "[16.0.0, 17.0.0), [17.0.0, 17.0.0]"},
       }) {
    EXPECT_EQ(notation(split_interval_by_major(range_of(c.range).front())), c.pieces) << c.range;
  }
}

// The split kept to some majors, also where the whole split is too wide to
// walk.
TEST(SplitIntervalOnMajors, FilteredSplitAtAnySpan) {
  // Must stay sorted in ascending order, because split_interval_on_majors looks majors up by
  // binary search.
  const std::vector<std::uint32_t> majors{16, 17, 18, 300};
  struct Case {
    const char* range;
    const char* pieces;
  };
  // An interval that stays whole is filed under the major of its lower bound: >=15.0.0 <16.5.0
  // gives nothing although 16 is listed, and >=16.2.0 <17.1.0 comes out once, not for 17 again.
  // Unlike the full split, >=1.0.0 <1000.0.0 is still cut here, as only listed majors are visited.
  for (const Case& c : {
           Case{">16.2.0-beta <18.0.0", "(16.2.0-beta, 17.0.0), [17.0.0, 18.0.0)"},
           Case{">=16.0.0 <=18.0.0-rc.1", "[16.0.0, 17.0.0), [17.0.0, 18.0.0), [18.0.0, 18.0.0-rc.1]"},
           Case{">=16.2.0 <17.1.0", "[16.2.0, 17.1.0)"},
           Case{">=15.0.0 <16.5.0", ""},
           Case{">=1.0.0 <1000.0.0",
                "[16.0.0, 17.0.0), [17.0.0, 18.0.0), [18.0.0, 19.0.0), [300.0.0, 301.0.0)"},
           Case{">=17.5.0 <=300.1.0", "[17.5.0, 18.0.0), [18.0.0, 19.0.0), [300.0.0, 300.1.0]"},
       }) {
    EXPECT_EQ(notation(split_interval_on_majors(range_of(c.range).front(), majors)), c.pieces) << c.range;
  }
}

TEST(SplitIntervalByMajor, WideSpansStayWhole) {
  // The limit does not go by the number of pieces alone: <256.0.1 and <257.0.0 would both give
  // majors 0 to 256, but only the first is cut.
  EXPECT_EQ(split_interval_by_major(range_of(">=0.0.1 <256.0.0").front()).size(), 256u);
  EXPECT_EQ(split_interval_by_major(range_of(">=0.0.1 <256.0.1").front()).size(), 257u);
  EXPECT_EQ(split_interval_by_major(range_of(">=0.0.1 <257.0.0").front()).size(), 1u);
  const Range huge = range_of(">=0.0.1 <18446744073709551615.0.0");
  EXPECT_EQ(split_interval_by_major(huge.front()).size(), 1u);
  EXPECT_EQ(format_range(huge, Precision::Major), ">=0.0.1 <18446744073709551615");
  EXPECT_EQ(format_range(range_of("<=18446744073709551615.1.0"), Precision::Patch),
            ">=0.0.0 <=18446744073709551615.1.0");
}

// A file that cannot be opened yields an empty vector rather than an error, so callers have to
// check the size.
std::vector<std::string> lines(const std::string& name) {
  std::ifstream in(std::string(ZUL_TESTDATA_DIR) + "/" + name);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Versions close to every bound of r: the bound with and without its
// pre-release and build, the first pre-releases of its release and of the
// next patch, the pre-release just after it, and its neighbouring patches.
std::vector<Version> probes_near(const Range& r) {
  std::vector<Version> out;
  const auto add = [&](Version v) { out.push_back(std::move(v)); };
  // Works on a copy of v. The first character alone decides whether an identifier is numeric, so
  // pass either all digits or text that starts with a non-digit.
  const auto with_pre = [](Version v, std::initializer_list<const char*> ids) {
    v.pre.clear();
    for (const char* id : ids) v.pre.push_back(PreId{id[0] >= '0' && id[0] <= '9', id});
    return v;
  };
  for (const Interval& i : r) {
    // The null pointer stands for a missing upper bound and is skipped.
    for (const Version* b : {&i.lower, i.upper ? &*i.upper : nullptr}) {
      if (!b) continue;
      Version v = *b;
      v.build.clear();
      add(v);
      // Build metadata has no part in version precedence, so this probe should be treated like v
      // by both ranges.
      Version built = v;
      built.build = "b";
      add(built);
      Version next = v;
      if (v.has_pre()) {
        // Appending .0 gives the very next version, 1.2.3-rc.1.0 after 1.2.3-rc.1, which tells an
        // inclusive bound from an exclusive one.
        next.pre.push_back(PreId{true, "0"});
        add(next);
        Version release = v;
        release.pre.clear();
        add(release);
      }
      add(with_pre(v, {"0"}));
      add(with_pre(v, {"x"}));
      add(with_pre(v, {"rc", "1"}));
      Version up = v;
      up.pre.clear();
      ++up.patch;
      add(up);
      add(with_pre(up, {"0"}));
      // up is already one patch higher, so subtracting 2 lands one below v: 1.2.3 goes to 1.2.4
      // and then 1.2.2. Without the check, a patch of 0 would wrap around to the 64-bit maximum.
      if (v.patch > 0) {
        Version down = up;
        down.patch -= 2;
        add(down);
        add(with_pre(down, {"0"}));
      }
    }
  }
  return out;
}

// Printed at patch precision, r reads back as a range that holds exactly the
// versions r holds.
void expect_round_trip(const Range& r, const std::vector<Version>& versions, const std::string& what) {
  // Patch precision is required here, since the others shorten bounds and may change what the text
  // holds.
  const std::string printed = format_range(r, Precision::Patch);
  const auto back = parse_range(printed);
  ASSERT_TRUE(back) << what << " printed " << printed << ": " << back.error();
  // Membership is compared, not intervals, because printing may cut one interval into several. A
  // failed ASSERT leaves only this function, so the caller goes on with the next range.
  for (const std::vector<Version>& set : {versions, probes_near(r)})
    for (const Version& v : set)
      ASSERT_EQ(range_contains(r, v), range_contains(*back, v))
          << what << " printed " << printed << " with " << v.to_string();
}

TEST(FormatRange, PrintedRangesHoldTheSameVersions) {
  std::vector<Version> versions;
  for (const std::string& text : lines("versions.txt"))
    if (auto v = Version::parse(text)) versions.push_back(std::move(*v));
  // Stops the test when the data is missing or mostly unreadable; with no versions or texts the
  // loops would pass having checked little.
  ASSERT_GT(versions.size(), 1000u);
  std::vector<std::string> texts = lines("corpus.txt");
  ASSERT_GT(texts.size(), 1000u);
  // Pre-release bounds that no single form reads back as.
  const std::vector<std::string> tricky = {
      ">=1.2.3-rc.1 <1.2.4", "^0-0", "~0-a", "^0.0-rc.1", "^0.0.0-a", ">=0.0.0-0",
      ">0.0.0", ">0.0.0-a", "<2.0.0-rc.1 >=1.2.3", "<0.0.1-rc.1 >=0.0.0", "0.0.0-a - 0.0.0-b",
      "0.0.0-a - 0.0.0-a", ">0.0.0-x", "0.0.0-b - 0.0.0-a", "0.0.0-a - 1.2.3-x",
      "0.0.0-a - 0", "0.0.0-rc.1 - 0.2", ">=1.2.3-rc.1 <=1.2.3-rc.1", "1.2.3-rc.1 - 2.0.0-rc.1",
      ">=1.2.3-rc.1 <1.2.4-rc.1", "<=1.2.3", ">=0.0.0-0 <1.0.0 || ^1.2.3-x",
  };
  texts.insert(texts.end(), tricky.begin(), tricky.end());
  // Keeps the source text beside the range so that a failure can name it.
  struct Parsed {
    std::string text;
    Range range;
  };
  // Texts that do not parse are left out, while the order of the others is kept, which the index
  // below relies on.
  std::vector<Parsed> ranges;
  for (const std::string& text : texts)
    if (auto r = parse_range(text)) ranges.push_back({text, std::move(*r)});
  for (const Parsed& r : ranges) expect_round_trip(r.range, versions, r.text);
  // Intersections bring bounds of both sides together.
  ASSERT_EQ(ranges.back().text, tricky.back());
  // The tricky texts were appended last, so with all of them parsed they fill the end of the list.
  // Their 22 ranges make 484 ordered pairs; both orders are tried because intersect_ranges returns
  // its first operand when the two share nothing.
  const std::size_t first = ranges.size() - tricky.size();
  for (std::size_t k = first; k < ranges.size(); ++k)
    for (std::size_t m = first; m < ranges.size(); ++m)
      expect_round_trip(intersect_ranges(ranges[k].range, ranges[m].range), versions,
                        ranges[k].text + " & " + ranges[m].text);
}

}  // namespace
}  // namespace zul::semver
