#include "quote.h"

namespace zul::semver {
namespace {

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 for a byte that starts none.
std::size_t sequence_at(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  const unsigned char b = at(0);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (at(1) < lo || at(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (!continuation(at(k))) return 0;
  return n;
}

void append_hex(std::string& out, unsigned value) {
  static constexpr char digits[] = "0123456789abcdef";
  out += digits[(value >> 4) & 0xF];
  out += digits[value & 0xF];
}

// Appends the character at text[i] and returns its length in bytes.
std::size_t append_char(std::string& out, std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  const std::size_t n = sequence_at(text, i);
  if (n == 1 && b >= 0x20 && b != 0x7F) {
    out += text[i];
  } else if (b == '\t') {
    out += "\\t";
  } else if (b == '\n') {
    out += "\\n";
  } else if (b == '\r') {
    out += "\\r";
  } else if (n <= 1) {
    out += "\\x";
    append_hex(out, b);
    return 1;
  } else if (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
    out += "\\u{";
    append_hex(out, static_cast<unsigned char>(text[i + 1]));  // U+0080 to U+009F
    out += '}';
  } else {
    out.append(text.substr(i, n));
  }
  return n;
}

}  // namespace

std::string quoted_text(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < kQuotedChars; ++chars)
    i += append_char(out, text, i);
  if (i < text.size()) out += "…";
  return out;
}

std::string quoted_char_at(std::string_view text, std::size_t i) {
  std::string out;
  append_char(out, text, i);
  return out;
}

}  // namespace zul::semver
