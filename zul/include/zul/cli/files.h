#pragma once
// Whole-file reads and replacing writes of the command.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zul::cli {

// The whole file as text; text that is not valid UTF-8 is an error.
std::expected<std::string, std::error_code> read_text_file(const std::filesystem::path& path);

}  // namespace zul::cli
