#pragma once
// Trimming of Unicode White_Space in UTF-8 texts, the way range texts are
// read (tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).

#include <string_view>

namespace zul::semver {

std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace zul::semver
