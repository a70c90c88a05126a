#pragma once
// npm-style version ranges as sorted lists of intervals: parsing, membership,
// algebra and humanized printing.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zul/semver/version.h"

namespace zul::semver {

enum class BoundOp { Ge, Gt, Lt, Le };

// One comparator set as a span of versions. lower 0.0.0 with Ge means no lower
// bound; upper_op is set exactly when upper is.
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
// allocation; more spill to the heap.
class Range {
 public:
  Range() = default;
  Range(std::initializer_list<Interval> items);

  std::size_t size() const;
  bool empty() const;
  const Interval& operator[](std::size_t i) const;
  Interval& operator[](std::size_t i);
  const Interval* begin() const;
  const Interval* end() const;
  Interval* begin();
  Interval* end();
  void push_back(Interval i);

  friend bool operator==(const Range& a, const Range& b);
  // (implementation-defined storage follows)
};

enum class Precision { Major, Minor, Patch };
std::string_view precision_name(Precision p);  // "major", "minor", "patch"

// Parsing; the error is the message of the first failing disjunct.
std::expected<Range, std::string> parse_range(std::string_view text);

// Membership with the pre-release rule.
bool interval_contains(const Interval& i, const Version& v);
bool range_contains(const Range& r, const Version& v);

// Algebra.
bool interval_is_empty(const Interval& i);
bool ranges_intersect(const Range& a, const Range& b);
bool range_is_subset(const Range& a, const Range& b);
Range intersect_ranges(const Range& a, const Range& b);

// Printing.
Range split_interval_by_major(const Interval& i);
std::string format_interval(const Interval& piece, Precision p);
std::string format_version_at_precision(const Version& v, Precision p);
std::string format_range(const Range& r, Precision p);

}  // namespace zul::semver
