#pragma once
// npm-style version ranges as sorted lists of intervals: parsing, membership,
// algebra and humanized printing.

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zul/semver/version.h"

namespace zul::semver {

enum class BoundOp { Ge, Gt, Lt, Le };

// One comparator set as a span of versions. lower 0.0.0 with Ge means no lower
// bound; upper_op is set exactly when upper is.
//
// A bound made by adding 1 to a component at the 64-bit maximum carries into
// the next component (1.2.18446744073709551615 is followed by 1.3.0); past the
// largest major there is no upper bound, so ^18446744073709551615.0.0 reads as
// >=18446744073709551615.0.0, and >18446744073709551615 holds no version.
struct Interval {
  Version lower;
  BoundOp lower_op = BoundOp::Ge;
  std::optional<Version> upper;
  std::optional<BoundOp> upper_op;

  friend bool operator==(const Interval&, const Interval&) = default;
};

// [0.0.0, +inf): the reading of "*".
Interval any_interval();

// The "||" alternatives of a range. Holds one Interval without a heap
// allocation; from the second one on, all of them live on the heap.
class Range {
 public:
  // User-provided, so that a value-initialized Range (as std::expected
  // makes one) skips zero-filling the storage its members then set anyway.
  Range() {}
  Range(std::initializer_list<Interval> items);
  Range(const Range&) = default;
  Range& operator=(const Range&) = default;
  Range(Range&& other) noexcept;
  Range& operator=(Range&& other) noexcept;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Interval& operator[](std::size_t i) const { return begin()[i]; }
  Interval& operator[](std::size_t i) { return begin()[i]; }
  const Interval& front() const { return *begin(); }
  const Interval* begin() const { return size_ <= 1 ? &inline_ : heap_.data(); }
  const Interval* end() const { return begin() + size_; }
  Interval* begin() { return size_ <= 1 ? &inline_ : heap_.data(); }
  Interval* end() { return begin() + size_; }
  void push_back(Interval i);
  // Empties the range; the buffers stay for the next intervals.
  void clear();
  // Appends the any interval and returns it, to be filled in place; the
  // reference lasts until the next append.
  Interval& emplace_back();

  friend bool operator==(const Range& a, const Range& b);

 private:
  Interval inline_;             // the element while size_ == 1
  std::vector<Interval> heap_;  // every element once size_ >= 2
  std::size_t size_ = 0;
};

enum class Precision { Major, Minor, Patch };
std::string_view precision_name(Precision p);  // "major", "minor", "patch"
// The inverse of precision_name; nothing for any other text.
std::optional<Precision> parse_precision(std::string_view text);

// Parsing; the error is the message of the first failing disjunct.
std::expected<Range, std::string> parse_range(std::string_view text);
// The same into out, reusing what it holds; after an error out holds some
// of the intervals read.
std::expected<void, std::string> parse_range_into(std::string_view text, Range& out);

// Membership with the pre-release rule: a pre-release version is only held
// by an interval with a bound that has a pre-release on the same
// major.minor.patch.
bool interval_contains(const Interval& i, const Version& v);
bool range_contains(const Range& r, const Version& v);

// Algebra, on the version order alone (no pre-release rule).
bool interval_is_empty(const Interval& i);
bool ranges_intersect(const Range& a, const Range& b);
// Every non-empty interval of a lies inside a single interval of b.
bool range_is_subset(const Range& a, const Range& b);
// The most restrictive range of the two: a copy of one when it lies in the
// other, a copy of a when they share no version, else the per-major pieces of
// the pairwise intersections in pair order. When the pairs that meet are far
// more than the pieces (many overlapping intervals on both sides), the
// intersection of the two ranges' disjoint unions instead: the same versions
// in at most as many pieces as the two ranges have.
Range intersect_ranges(const Range& a, const Range& b);

// Intervals spanning more majors than this are not cut into per-major pieces:
// split_interval_by_major returns them whole. A range whose pieces would
// number more than kMaxRangePieces keeps all its intervals whole in printing
// and intersection, so the work and the text stay linear in the range. Either
// way the versions are the same; ranges below both limits get the exact
// per-major pieces.
inline constexpr std::uint64_t kMaxSplitMajors = 256;
inline constexpr std::uint64_t kMaxRangePieces = 1u << 16;

// Printing.
Range split_interval_by_major(const Interval& i);
// The pieces of the per-major split of i whose lower bound's major is one of
// `majors` (ascending), in order, at any span: the exact split filtered,
// found without walking the other majors.
Range split_interval_on_majors(const Interval& i, std::span<const std::uint32_t> majors);
std::string format_interval(const Interval& piece, Precision p);
std::string format_version_at_precision(const Version& v, Precision p);
std::string format_range(const Range& r, Precision p);

}  // namespace zul::semver
