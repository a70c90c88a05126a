// Range algebra on two ranges (the input's first line and the rest): when
// they share a version, their intersection holds exactly the versions of
// both, in either order; when they share none, it is a copy of the one that
// lies in the other, else of the first. A
// subset holds no version outside its superset. Checked on the release
// versions among the probes, by the version order as the algebra works.

#include "fuzz.h"
#include "range_probes.h"
#include "zul/semver/range.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const std::size_t cut = text.find('\n');
  const std::string_view first = text.substr(0, cut);
  const std::string_view second = cut == std::string_view::npos ? first : text.substr(cut + 1);
  auto a = semver::parse_range(first);
  auto b = semver::parse_range(second);
  if (!a || !b) return 0;

  const std::string shown = "a: " + semver::format_range(*a, semver::Precision::Patch) +
                            "\nb: " + semver::format_range(*b, semver::Precision::Patch);
  const bool meet = semver::ranges_intersect(*a, *b);
  ZUL_FUZZ_CHECK(meet == semver::ranges_intersect(*b, *a), shown);
  const semver::Range ab = semver::intersect_ranges(*a, *b);
  const semver::Range ba = semver::intersect_ranges(*b, *a);
  const bool a_in_b = semver::range_is_subset(*a, *b);
  const bool b_in_a = semver::range_is_subset(*b, *a);

  for (const semver::Version& v : fuzz::probes({&*a, &*b})) {
    // Releases only: the per-major pieces end where the next major's release
    // begins (^4.0.0 ends at <5.0.0), which moves a bound only across
    // pre-releases that membership's pre-release rule leaves out anyway.
    if (v.has_pre()) continue;
    const bool in_a = fuzz::holds(*a, v), in_b = fuzz::holds(*b, v);
    const std::string at = shown + "\nat " + v.to_string();
    ZUL_FUZZ_CHECK(!(in_a && in_b) || meet, "intersect says disjoint\n" + at);
    if (meet) {
      ZUL_FUZZ_CHECK(fuzz::holds(ab, v) == (in_a && in_b),
                     "a & b = " + semver::format_range(ab, semver::Precision::Patch) + "\n" + at);
      ZUL_FUZZ_CHECK(fuzz::holds(ba, v) == (in_a && in_b),
                     "b & a = " + semver::format_range(ba, semver::Precision::Patch) + "\n" + at);
    } else {
      // Disjoint: the one that lies in the other (an empty one does), else a.
      const bool expected = !a_in_b && b_in_a ? in_b : in_a;
      ZUL_FUZZ_CHECK(fuzz::holds(ab, v) == expected, "disjoint a & b is neither a nor b\n" + at);
    }
    ZUL_FUZZ_CHECK(!a_in_b || !in_a || in_b, "a is no subset of b\n" + at);
    ZUL_FUZZ_CHECK(!b_in_a || !in_b || in_a, "b is no subset of a\n" + at);
  }

  // What the algebra makes prints and reads back as a range that allows the same versions.
  const std::string printed = semver::format_range(ab, semver::Precision::Patch);
  auto back = semver::parse_range(printed);
  ZUL_FUZZ_CHECK(back, "a & b printed " + printed + ": " + back.error());
  for (const semver::Version& v : fuzz::probes({&ab}))
    ZUL_FUZZ_CHECK(semver::range_contains(ab, v) == semver::range_contains(*back, v),
                   "a & b printed " + printed + " at " + v.to_string());
  return 0;
}
