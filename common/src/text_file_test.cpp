#include "zul/common/text_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "zul/test_support/temp_dir.h"

namespace zul::common {
namespace {
namespace fs = std::filesystem;

class TextFile : public ::testing::Test {
 protected:
  std::size_t entries() const {
    return std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator());
  }

  const test_support::TempDir dir_;
};

TEST_F(TextFile, OnlyRegularFilesAreRead) {
  const std::string big(100'000, 'x');  // more than one buffer of any size guessed up front
  dir_.write("big", big);
  dir_.write("latin1", "caf\xE9");
  dir_.write("empty", "");
  // Large enough to be mapped: a whole number of pages, and a page and a byte.
  allow_file_mapping(true);
  const std::string pages(std::size_t{1} << 20, 'p'), more = pages + "q";
  dir_.write("pages", pages);
  dir_.write("more", more);
  dir_.write("mapped-latin1", pages + "\xE9");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero");
  fs::create_symlink("big", dir_ / "link");
  fs::create_directory(dir_ / "folder");
  // Sparse: a size above the cap without the bytes on disk.
  fs::resize_file(dir_.write("huge", ""), kMaxTextFileSize + 1);
  struct Case {
    std::string path;
    std::optional<std::string> text;
    std::error_code error;
  };
  const Case cases[] = {
      {"big", big, {}},
      {"link", big, {}},
      {"empty", "", {}},
      {"pages", pages, {}},
      {"more", more, {}},
      {"latin1", std::nullopt, FileError::NotUtf8},
      {"mapped-latin1", std::nullopt, FileError::NotUtf8},
      {"fifo", std::nullopt, FileError::NotRegular},  // at once, without a writer
      {"zero", std::nullopt, FileError::NotRegular},
      {"folder", std::nullopt, std::make_error_code(std::errc::is_a_directory)},
      {"huge", std::nullopt, FileError::TooLarge},
      {"missing", std::nullopt, std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const auto& c : cases) {
    auto read = read_text_file(dir_ / c.path);
    auto shared = read_shared_text_file(dir_ / c.path);
    if (c.text) {
      ASSERT_TRUE(read.has_value()) << c.path << ": " << read.error().message();
      EXPECT_EQ(*read, *c.text) << c.path;
      ASSERT_TRUE(shared.has_value()) << c.path << ": " << shared.error().message();
      EXPECT_EQ(shared->view(), *c.text) << c.path;
      EXPECT_EQ(shared->view().data()[shared->view().size()], '\0') << c.path;
    } else {
      ASSERT_FALSE(read.has_value()) << c.path;
      EXPECT_EQ(read.error(), c.error) << c.path << ": " << read.error().message();
      ASSERT_FALSE(shared.has_value()) << c.path;
      EXPECT_EQ(shared.error(), c.error) << c.path << ": " << shared.error().message();
    }
  }
  allow_file_mapping(false);
  // A system file that tells no size is still read whole.
  auto status = read_text_file("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("\nPid:"), std::string::npos);
}

TEST_F(TextFile, StagedFileChangesNothingUntilCommitted) {
  const fs::path path = dir_.write("file", "old");
  {
    auto staged = StagedFile::write(path, "new");
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(entries(), 2u);
    EXPECT_EQ(read_text_file(path), "old");
  }
  EXPECT_EQ(entries(), 1u);  // dropped uncommitted: the temporary file is gone
  EXPECT_EQ(read_text_file(path), "old");
  ASSERT_TRUE(StagedFile::write(path, "new").value().commit().has_value());
  EXPECT_EQ(read_text_file(path), "new");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(TextFile, StagedFileTargets) {
  // A missing file is created; a dangling link is itself replaced.
  ASSERT_TRUE(StagedFile::write(dir_ / "new", "a").value().commit().has_value());
  EXPECT_EQ(read_text_file(dir_ / "new"), "a");
  fs::create_symlink("nowhere", dir_ / "dangling");
  ASSERT_TRUE(StagedFile::write(dir_ / "dangling", "b").value().commit().has_value());
  EXPECT_FALSE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ(read_text_file(dir_ / "dangling"), "b");
  EXPECT_EQ(StagedFile::write(dir_ / "no-folder" / "x", "c").error(), std::errc::no_such_file_or_directory);
  // The bits of the old file, also the unusual ones.
  const fs::path shared = dir_.write("shared", "d");
  ::chmod(shared.c_str(), 02660);
  ASSERT_TRUE(StagedFile::write(shared, "e").value().commit().has_value());
  struct stat st {};
  ::stat(shared.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 02660u);
  EXPECT_EQ(entries(), 3u);
}

TEST_F(TextFile, FullDiskLeavesTheFileAndNoTemporaryFile) {
  const fs::path path = dir_.write("file", "old");
  // The child's writes fail past 4 bytes, as on a full disk.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto staged = StagedFile::write(path, "a longer new text");
    ::_exit(!staged && staged.error() == std::errc::file_too_large ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_text_file(path), "old");
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace zul::common
