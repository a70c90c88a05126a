#pragma once
// Reading a whole file as UTF-8 text and replacing one whole, failures as
// the operating system's error.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zul::common {

// The file's bytes, or the error of opening or reading it; bytes that are
// not UTF-8 fail with std::errc::illegal_byte_sequence.
std::expected<std::string, std::error_code> read_text_file(const std::filesystem::path& path);
// The same for a path relative to an open directory (a walk reads many files
// without the system resolving their whole paths again).
std::expected<std::string, std::error_code> read_text_file_at(int directory_fd, const char* relative_path);

// Writes `text` to the file `temp_name` beside `path` (created or truncated),
// then renames it over `path`, so that a failure leaves `path` as it was; the
// temporary file is then left behind. With `keep_permissions` the new file
// takes the permission bits of the one it replaces, otherwise those of a
// newly created file.
std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view text,
                                                  std::string_view temp_name, bool keep_permissions);

}  // namespace zul::common
