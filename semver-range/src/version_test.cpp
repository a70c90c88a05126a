/*
 * Checks version parsing, printing and ordering through the public functions alone. Accepted texts
 * must print back unchanged, refused ones must give the exact error message, and a sorted list
 * must keep its order. A changed message in the parser or in the quoting of characters therefore
 * fails here too.
 */
#include <gtest/gtest.h>

#include "zul/semver/version.h"

namespace zul::semver {
namespace {

TEST(VersionParse, ReadsAndPrintsStrictVersions) {
  // Covers the largest 64-bit number, a lone 0 and an inner hyphen in a pre-release, and build.05,
  // whose leading zero is allowed only in build metadata.
  for (const char* text : {"0.0.0", "1.2.3", "18446744073709551615.0.1", "1.2.3-rc.1",
                           "1.2.3-0.alpha-1.x", "1.2.3+build.05", "1.2.3-beta+exp.sha.5114f85"}) {
    auto v = Version::parse(text);
    // The message is evaluated only on failure, so v.error() is not called on a parsed version;
    // ASSERT also stops the test before v is dereferenced.
    ASSERT_TRUE(v) << text << ": " << v.error();
    EXPECT_EQ(v->to_string(), text);
  }
  auto v = Version::parse("1.2.3-rc.10+b");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->patch, 3u);
  ASSERT_EQ(v->pre.size(), 2u);
  EXPECT_FALSE(v->pre[0].numeric);
  EXPECT_TRUE(v->pre[1].numeric);
  EXPECT_EQ(v->build, "b");
}

TEST(VersionParse, RefusesWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  for (const Case& c : {
           Case{"", "empty string, expected a semver version"},
           Case{"1.2", "unexpected end of input while parsing patch version number"},
           Case{"v1.2.3", "unexpected character 'v' while parsing major version number"},
           Case{"01.2.3", "invalid leading zero in major version number"},
           Case{"1.2.3 ", "unexpected character ' ' after patch version number"},
           Case{"1.2.3.4", "unexpected character '.' after patch version number"},
           Case{"18446744073709551616.0.0",
                "value of major version number exceeds the 64-bit maximum"},
           Case{"1.2.3-", "empty identifier segment in pre-release"},
           Case{"1.2.3-a..b", "empty identifier segment in pre-release"},
           Case{"1.2.3-01", "invalid leading zero in pre-release identifier"},
           Case{"1.2.3-é", "unexpected character 'é' in pre-release"},
           Case{"1.2.3+", "empty identifier segment in build metadata"},
       }) {
    auto v = Version::parse(c.text);
    // Must be an ASSERT: error() may be read only when parsing failed.
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error(), c.reason) << c.text;
  }
}

TEST(VersionOrder, FollowsPrecedenceThenBuild) {
  // Each strictly below the next.
  const char* ascending[] = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.0+1", "1.0.0+2", "1.0.0+10",
      "1.0.0+010", "1.0.0+a", "1.0.0+a.b", "1.0.1", "1.1.0", "2.0.0",
      "18446744073709551615.0.0"};
  // Comparing neighbours is enough for a transitive order; i + 1 keeps the second index inside the
  // array.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const Version a = *Version::parse(ascending[i]);
    const Version b = *Version::parse(ascending[i + 1]);
    EXPECT_LT(a, b) << ascending[i] << " < " << ascending[i + 1];
    // operator== is written separately from <=>, so it is checked on its own, for example on
    // 1.0.0+10 and 1.0.0+010.
    EXPECT_NE(a, b);
  }
  // Numeric identifiers compare as numbers even past 64 bits.
  EXPECT_LT(*Version::parse("1.0.0-99999999999999999999"),
            *Version::parse("1.0.0-100000000000000000000"));
  EXPECT_EQ(*Version::parse("1.0.0-rc.1+b"), *Version::parse("1.0.0-rc.1+b"));
}

}  // namespace
}  // namespace zul::semver
