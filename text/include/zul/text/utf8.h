#pragma once
// The one UTF-8 check of the project: well-formed means no overlong forms, no
// surrogates and nothing above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace zul::text {

// The length of the well-formed UTF-8 sequence that starts at `text[at]`
// (`at` < `text.size()`), with its code point in `out`; 0 when the bytes there
// are not one.
std::size_t decode(std::string_view text, std::size_t at, char32_t& out);

// Whether the whole of `text` is well-formed UTF-8. Runs of ASCII, the bulk
// of lockfiles, are skipped a block at a time.
bool is_utf8(std::string_view text);

// `text` with every byte that is not part of a well-formed sequence replaced
// by U+FFFD, the usual display form of a file name.
std::string utf8_lossy(std::string_view text);

}  // namespace zul::text
