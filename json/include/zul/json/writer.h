#pragma once
// The one pretty JSON writer: every member and element on its own line,
// indented by a given unit per level, minimal string escapes.

#include <string>
#include <string_view>

#include "zul/json/tree.h"

namespace zul::json {

// How a float outside the plain range shows a positive exponent.
enum class ExponentSign {
  Bare,  // 1e16
  Plus,  // 1e+16
};

// `value` in the pretty form with `unit` once per level, ending with one
// line feed. Floats take the fewest digits that read back; plain notation
// for exponents -5 to 15 (with ".0" when whole).
std::string render_pretty(const tree::Value& value, std::string_view unit, ExponentSign exponent_sign);

}  // namespace zul::json
