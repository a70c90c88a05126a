#pragma once
// Test helper: ranges in interval notation, "[1.2.3, 2.0.0), (2.0.0, +inf)".

#include <string>

#include "zul/semver/range.h"

namespace zul::semver {

inline std::string notation(const Interval& i) {
  std::string out = i.lower_op == BoundOp::Gt ? "(" : "[";
  out += i.lower.to_string() + ", ";
  if (!i.upper) return out + "+inf)";
  return out + i.upper->to_string() + (*i.upper_op == BoundOp::Le ? "]" : ")");
}

inline std::string notation(const Range& r) {
  std::string out;
  for (const Interval& i : r) out += (out.empty() ? "" : ", ") + notation(i);
  return out;
}

// The notation of parse_range(text), or "error: " and its message.
inline std::string parsed(std::string_view text) {
  auto r = parse_range(text);
  return r ? notation(*r) : "error: " + r.error();
}

inline Range range_of(std::string_view text) {
  auto r = parse_range(text);
  return r ? *r : Range{};
}

}  // namespace zul::semver
