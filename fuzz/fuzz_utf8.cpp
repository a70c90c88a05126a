// The UTF-8 check against a plain reading of the well-formed byte sequences
// table: the check, one-sequence decoding and the lossy display form (one
// U+FFFD per byte outside a sequence) agree.

#include <string>

#include "fuzz.h"
#include "zul/text/utf8.h"

using namespace zul;

namespace {

// Length of the well-formed sequence at `at` and its code point, 0 when none.
std::size_t reference(std::string_view s, std::size_t at, char32_t& cp) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
  else if (b0 == 0xE0) n = 3, lo = 0xA0;
  else if (b0 == 0xED) n = 3, hi = 0x9F;
  else if (b0 >= 0xE1 && b0 <= 0xEF) n = 3;
  else if (b0 == 0xF0) n = 4, lo = 0x90;
  else if (b0 == 0xF4) n = 4, hi = 0x8F;
  else if (b0 >= 0xF1 && b0 <= 0xF3) n = 4;
  else return 0;
  if (s.size() - at < n) return 0;
  char32_t value = b0 & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char b = byte(at + k);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
    value = value << 6 | (b & 0x3F);
  }
  cp = value;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view s = fuzz::as_text(data, size);
  bool valid = true;
  std::string lossy;
  for (std::size_t at = 0; at < s.size();) {
    char32_t expected = 0, got = 0;
    const std::size_t n = reference(s, at, expected);
    const std::size_t m = text::decode(s, at, got);
    ZUL_FUZZ_CHECK(n == m && (n == 0 || expected == got), "decode differs at byte " + std::to_string(at));
    if (n == 0) {
      valid = false;
      lossy += "\xEF\xBF\xBD";
      ++at;
    } else {
      lossy.append(s.substr(at, n));
      at += n;
    }
  }
  ZUL_FUZZ_CHECK(text::is_utf8(s) == valid, valid ? "valid text refused" : "invalid text accepted");
  const std::string shown = text::utf8_lossy(s);
  ZUL_FUZZ_CHECK(shown == lossy, "the lossy form differs: each byte outside a sequence becomes U+FFFD");
  return 0;
}
