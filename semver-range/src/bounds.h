#pragma once
// Small helpers shared by the range sources.

#include <cstdint>
#include <limits>
#include <optional>

#include "zul/semver/range.h"

namespace zul::semver {

inline constexpr std::uint64_t kMaxComponent = std::numeric_limits<std::uint64_t>::max();

inline Version release(std::uint64_t major, std::uint64_t minor, std::uint64_t patch) {
  Version v;
  v.major = major;
  v.minor = minor;
  v.patch = patch;
  return v;
}

// The least release above every version that starts with the given
// components. Adding 1 at the 64-bit maximum carries into the component
// before it; past the largest major there is none, which callers read as
// "no upper bound".
inline std::optional<Version> next_major(std::uint64_t major) {
  if (major == kMaxComponent) return std::nullopt;
  return release(major + 1, 0, 0);
}
inline std::optional<Version> next_minor(std::uint64_t major, std::uint64_t minor) {
  if (minor == kMaxComponent) return next_major(major);
  return release(major, minor + 1, 0);
}
inline std::optional<Version> next_patch(std::uint64_t major, std::uint64_t minor,
                                         std::uint64_t patch) {
  if (patch == kMaxComponent) return next_minor(major, minor);
  return release(major, minor, patch + 1);
}

// Sets an exclusive upper bound, or none when there is no next version.
inline void set_upper(Interval& i, std::optional<Version> upper) {
  if (!upper) return;
  i.upper = std::move(upper);
  i.upper_op = BoundOp::Lt;
}

// [lower, upper) when upper is set, else [lower, +inf).
inline Interval half_open(Version lower, std::optional<Version> upper) {
  Interval i;
  i.lower = std::move(lower);
  if (upper) {
    i.upper = std::move(upper);
    i.upper_op = BoundOp::Lt;
  }
  return i;
}

inline Interval closed(Version lower, Version upper) {
  Interval i;
  i.lower = std::move(lower);
  i.upper = std::move(upper);
  i.upper_op = BoundOp::Le;
  return i;
}

}  // namespace zul::semver
