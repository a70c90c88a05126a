#include "zul/text/utf8.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zul::text {

namespace {

// decode() on raw bytes, `p` < `end`; inlined into the loops below.
inline std::size_t decode_at(const unsigned char* p, const unsigned char* end, char32_t& out) {
  const unsigned char b = *p;
  if (b < 0x80) {
    out = b;
    return 1;
  }
  std::size_t len;
  char32_t c;
  if (b >= 0xC2 && b <= 0xDF) {  // C0 and C1 would only start overlong forms
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {  // F5 and above start code points past U+10FFFF
    len = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[k] & 0x3F);
  }
  if (len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return 0;
  if (len == 4 && (c < 0x10000 || c > 0x10FFFF)) return 0;
  out = c;
  return len;
}

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::size_t decode(std::string_view text, std::size_t at, char32_t& out) {
  return decode_at(bytes(text) + at, bytes(text) + text.size(), out);
}

bool is_utf8(std::string_view text) {
  const unsigned char* p = bytes(text);
  const unsigned char* end = p + text.size();
  while (p < end) {
    // Runs of ASCII: 8 bytes at a time, and once a run has begun, 64 at a time
    // where the vector unit allows.
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
#if defined(__SSE2__)
        while (end - p >= 64) {
          auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
          const __m128i any = _mm_or_si128(_mm_or_si128(load(0), load(16)), _mm_or_si128(load(32), load(48)));
          if (_mm_movemask_epi8(any) != 0) break;
          p += 64;
        }
#endif
        continue;
      }
    }
    char32_t c;
    const std::size_t len = decode_at(p, end, c);
    if (len == 0) return false;
    p += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    const std::size_t len = decode(text, i, c);
    if (len == 0) {
      out += "\uFFFD";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace zul::text
