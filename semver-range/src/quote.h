#pragma once
// The offending text as error messages show it: short, and printable on any
// terminal, however long or binary the input was.

#include <cstddef>
#include <string>
#include <string_view>

namespace zul::semver {

// Characters of the text that a message quotes before it cuts with "…".
inline constexpr std::size_t kQuotedChars = 100;

// At most kQuotedChars characters of text, then "…" when there are more.
// Control characters (C0, DEL, C1) become \t, \n, \r, \xNN or \u{NN}, and
// bytes that are not UTF-8 become \xNN; everything else is kept as it is.
std::string quoted_text(std::string_view text);

// The character at text[i] (one UTF-8 sequence, or one stray byte) the way
// quoted_text() shows it.
std::string quoted_char_at(std::string_view text, std::size_t i);

}  // namespace zul::semver
