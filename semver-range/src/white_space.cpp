#include "zul/semver/white_space.h"

namespace zul::semver {
namespace {

// Length of the White_Space character that starts s, or 0.
std::size_t space_prefix(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  if (c == 0xC2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (s.size() < 3) return 0;
  const unsigned char c1 = b(1), c2 = b(2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  if (c == 0xE2 && c1 == 0x80 &&
      (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) && c2 >= 0x80)
    return 3;                                            // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the White_Space character that ends s, or 0.
std::size_t space_suffix(std::string_view s) {
  if (!s.empty() && static_cast<unsigned char>(s.back()) < 0x80) return space_prefix(s.substr(s.size() - 1));
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n)
    if (space_prefix(s.substr(s.size() - n)) == n) return n;
  return 0;
}

}  // namespace

std::string_view trim_white_space_start(std::string_view s) {
  while (std::size_t n = space_prefix(s)) s.remove_prefix(n);
  return s;
}

std::string_view trim_white_space_end(std::string_view s) {
  while (std::size_t n = space_suffix(s)) s.remove_suffix(n);
  return s;
}

std::string_view trim_white_space(std::string_view s) {
  // Nearly every text starts and ends with a visible ASCII character.
  const auto visible = [](char c) { return c > 0x20 && c < 0x7F; };
  if (!s.empty() && visible(s.front()) && visible(s.back())) return s;
  return trim_white_space_end(trim_white_space_start(s));
}

}  // namespace zul::semver
