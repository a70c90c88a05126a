/*
 * Checks that folders are distinct and start empty, that written bytes come back unchanged, and
 * that the folder disappears with its object.
 */
#include "zul/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zul::test_support {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsFreshAndGoesWithAllItHolds) {
  fs::path kept;
  {
    const TempDir a, b;
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_directory(a.path()));
    EXPECT_TRUE(fs::is_empty(a.path()));
    // The explicit length keeps the bytes after the null; "\r\n" would expose any newline
    // translation.
    const fs::path file = a.write("x/y/z.txt", std::string("a\0b\r\n", 5));
    EXPECT_EQ(file, a / "x/y/z.txt");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string("a\0b\r\n", 5));
    EXPECT_THROW(a.write("x/y", ""), std::system_error);  // a folder
    // Copied out because the object is gone when the path is checked.
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace zul::test_support
