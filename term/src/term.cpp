/*
 * Decides whether styles are emitted, measures text in terminal columns and writes text whole to a
 * descriptor. paint asks colours_enabled on every call and nothing is cached, so a changed
 * variable counts from the next call on. display_width decodes one character at a time and looks
 * up its width in two range tables. write_all is independent of the rest.
 */
#include "zul/term/term.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdlib>

#include "zul/text/utf8.h"

namespace zul::term {

namespace {

const char* env(const char* name) { return std::getenv(name); }

bool set_and_not(const char* name, std::string_view off) {
  const char* v = env(name);
  return v != nullptr && std::string_view(v) != off;
}

// Both ends are inclusive. The tables built from it must stay sorted and free of overlaps, because
// in_table searches them by bisection.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// Characters that take no column: combining marks, zero-width spaces and
// joiners, variation selectors.
constexpr std::array kZeroWidth = std::to_array<CodeRange>({
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
});

// Characters that take two columns: East Asian wide and full-width forms and
// the emoji blocks.
constexpr std::array kWide = std::to_array<CodeRange>({
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC},
    {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
    {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE},
    {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
    {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755},
    {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x303E},
    {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},
    {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
});

template <std::size_t N>
bool in_table(const std::array<CodeRange, N>& table, char32_t c) {
  // Finds the first range that starts after `c`, so only the one before it can hold `c`. For
  // 0x0400 in kZeroWidth that is 0x0300 to 0x036F, which ends too early, so the answer is false.
  auto it = std::upper_bound(table.begin(), table.end(), c,
                             [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != table.begin() && c <= std::prev(it)->last;
}

std::size_t char_width(char32_t c) {
  // Control characters, ESC included, take no column, but the rest of an escape sequence does:
  // "\x1b[1m" measures 3. Widths should therefore be taken before painting.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (in_table(kZeroWidth, c)) return 0;
  if (in_table(kWide, c)) return 2;
  return 1;
}

}  // namespace

bool colours_enabled() {
  if (set_and_not("CLICOLOR_FORCE", "0")) return true;
  if (set_and_not("NO_COLOR", "")) return false;
  const char* clicolor = env("CLICOLOR");
  // Only "0" decides anything here; CLICOLOR=1 does not force colour and still leaves the choice
  // to the checks below.
  if (clicolor != nullptr && std::string_view(clicolor) == "0") return false;
  const char* term = env("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return ::isatty(STDOUT_FILENO) == 1;
}

std::string paint(std::string_view text, fmt::text_style style) {
  if (!colours_enabled()) return std::string(text);
  return fmt::format(style, "{}", text);
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t len = zul::text::decode(text, i, c);
    // Advancing one byte at a time means a cut-short sequence such as E2 86 counts two columns.
    if (len == 0) {
      ++width;
      ++i;
      continue;
    }
    width += char_width(c);
    i += len;
  }
  return width;
}

std::error_code write_all(int fd, std::string_view text) {
  // Each pass sends what is left, since write may accept only part. Empty text makes no call and
  // reports no error.
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A host process may have made the stream non-blocking: wait until it drains.
      pollfd ready{fd, POLLOUT, 0};
      // A hang-up or error on the descriptor also wakes poll, and the repeated write then reports
      // it. If poll itself fails, its errno is returned below.
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // A write of 0 bytes sets no errno, so it is reported as EIO instead of looping forever.
    if (n <= 0) return {n < 0 ? errno : EIO, std::generic_category()};
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace zul::term
