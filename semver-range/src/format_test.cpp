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
           Case{">0.0.0", "*", "*"},
           Case{"^1 || ^1.2", "^1.0.0 || ^1.2.0", "^1 || ^1.2"},
           Case{">2.0.0 <1.0.0", ">2.0.0 <1.0.0", ">2 <1"},
           Case{">=1.2.3 <2.0.0 >=1.2.3", "^1.2.3", "^1.2.3"},
           Case{"^14.17.0 || ^16.13.0 || >=18.0.0", "^14.17.0 || ^16.13.0 || >=18.0.0",
                "^14.17 || ^16.13 || >=18"},
           Case{"<=18.0.0-rc.1", ">=0.0.0 <1.0.0 || ^1.0.0 || ^2.0.0 || ^3.0.0 || ^4.0.0 || "
                "^5.0.0 || ^6.0.0 || ^7.0.0 || ^8.0.0 || ^9.0.0 || ^10.0.0 || ^11.0.0 || "
                "^12.0.0 || ^13.0.0 || ^14.0.0 || ^15.0.0 || ^16.0.0 || ^17.0.0 || "
                ">=18.0.0 <=18.0.0-rc.1", ">=0 <1 || ^1 || ^2 || ^3 || ^4 || ^5 || ^6 || "
                "^7 || ^8 || ^9 || ^10 || ^11 || ^12 || ^13 || ^14 || ^15 || ^16 || ^17 || >=18 <=18"},
       }) {
    const Range r = range_of(c.range);
    EXPECT_EQ(format_range(r, Precision::Patch), c.patch) << c.range;
    EXPECT_EQ(format_range(r, Precision::Major), c.major) << c.range;
  }
  EXPECT_EQ(format_range(range_of("^18.2.0"), Precision::Minor), "^18.2");
  EXPECT_EQ(format_range(range_of(">=16.0.0 <18.0.5"), Precision::Minor),
            "^16.0 || ^17.0 || >=18.0 <18.0.5");
  EXPECT_EQ(format_range(Range{}, Precision::Patch), "*");
}

TEST(FormatVersionAtPrecision, TrailingZerosGoWithThePreRelease) {
  const Version rc = *Version::parse("20.0.0-rc.1+b");
  EXPECT_EQ(format_version_at_precision(rc, Precision::Major), "20");
  EXPECT_EQ(format_version_at_precision(rc, Precision::Minor), "20.0");
  EXPECT_EQ(format_version_at_precision(rc, Precision::Patch), "20.0.0-rc.1+b");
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
  const std::vector<std::uint32_t> majors{16, 17, 18, 300};
  struct Case {
    const char* range;
    const char* pieces;
  };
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
  EXPECT_EQ(split_interval_by_major(range_of(">=0.0.1 <256.0.0").front()).size(), 256u);
  EXPECT_EQ(split_interval_by_major(range_of(">=0.0.1 <256.0.1").front()).size(), 257u);
  EXPECT_EQ(split_interval_by_major(range_of(">=0.0.1 <257.0.0").front()).size(), 1u);
  const Range huge = range_of(">=0.0.1 <18446744073709551615.0.0");
  EXPECT_EQ(split_interval_by_major(huge.front()).size(), 1u);
  EXPECT_EQ(format_range(huge, Precision::Major), ">=0.0.1 <18446744073709551615");
  EXPECT_EQ(format_range(range_of("<=18446744073709551615.1.0"), Precision::Patch),
            ">=0.0.0 <=18446744073709551615.1.0");
}

std::vector<std::string> lines(const std::string& name) {
  std::ifstream in(std::string(ZUL_TESTDATA_DIR) + "/" + name);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Real-world ranges printed at patch precision read back as ranges that hold
// exactly the same versions.
TEST(FormatRange, RealRangesReadBackToTheSameVersions) {
  std::vector<Version> versions;
  for (const std::string& text : lines("versions.txt"))
    if (auto v = Version::parse(text)) versions.push_back(std::move(*v));
  const std::vector<std::string> corpus = lines("corpus.txt");
  ASSERT_GT(corpus.size(), 1000u);
  ASSERT_GT(versions.size(), 1000u);
  for (const std::string& text : corpus) {
    const auto r = parse_range(text);
    if (!r) continue;
    const std::string printed = format_range(*r, Precision::Patch);
    const auto back = parse_range(printed);
    ASSERT_TRUE(back) << text << " printed " << printed << ": " << back.error();
    for (const Version& v : versions)
      ASSERT_EQ(range_contains(*r, v), range_contains(*back, v))
          << text << " printed " << printed << " with " << v.to_string();
  }
}

}  // namespace
}  // namespace zul::semver
