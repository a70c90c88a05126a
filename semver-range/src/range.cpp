#include "zul/semver/range.h"

#include <algorithm>

namespace zul::semver {

Range::Range(std::initializer_list<Interval> items) {
  for (const Interval& i : items) push_back(i);
}

void Range::push_back(Interval i) {
  if (size_ == 0) {
    inline_ = std::move(i);
  } else {
    if (size_ == 1) {
      heap_.reserve(4);
      heap_.push_back(std::move(inline_));
    }
    heap_.push_back(std::move(i));
  }
  ++size_;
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
  if (i.lower_op == BoundOp::Gt) {
    if (!(v > lo)) return false;
  } else if (!(lo.major == 0 && lo.minor == 0 && lo.patch == 0 && !lo.has_pre()) && v < lo) {
    return false;
  }
  if (i.upper) {
    if (*i.upper_op == BoundOp::Lt ? !(v < *i.upper) : !(v <= *i.upper)) return false;
  }
  if (!v.has_pre()) return true;
  // A pre-release only matches a bound that names a pre-release of the same
  // release.
  const auto same_release_pre = [&](const Version& b) {
    return b.has_pre() && b.major == v.major && b.minor == v.minor && b.patch == v.patch;
  };
  return same_release_pre(lo) || (i.upper && same_release_pre(*i.upper));
}

bool range_contains(const Range& r, const Version& v) {
  for (const Interval& i : r)
    if (interval_contains(i, v)) return true;
  return false;
}

}  // namespace zul::semver
