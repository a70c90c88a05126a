/*
 * Checks the range reader from text to result, mostly by turning each parsed range into interval
 * notation and comparing strings, so one table row covers bounds, operators and error wording
 * together. Further tests check how quoted_text shortens and escapes text, which versions
 * range_contains admits, and how a Range behaves when it is copied, moved and refilled. The last
 * test runs parse_range_into on one reused Range and compares it with a fresh parse_range of the
 * same text. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "notation.h"
#include "quote.h"
#include "zul/semver/range.h"

namespace zul::semver {
namespace {

struct Case {
  std::string_view text;
  std::string expected;  // interval notation, or "error: " and the message
};

void expect_all(std::initializer_list<Case> cases) {
  // EXPECT_EQ does not stop the loop, so one run reports each row that differs, with its range
  // text.
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << "range: '" << c.text << "'";
}

TEST(ParseRange, Wildcards) {
  expect_all({
      {"", "[0.0.0, +inf)"},
      {" \t ", "[0.0.0, +inf)"},
      {"\u00a0*\u3000", "[0.0.0, +inf)"},
      {"x", "[0.0.0, +inf)"},
      {"X", "[0.0.0, +inf)"},
      {"^", "[0.0.0, +inf)"},
      {"~", "[0.0.0, +inf)"},
      {"^*", "[0.0.0, +inf)"},
      {"<=*", "[0.0.0, +inf)"},
      {">=*", "[0.0.0, +inf)"},
      {">*", "(0.0.0, 0.0.0)"},
      {"<*", "[0.0.0, 0.0.0)"},
  });
}

// A release gets the next patch as an exclusive bound, while a pre-release is closed on both
// sides. Leading zeros are dropped, as "01.02.03" shows, and rows with a build suffix take the
// general reader because the fast pass declines a "+".
TEST(ParseRange, PlainAndPartialVersions) {
  expect_all({
      {"1.2.3", "[1.2.3, 1.2.4)"},
      {"=1.2.3", "[1.2.3, 1.2.4)"},
      {"01.02.03", "[1.2.3, 1.2.4)"},
      {"1.2.3-rc.1", "[1.2.3-rc.1, 1.2.3-rc.1]"},
      {"1.2.3+build.5", "[1.2.3, 1.2.4)"},
      {"1.2.3-rc.1+build.5", "[1.2.3-rc.1, 1.2.3-rc.1]"},
      {"v1.2.3", "[1.2.3, 1.2.4)"},
      {"V1.2.3", "[1.2.3, 1.2.4)"},
      {"=v1.2.3", "[1.2.3, 1.2.4)"},
      {"1", "[1.0.0, 2.0.0)"},
      {"1.x", "[1.0.0, 2.0.0)"},
      {"1.*", "[1.0.0, 2.0.0)"},
      {"1.x.x", "[1.0.0, 2.0.0)"},
      {"1.2", "[1.2.0, 1.3.0)"},
      {"1.2.x", "[1.2.0, 1.3.0)"},
      {"v1.2", "[1.2.0, 1.3.0)"},
      {"=1.2", "[1.2.0, 1.3.0)"},
  });
}

// Rows with three plain numbers are bounded by interval_from_op, partial ones by parse_comparator,
// so the two sets of rules must agree. "^0", "^0.0" and "^0.0.3" differ because the number of
// components written decides the bound.
TEST(ParseRange, CaretAndTilde) {
  expect_all({
      {"^1.2.3", "[1.2.3, 2.0.0)"},
      {"^0.2.3", "[0.2.3, 0.3.0)"},
      {"^0.0.3", "[0.0.3, 0.0.4)"},
      {"^1.2", "[1.2.0, 2.0.0)"},
      {"^0.0", "[0.0.0, 0.1.0)"},
      {"^0", "[0.0.0, 1.0.0)"},
      {"^0.0.x", "[0.0.0, 0.1.0)"},
      {"^1.2.3-beta.2", "[1.2.3-beta.2, 2.0.0)"},
      {"^1.2.3+build", "[1.2.3, 2.0.0)"},
      {"^ 1.2.3", "[1.2.3, 2.0.0)"},
      {"^v1.2", "[1.2.0, 2.0.0)"},
      {"~1.2.3", "[1.2.3, 1.3.0)"},
      {"~1.2", "[1.2.0, 1.3.0)"},
      {"~1", "[1.0.0, 2.0.0)"},
      {"~> 1.2", "[1.2.0, 1.3.0)"},
      {"~>1.2.3", "[1.2.3, 1.3.0)"},
      {"~>v1.2", "[1.2.0, 1.3.0)"},
  });
}

// Partial operands act as blocks: ">1.2" starts at 1.3.0 and "<=1.2" ends before it. The rows with
// several comparators check the folding, including "1.2.3\t\n2.0.0", whose bounds cross and are
// reported as they are.
TEST(ParseRange, Comparators) {
  expect_all({
      {">=1.2.3", "[1.2.3, +inf)"},
      {">= 1.2.3", "[1.2.3, +inf)"},
      {">1.2.3", "(1.2.3, +inf)"},
      {"<1.2.3", "[0.0.0, 1.2.3)"},
      {"<=1.2.3", "[0.0.0, 1.2.3]"},
      {">=1.2.3-rc.1+b", "[1.2.3-rc.1, +inf)"},
      {">1.2", "[1.3.0, +inf)"},
      {">1", "[2.0.0, +inf)"},
      {"<1.2", "[0.0.0, 1.2.0)"},
      {"<=1.2", "[0.0.0, 1.3.0)"},
      {">=1.2", "[1.2.0, +inf)"},
      {">=v1.2", "[1.2.0, +inf)"},
      {">=1.2.3 <2.0.0 >=1.5.0", "[1.5.0, 2.0.0)"},
      {">=1.2.3 >1.2.3", "(1.2.3, +inf)"},
      {"<=2.0.0 <2.0.0", "[0.0.0, 2.0.0)"},
      {">2.0.0 <1.0.0", "(2.0.0, 1.0.0)"},
      {">= 1.2.3 < 2", "[1.2.3, 2.0.0)"},
      {"1.2.3\t\n2.0.0", "[2.0.0, 1.2.4)"},
  });
}

// A full right side is inclusive, a partial one ends before the next block: "1.2 - 2.3" stops
// before 2.4.0. Spaces around the dash are required, which is how "1.2.3-beta" keeps its own dash.
TEST(ParseRange, HyphenRanges) {
  expect_all({
      {"1.2.3 - 2.3.4", "[1.2.3, 2.3.4]"},
      {"1.2 - 2.3", "[1.2.0, 2.4.0)"},
      {"1 - 2", "[1.0.0, 3.0.0)"},
      {"1.x - 2.x", "[1.0.0, 3.0.0)"},
      {"1.2.3 - 2.3.x", "[1.2.3, 2.4.0)"},
      {"* - 2", "[0.0.0, 3.0.0)"},
      {"* - 2.3.4", "[0.0.0, 2.3.4]"},
      {"* - *", "[0.0.0, +inf)"},
      {"1.2.3 - x", "[1.2.3, +inf)"},
      {"1.2.3 - X", "[1.2.3, +inf)"},
      {"v1.2.3 - v2.3.4", "[1.2.3, 2.3.4]"},
      {"1.2.3-beta - 2.3.4-rc.1+b", "[1.2.3-beta, 2.3.4-rc.1]"},
      {"1.2.3  -  2.3.4", "[1.2.3, 2.3.4]"},
      {"1.2.3 - 2.x.x", "error: invalid number 'x': invalid digit found in string"},
      {">=1.2.3 - 2.0.0", "error: invalid number '-': invalid digit found in string"},
  });
}

// An empty piece beside "||" counts as the any interval, so "1.x ||" gives two intervals and the
// empty one sorts first with its lower bound of 0.0.0.
TEST(ParseRange, DisjunctsAreTrimmedAndSortedByLower) {
  expect_all({
      {"^2 || ^1", "[1.0.0, 2.0.0), [2.0.0, 3.0.0)"},
      {"  ^2.0.0  ||\t^1.0.0 ", "[1.0.0, 2.0.0), [2.0.0, 3.0.0)"},
      {"^2.0.0||^1.0.0", "[1.0.0, 2.0.0), [2.0.0, 3.0.0)"},
      {"1.x ||", "[0.0.0, +inf), [1.0.0, 2.0.0)"},
      {"||", "[0.0.0, +inf), [0.0.0, +inf)"},
      // Equal lower versions keep their order: the operator does not count.
      {">1.0.0 || >=1.0.0 <2 || 1.0.0-rc.1", "[1.0.0-rc.1, 1.0.0-rc.1], (1.0.0, +inf), [1.0.0, 2.0.0)"},
      {"^14.17.0 || ^16.13.0 || >=18.0.0", "[14.17.0, 15.0.0), [16.13.0, 17.0.0), [18.0.0, +inf)"},
  });
}

TEST(ParseRange, Failures) {
  expect_all({
      {"V1.2", "error: invalid number 'V1': invalid digit found in string"},
      {"1.x.3", "error: unsupported x-range: 1.x.3"},
      {"1.2.3.x", "error: unsupported x-range: 1.2.3.x"},
      {"x.1", "error: invalid number 'x': invalid digit found in string"},
      {"~1.2.3.4", "error: invalid partial version: 1.2.3.4"},
      {"^1.2.3 || bogus", "error: invalid number 'bogus': invalid digit found in string"},
      {"bogus || ^1.2.3 || 1.x.3", "error: invalid number 'bogus': invalid digit found in string"},
      {"1.2.3-01", "error: invalid version '1.2.3-01': invalid leading zero in pre-release identifier"},
      {"^1.2-01", "error: invalid version '1.2.0-01': invalid leading zero in pre-release identifier"},
      {"1.2.3.4", "error: invalid version '1.2.3.4': unexpected character '.' after patch version number"},
      {"<", "error: invalid number '': cannot parse integer from empty string"},
      {">=1.2.3 <", "error: invalid number '': cannot parse integer from empty string"},
      {"1.", "error: invalid number '': cannot parse integer from empty string"},
      {"99999999999999999999",
       "error: invalid number '99999999999999999999': number too large to fit in target type"},
      {"^1.2.3 ^a", "error: invalid number 'a': invalid digit found in string"},
  });
}

// Messages quote at most a hundred characters of the offending text, with
// control characters and bytes that are not UTF-8 escaped; short printable
// texts stay as they are.
TEST(Quoted, ShortPrintableTextStaysAsItIs) {
  struct Quote {
    std::string text;
    std::string shown;
  };
  const std::string a99 = std::string(99, 'a');
  for (const Quote& c : {
           Quote{"^1.2 \u00e9 \u20ac \U0001F600 'q' \\", "^1.2 \u00e9 \u20ac \U0001F600 'q' \\"},
           Quote{std::string("a\0b", 3), "a\\x00b"},
           Quote{"\t\n\r\x01\x1f\x7f", "\\t\\n\\r\\x01\\x1f\\x7f"},
           Quote{"\xc2\x85\xc2\x9f\xc2\xa0", "\\u{85}\\u{9f}\u00a0"},
           // Stray, overlong, surrogate and cut-off sequences byte by byte.
           Quote{"\xff\x80\xc0\xaf\xed\xa0\x80\xe2\x82", "\\xff\\x80\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82"},
           Quote{a99 + "b", a99 + "b"},
           Quote{a99 + "\u00e9x", a99 + "\u00e9\u2026"},
           Quote{a99 + "\n", a99 + "\\n"},
       }) {
    EXPECT_EQ(quoted_text(c.text), c.shown) << c.text;
  }
}

TEST(ParseRange, FailuresQuoteShortPrintableText) {
  // The row with a null byte passes its length of 7, because a view built from the bare literal
  // would end at the null.
  expect_all({
      {"1.2.3-\u00e9", "error: invalid version '1.2.3-\u00e9': unexpected character '\u00e9' in pre-release"},
      {std::string_view("1.2.3-\0", 7),
       "error: invalid version '1.2.3-\\x00': unexpected character '\\x00' in pre-release"},
      {"^1.2-a\x7f", "error: invalid version '1.2.0-a\\x7f': unexpected character '\\x7f' in pre-release"},
  });
  // A megabyte of text that does not parse gives a short message.
  const std::string huge = std::string(1 << 20, '1') + "x";
  // The fast pass gives up when the digits overflow, and the "x" then leads to parse_x_range.
  // parse_number checks for digits before it converts, so the message speaks of an invalid digit
  // and not of a number that is too large.
  const auto r = parse_range(huge);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "invalid number '" + std::string(100, '1') +
                           "\u2026': invalid digit found in string");
  std::string dotted = "1";
  while (dotted.size() < (1 << 20)) dotted += ".1";
  // Reading stops at the fourth part, so the remaining dots are never split; the message still
  // quotes the text from its start.
  const auto partial = parse_range("~" + dotted);
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error(), "invalid partial version: " + dotted.substr(0, 100) + "\u2026");
}

// A bound one above a component at the 64-bit maximum carries into the next
// component, and past the largest major there is no upper bound.
TEST(ParseRange, IncrementAtTheMaximumNeverWraps) {
  // With no bound above the largest major, "<=" on it admits everything and ">" on it admits
  // nothing. "~1.18446744073709551615.0" shows the carry: the minor cannot grow, so the bound
  // becomes 2.0.0.
  expect_all({
      {"^18446744073709551615.0.0", "[18446744073709551615.0.0, +inf)"},
      {"18446744073709551615", "[18446744073709551615.0.0, +inf)"},
      {"18446744073709551615.x", "[18446744073709551615.0.0, +inf)"},
      {"~1.18446744073709551615.0", "[1.18446744073709551615.0, 2.0.0)"},
      {"1.2.18446744073709551615", "[1.2.18446744073709551615, 1.3.0)"},
      {"^0.0.18446744073709551615", "[0.0.18446744073709551615, 0.1.0)"},
      {"18446744073709551615.18446744073709551615.18446744073709551615",
       "[18446744073709551615.18446744073709551615.18446744073709551615, +inf)"},
      {"1 - 18446744073709551615", "[1.0.0, +inf)"},
      {"<=18446744073709551615", "[0.0.0, +inf)"},
      {">18446744073709551615", "(0.0.0, 0.0.0)"},
  });
}

// A pre-release has to lie between the bounds and also share its three numbers with a bound that
// is a pre-release itself. So 1.2.4-beta is outside "^1.2.3", and 2.0.0-rc.1 is outside "^1.0.0"
// although it sorts before 2.0.0.
TEST(RangeContains, PreReleaseRule) {
  struct Member {
    const char* range;
    const char* version;
    bool in;
  };
  for (const Member& c : {
           Member{"^1.2.3", "1.2.3", true},
           Member{"^1.2.3", "1.9.9", true},
           Member{"^1.2.3", "2.0.0", false},
           Member{"^1.2.3", "1.2.4-beta", false},
           Member{">=1.2.3-beta.1 <2.0.0", "1.2.3-beta.2", true},
           Member{">=1.2.3-beta.1 <2.0.0", "1.2.3-alpha", false},
           Member{"^1.0.0", "2.0.0-rc.1", false},
           Member{"<2.0.0-rc.2", "2.0.0-rc.1", true},
           Member{"*", "0.0.0-alpha", false},
           Member{"*", "0.0.0", true},
           Member{"1.2.3", "1.2.3+build", true},
           // Build metadata takes no part in precedence, at any bound.
           Member{"<=1.2.3", "1.2.3+b", true},
           Member{">1.2.3", "1.2.3+b", false},
           Member{"<1.2.3", "1.2.3+b", false},
           Member{">=1.2.3-rc.1 <=1.2.3-rc.1", "1.2.3-rc.1+b", true},
           Member{">1.2.3-rc.1", "1.2.3-rc.1+b", false},
           Member{">1.2.3", "1.2.3", false},
           Member{"<=1.2.3", "1.2.3", true},
           Member{"^1 || ^3", "3.1.0", true},
           Member{"^1 || ^3", "2.0.0", false},
       }) {
    // The result is dereferenced unchecked, so each version in the table must parse. range_of
    // turns a range text that does not parse into an empty range, so a typo there would not show
    // up as a parse error.
    const Version v = *Version::parse(c.version);
    EXPECT_EQ(range_contains(range_of(c.range), v), c.in) << c.version << " in " << c.range;
  }
}

TEST(RangeStorage, GrowsPastTheInlineInterval) {
  Range r = range_of("^3 || ^1 || ^2");
  ASSERT_EQ(r.size(), 3u);
  Range copy = r;
  // The push happens after the copy, so the checks below show that the two ranges share no
  // storage.
  r.push_back(any_interval());
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(notation(copy), "[1.0.0, 2.0.0), [2.0.0, 3.0.0), [3.0.0, 4.0.0)");
  EXPECT_EQ(notation(r), "[1.0.0, 2.0.0), [2.0.0, 3.0.0), [3.0.0, 4.0.0), [0.0.0, +inf)");
  EXPECT_NE(r, copy);
  // "^1" and "1" give the same interval, so ranges built from different texts and in a different
  // order compare equal.
  EXPECT_EQ(copy, range_of("1 || 2 || 3"));

  // A moved-from range is empty and fills again from its inline slot.
  for (Range* from : {&r, &copy}) {
    Range moved = std::move(*from);
    EXPECT_EQ(moved.size(), from == &r ? 4u : 3u);
    EXPECT_TRUE(from->empty());
    EXPECT_EQ(from->begin(), from->end());
    // Index 2 is [3.0.0, 4.0.0) for both sources, since the extra interval in r was appended after
    // it.
    from->push_back(moved[2]);
    EXPECT_EQ(notation(from->emplace_back()), "[0.0.0, +inf)");
    EXPECT_EQ(notation(*from), "[3.0.0, 4.0.0), [0.0.0, +inf)");
  }
  Range single = range_of("1.2.3-rc.1");
  Range target = range_of("^1 || ^2");
  // Moves a range of one interval over a range that already holds two; the old pair must be gone
  // afterwards.
  target = std::move(single);
  EXPECT_EQ(notation(target), "[1.2.3-rc.1, 1.2.3-rc.1]");
  // The slot that held the pre-release must come back as a plain any interval, with no bounds left
  // over.
  EXPECT_EQ(notation(single.emplace_back()), "[0.0.0, +inf)");
}

TEST(ParseRangeInto, ReusedRangeReadsLikeAFreshOne) {
  // One range reused across texts of every shape, each read after texts that
  // leave pre-releases, upper bounds, many intervals or an error behind.
  const std::string_view texts[] = {
      "^3 || ^1 || ^2",        "1.2.3-rc.1",      "*",  ">=1.0.0-a.b <2.0.0-c || 3.0.0-d",
      "1.2.3",                 "~1.2.3.4",        "<2", "1.0.0 - 2.0.0-x || >5 || 0.1.x",
      ">=1.2.3-alpha.1 <1.2.3", "1.2.3-\x00 || 1", "",   "^1.2.3-beta.2+build",
  };
  Range reused;
  // The second round makes the first text follow the last one, so it too is read into a range that
  // has been used.
  for (int round = 0; round < 2; ++round) {
    for (std::string_view text : texts) {
      const auto fresh = parse_range(text);
      const auto ok = parse_range_into(text, reused);
      ASSERT_EQ(ok.has_value(), fresh.has_value()) << text;
      if (!ok) {
        EXPECT_EQ(ok.error(), fresh.error()) << text;
        // After a failure the contents of reused are not compared, as parse_range_into may leave
        // the intervals it had read so far. The next text must still read correctly.
        continue;
      }
      EXPECT_EQ(reused, *fresh) << text;
      EXPECT_EQ(notation(reused), notation(*fresh)) << text;
    }
  }
}

}  // namespace
}  // namespace zul::semver
