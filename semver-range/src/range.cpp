/*
 * Keeps a range as a list of intervals and answers whether a version lies in one of them. A single
 * interval sits in inline_; once there are two, both and those after them sit in heap_. size_
 * tells which storage counts, so heap_ must be empty while size_ is below 2. range_contains() asks
 * interval_contains() about one interval after another until one accepts.
 */
#include "zul/semver/range.h"

#include <algorithm>
#include <utility>

namespace zul::semver {

Range::Range(std::initializer_list<Interval> items) {
  for (const Interval& i : items) push_back(i);
}

Range::Range(Range&& other) noexcept
    : inline_(std::move(other.inline_)),
      heap_(std::move(other.heap_)),
      size_(std::exchange(other.size_, 0)) {
  other.heap_.clear();
}

Range& Range::operator=(Range&& other) noexcept {
  if (this != &other) {
    inline_ = std::move(other.inline_);
    heap_ = std::move(other.heap_);
    size_ = std::exchange(other.size_, 0);
    other.heap_.clear();
  }
  return *this;
}

Interval& Range::emplace_back() {
  ++size_;
  if (size_ == 1) {
    // Back to the any interval without giving up the buffers it holds.
    inline_.lower.major = inline_.lower.minor = inline_.lower.patch = 0;
    inline_.lower.pre.clear();
    inline_.lower.build.clear();
    inline_.lower_op = BoundOp::Ge;
    inline_.upper.reset();
    inline_.upper_op.reset();
    return inline_;
  }
  // The first interval moves to heap_ ahead of the second, which keeps the order; a reference to
  // it taken earlier no longer points at it.
  if (size_ == 2) {
    heap_.reserve(4);
    heap_.push_back(std::move(inline_));
  }
  return heap_.emplace_back();
}

void Range::push_back(Interval i) { emplace_back() = std::move(i); }

void Range::clear() {
  size_ = 0;
  heap_.clear();
}

bool operator==(const Range& a, const Range& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::string_view precision_name(Precision p) {
  switch (p) {
    case Precision::Major: return "major";
    case Precision::Minor: return "minor";
    case Precision::Patch: break;
  }
  return "patch";
}

std::optional<Precision> parse_precision(std::string_view text) {
  for (Precision p : {Precision::Major, Precision::Minor, Precision::Patch})
    if (precision_name(p) == text) return p;
  return std::nullopt;
}

bool interval_contains(const Interval& i, const Version& v) {
  const Version& lo = i.lower;
  // A lower bound >=0.0.0 is passed without comparing, which lets pre-releases of 0.0.0 through:
  // >=0.0.0 <0.0.0-beta accepts 0.0.0-alpha, though that ranks below 0.0.0.
  if (i.lower_op == BoundOp::Gt) {
    if (compare_precedence(v, lo) <= 0) return false;
  } else if (!(lo.major == 0 && lo.minor == 0 && lo.patch == 0 && !lo.has_pre()) &&
             compare_precedence(v, lo) < 0) {
    return false;
  }
  if (i.upper) {
    const auto c = compare_precedence(v, *i.upper);
    if (*i.upper_op == BoundOp::Lt ? c >= 0 : c > 0) return false;
  }
  if (!v.has_pre()) return true;
  // A pre-release only matches a bound that names a pre-release of the same
  // release.
  const auto same_release_pre = [&](const Version& b) {
    return b.has_pre() && b.major == v.major && b.minor == v.minor && b.patch == v.patch;
  };
  // >=1.2.3-alpha <2.0.0 accepts 1.2.3-beta but not 1.3.0-beta, though both lie between the
  // bounds.
  return same_release_pre(lo) || (i.upper && same_release_pre(*i.upper));
}

bool range_contains(const Range& r, const Version& v) {
  for (const Interval& i : r)
    if (interval_contains(i, v)) return true;
  return false;
}

}  // namespace zul::semver
