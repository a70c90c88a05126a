#pragma once
// A folder of a test's own, for the code that reads and writes files.

#include <filesystem>
#include <string_view>

namespace zul::test_support {

// A fresh, empty folder in the system's temporary directory, removed with
// all it holds when the object goes. Throws std::system_error when no folder
// can be made.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  // Writes `text` byte for byte to `relative`, making the folders on the way;
  // returns the file's path. Throws std::system_error when it cannot.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace zul::test_support
