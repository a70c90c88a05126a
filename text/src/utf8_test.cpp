#include "zul/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zul::text {
namespace {

struct Case {
  std::string bytes;
  bool valid;
};

const Case kCases[] = {
    {"", true},
    {"plain ascii", true},
    {"\xC2\x80", true},                    // U+0080, the least two-byte form
    {"\xDF\xBF", true},                    // U+07FF
    {"\xE0\xA0\x80", true},                // U+0800
    {"\xED\x9F\xBF", true},                // U+D7FF, just below the surrogates
    {"\xEE\x80\x80", true},                // U+E000, just above them
    {"\xF0\x90\x80\x80", true},            // U+10000
    {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF, the last code point
    {"\xC0\xAF", false},                   // overlong '/'
    {"\xC1\xBF", false},                   // overlong U+007F
    {"\xE0\x9F\xBF", false},               // overlong U+07FF
    {"\xF0\x8F\xBF\xBF", false},           // overlong U+FFFF
    {"\xED\xA0\x80", false},               // U+D800
    {"\xED\xBF\xBF", false},               // U+DFFF
    {"\xF4\x90\x80\x80", false},           // U+110000
    {"\xF5\x80\x80\x80", false},           // lead byte past the range
    {"\xF8\x88\x80\x80\x80", false},       // five-byte form
    {"\xFF", false},
    {"\x80", false},                       // lone continuation byte
    {"\xC3\x28", false},                   // continuation missing
    {"\xE2\x86", false},                   // cut short
    {"\xF0\x9F\x98", false},               // cut short
};

// Each sequence alone, after ASCII runs that end just before, on and after
// the 8- and 64-byte steps of the fast path, and followed by a long ASCII run
// (the fast path has to take up again after a multi-byte sequence).
TEST(Utf8, ValidAndInvalidSequencesAtEveryAsciiBoundary) {
  for (const Case& c : kCases) {
    for (std::size_t before : {0, 1, 7, 8, 9, 63, 64, 65, 127, 128, 200}) {
      for (const std::string& after : {std::string(), std::string("a"), std::string(70, 'z')}) {
        const std::string text = std::string(before, 'x') + c.bytes + after;
        EXPECT_EQ(is_utf8(text), c.valid) << "case of " << c.bytes.size() << " bytes after " << before
                                          << " ASCII bytes, then " << after.size();
      }
    }
  }
  // A bad byte far behind a valid multi-byte sequence and a long ASCII run.
  EXPECT_FALSE(is_utf8("\xC3\xA9" + std::string(150, 'x') + "\xFF" + std::string(10, 'x')));
  EXPECT_TRUE(is_utf8("\xC3\xA9" + std::string(150, 'x') + "\xE2\x86\x92" + std::string(100, 'x')));
}

TEST(Utf8, LossyReplacesEachBadByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\xFF\xE2\x86\x92", "a\uFFFD\u2192"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xED\xA0\x80x", "\uFFFD\uFFFD\uFFFDx"},
      {"ok\xE2\x86", "ok\uFFFD\uFFFD"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

}  // namespace
}  // namespace zul::text
