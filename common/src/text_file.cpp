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

namespace zul::common {
namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    // Eight ASCII bytes at a time: the common case.
    if (end - p >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, sizeof chunk);
      if ((chunk & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace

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
  // so their size is not asked first.
  std::string text;
  std::size_t length = 0;
  for (;;) {
    if (length == text.size()) {
      text.resize_and_overwrite(length == 0 ? std::size_t{16} << 10 : 2 * length,
                                [](char*, std::size_t size) { return size; });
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
  if (!is_utf8(text)) return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  return text;
}

std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view text,
                                                  std::string_view temp_name, bool keep_permissions) {
  const auto os_error = [] { return std::unexpected(std::error_code(errno, std::generic_category())); };
  const std::filesystem::path parent = path.parent_path();
  const std::filesystem::path temp = (parent.empty() ? std::filesystem::path(".") : parent) / temp_name;

  std::optional<mode_t> mode;
  if (keep_permissions) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;
  }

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
  if (::close(fd) != 0) return os_error();
  if (::rename(temp.c_str(), path.c_str()) != 0) return os_error();
  return {};
}

}  // namespace zul::common
