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

// How a replaced file relates to the one it stands in for.
enum class Replace {
  // A new file: the permissions of a newly created file; a symbolic link at
  // the path is itself replaced.
  Fresh,
  // Stands in for writing the file in place: the permission bits of the old
  // file are kept, and a symbolic link at the path is followed, so that the
  // file it names is the one replaced and the link stays.
  InPlace,
};

// Writes `text` to the file `temp_name` beside the file to replace (created or
// truncated), flushes it to disk, then renames it over that file, so that a
// failure leaves the old file as it was; the temporary file is then left
// behind.
std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view text,
                                                  std::string_view temp_name, Replace how);

}  // namespace zul::common
