#pragma once
// Finds the indentation unit a JSON text was written with, so that a rewrite
// can follow it.

#include <string>
#include <string_view>

namespace zul::json {

// The most used indentation step of the text: that many spaces, or tabs when
// more lines start with tabs than with spaces; empty when the indentation
// never changes (a one-line text, for instance).
std::string detect_indent(std::string_view text);

}  // namespace zul::json
