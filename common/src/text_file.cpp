#include "zul/common/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "zul/text/utf8.h"

namespace zul::common {

std::expected<std::string, std::error_code> read_text_file(const std::filesystem::path& path) {
  return read_text_file_at(AT_FDCWD, path.c_str());
}

std::expected<std::string, std::error_code> read_text_file_at(int directory_fd, const char* relative_path) {
  const auto os_error = [] { return std::unexpected(std::error_code(errno, std::generic_category())); };
  const int fd = ::openat(directory_fd, relative_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error();
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};

  // Read straight into the text, which grows as needed (without clearing
  // what the reads overwrite): most files are read whole by the first call,
  // so their size is asked only when it does not suffice, and a large file
  // then takes one allocation instead of a copy per doubling.
  std::string text;
  std::size_t length = 0;
  for (;;) {
    if (length == text.size()) {
      std::size_t grown = length == 0 ? std::size_t{16} << 10 : 2 * length;
      struct stat info {};
      if (length != 0 && ::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) >= grown) {
        grown = static_cast<std::size_t>(info.st_size) + 1;  // + 1: the read that sees the end
      }
      text.resize_and_overwrite(grown, [](char*, std::size_t size) { return size; });
    }
    const ssize_t n = ::read(fd, text.data() + length, text.size() - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  text.resize(length);
  if (!text::is_utf8(text)) return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  return text;
}

std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view text,
                                                  std::string_view temp_name, Replace how) {
  const auto os_error = [] { return std::unexpected(std::error_code(errno, std::generic_category())); };
  std::filesystem::path target = path;
  std::optional<mode_t> mode;
  if (how == Replace::InPlace) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
      // A dangling link cannot be followed; the link itself is replaced then.
      if (auto resolved = std::filesystem::canonical(path, ec); !ec) target = std::move(resolved);
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;
  }
  const std::filesystem::path parent = target.parent_path();
  const std::filesystem::path temp = (parent.empty() ? std::filesystem::path(".") : parent) / temp_name;

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error();
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const auto error = os_error();
      ::close(fd);
      return error;
    }
    written += static_cast<std::size_t>(n);
  }
  if (mode && ::fchmod(fd, *mode) != 0) {
    const auto error = os_error();
    ::close(fd);
    return error;
  }
  // A full disk may only show when the data reaches it: flush before the
  // rename makes the new text the file.
  if (::fsync(fd) != 0) {
    const auto error = os_error();
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return os_error();
  if (::rename(temp.c_str(), target.c_str()) != 0) return os_error();
  return {};
}

}  // namespace zul::common
