/*
 * Reads a file through POSIX calls into one string, returning the system error or, for invalid
 * UTF-8, illegal_byte_sequence.
 */
#include "zul/cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zul/term/term.h"

namespace zul::cli {

std::expected<std::string, std::error_code> read_text_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::string text;
  struct stat st {};
  // The size is a hint for the reservation; the loop reads until end of file whatever fstat
  // reported.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The error is saved before close, which may overwrite errno.
      auto ec = std::error_code(errno, std::generic_category());
      ::close(fd);
      return std::unexpected(ec);
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!term::is_utf8(text)) return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  return text;
}

}  // namespace zul::cli
