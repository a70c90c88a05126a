/*
 * Ties a uniquely named folder to an object's lifetime and writes files below it.
 */
#include "zul/test_support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace zul::test_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "zul-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
  }
  path_ = std::move(pattern);
}

TempDir::~TempDir() {
  std::error_code ignored;  // a test may have removed it, or made it hard to remove
  // The error_code overload reports failure without throwing, as an exception leaving a destructor
  // would end the program.
  fs::remove_all(path_, ignored);
}

fs::path TempDir::write(const fs::path& relative, std::string_view text) const {
  const fs::path path = path_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a failure at that point is also seen by the check below.
  out.close();
  if (!out) throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
  return path;
}

}  // namespace zul::test_support
