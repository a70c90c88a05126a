#pragma once
// Terminal helpers of the command: whether styles may be emitted, styled
// labels, the display width of UTF-8 text, and writing to a stream.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/color.h>

namespace zul::term {

// The colour decision for standard output, taken from the environment the
// way most command-line tools read it: CLICOLOR_FORCE (set and not "0")
// forces colour; otherwise NO_COLOR (set and not empty), CLICOLOR=0 or
// TERM=dumb turn it off; otherwise colour follows whether standard output is
// a terminal. Every styled text of the command follows this one decision.
bool colours_enabled();

// `text` wrapped in the escape codes of `style` when colours are enabled,
// else `text` as it is.
std::string paint(std::string_view text, fmt::text_style style);

// The label styles of the command.
inline fmt::text_style bold_red() { return fmt::emphasis::bold | fmt::fg(fmt::terminal_color::red); }
inline fmt::text_style bold_yellow() { return fmt::emphasis::bold | fmt::fg(fmt::terminal_color::yellow); }
inline fmt::text_style bold_cyan() { return fmt::emphasis::bold | fmt::fg(fmt::terminal_color::cyan); }
inline fmt::text_style green() { return fmt::fg(fmt::terminal_color::green); }
inline fmt::text_style yellow() { return fmt::fg(fmt::terminal_color::yellow); }
inline fmt::text_style red() { return fmt::fg(fmt::terminal_color::red); }
inline fmt::text_style cyan() { return fmt::fg(fmt::terminal_color::cyan); }
inline fmt::text_style dim() { return fmt::emphasis::faint; }

// Number of terminal columns that `text` takes: combining and zero-width
// characters take none, East Asian wide and emoji characters two, every
// other character one. Bytes that are not valid UTF-8 count one each.
std::size_t display_width(std::string_view text);

// Writes the whole of `text` to the file descriptor `fd` (unbuffered, so
// nothing is left behind for a host process to flush); the error of the write
// that failed, or none. Never throws: a closed or full stream is a value.
std::error_code write_all(int fd, std::string_view text);

}  // namespace zul::term
