#pragma once
// Probe versions for comparing ranges as sets: every bound of the ranges and
// the versions just around it, where two ranges that differ at all differ.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "zul/semver/range.h"

namespace zul::fuzz {

// Membership by the version order alone, bounds taken as written, as the
// range algebra sees it (so >=0.0.0 leaves out the pre-releases of 0.0.0,
// which membership proper lets through).
inline bool holds(const semver::Interval& i, const semver::Version& v) {
  const semver::Version& lo = i.lower;
  if (i.lower_op == semver::BoundOp::Gt ? !(v > lo) : v < lo) return false;
  if (i.upper && (*i.upper_op == semver::BoundOp::Lt ? !(v < *i.upper) : !(v <= *i.upper))) return false;
  return true;
}

inline bool holds(const semver::Range& r, const semver::Version& v) {
  return std::any_of(r.begin(), r.end(), [&](const semver::Interval& i) { return holds(i, v); });
}

namespace detail {
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

inline semver::Version release(std::uint64_t major, std::uint64_t minor, std::uint64_t patch) {
  return {major, minor, patch, {}, {}};
}
inline semver::Version first_pre(semver::Version v) {
  v.pre = {{true, "0"}};
  return v;
}

inline void around(const semver::Version& bound, std::vector<semver::Version>& out) {
  semver::Version b = bound;
  b.build.clear();
  out.push_back(b);
  if (b.has_pre()) {
    semver::Version above = b;
    above.pre.push_back({true, "0"});
    out.push_back(above);
    out.push_back(release(b.major, b.minor, b.patch));
  } else {
    out.push_back(first_pre(b));
  }
  if (b.patch < kTop) {
    out.push_back(release(b.major, b.minor, b.patch + 1));
    out.push_back(first_pre(release(b.major, b.minor, b.patch + 1)));
  }
  if (b.patch > 0) out.push_back(release(b.major, b.minor, b.patch - 1));
  if (b.minor < kTop) out.push_back(first_pre(release(b.major, b.minor + 1, 0)));
  if (b.minor > 0) out.push_back(release(b.major, b.minor - 1, kTop));
  if (b.major < kTop) out.push_back(first_pre(release(b.major + 1, 0, 0)));
  if (b.major > 0) out.push_back(release(b.major - 1, kTop, kTop));
}
}  // namespace detail

// At most `limit` probes, spread over the ranges' bounds.
inline std::vector<semver::Version> probes(std::initializer_list<const semver::Range*> ranges,
                                           std::size_t limit = 600) {
  using detail::release;
  std::vector<semver::Version> out = {release(0, 0, 0), detail::first_pre(release(0, 0, 0)), release(0, 0, 1),
                                      release(1, 0, 0), release(detail::kTop, detail::kTop, detail::kTop)};
  for (const semver::Range* r : ranges) {
    for (const semver::Interval& i : *r) {
      detail::around(i.lower, out);
      if (i.upper) detail::around(*i.upper, out);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > limit) {
    std::vector<semver::Version> spread;
    for (std::size_t k = 0; k < limit; ++k) spread.push_back(out[k * out.size() / limit]);
    out = std::move(spread);
  }
  return out;
}

}  // namespace zul::fuzz
