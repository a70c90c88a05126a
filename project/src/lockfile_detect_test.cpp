/*
 * Runs lockfile detection against real files in a temporary directory. Tests set modification
 * times through touch, so the choice of the newest file does not depend on how fast the files are
 * written. They cover the choice within one directory, the climb to the nearest one, links and
 * directories that bear a lockfile name, relative starts, and the error when nothing is found. Two
 * things outlive a single step and need care: files left in the tree and the process-wide working
 * directory.
 */
#include "zul/project/lockfile_detect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "zul/test_support/temp_dir.h"

namespace zul::project {
namespace {
namespace fs = std::filesystem;

class LockfileDetection : public ::testing::Test {
 protected:
  // Creates the file (and its folders) with the given modification time.
  fs::path touch(const fs::path& relative, std::int64_t seconds, long nanoseconds = 0) {
    const fs::path path = root_.write(relative, "{}");
    // utimensat takes the access time first and the modification time second; only the second
    // matters to detection, and both get the same value.
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                               {static_cast<time_t>(seconds), nanoseconds}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }

  const test_support::TempDir root_;
};

TEST_F(LockfileDetection, NewestInTheDirectoryWinsAndTiesGoToTheLaterName) {
  struct Case {
    // File name, then its seconds and nanoseconds.
    std::vector<std::pair<const char*, std::pair<std::int64_t, long>>> files;
    const char* chosen;
    common::LockfileKind kind;
  };
  // The third row differs by one nanosecond, so comparing whole seconds would call it a tie and
  // wrongly choose pnpm-lock.yaml.
  const Case cases[] = {
      {{{"package-lock.json", {1000, 0}}, {"pnpm-lock.yaml", {1000, 0}}}, "pnpm-lock.yaml", common::LockfileKind::Pnpm},
      {{{"package-lock.json", {2000, 0}}, {"pnpm-lock.yaml", {1000, 0}}}, "package-lock.json", common::LockfileKind::Npm},
      {{{"package-lock.json", {1000, 1}}, {"yarn.lock", {1000, 0}}, {"pnpm-lock.yaml", {1000, 0}}},
       "package-lock.json", common::LockfileKind::Npm},
      {{{"package-lock.json", {1000, 0}}, {"yarn.lock", {1000, 0}}}, "yarn.lock", common::LockfileKind::Yarn},
      // Before the epoch is older than the epoch itself.
      {{{"package-lock.json", {0, 0}}, {"yarn.lock", {-100, 0}}}, "package-lock.json", common::LockfileKind::Npm},
  };
  for (const Case& c : cases) {
    // Clears the files of the row before; a leftover pnpm-lock.yaml from the first row would
    // otherwise compete in the later ones.
    fs::remove_all(root_ / "p");
    for (const auto& [name, time] : c.files) touch(fs::path("p") / name, time.first, time.second);
    const auto detected = detect_lockfile(root_ / "p");
    ASSERT_TRUE(detected.has_value()) << c.chosen;
    EXPECT_EQ(detected->path, root_ / "p" / c.chosen);
    EXPECT_EQ(detected->kind, c.kind) << c.chosen;
  }
}

TEST_F(LockfileDetection, OnlyTheNearestDirectoryCounts) {
  // Times grow with the distance from the start, so a search that compared across directories
  // would choose this file and fail.
  touch("package-lock.json", 9000);     // grandparent, newest
  touch("a/pnpm-lock.yaml", 2000);      // parent
  touch("a/b/yarn.lock", 1000);         // start
  fs::create_directories(root_ / "a/b/c");

  EXPECT_EQ(detect_lockfile(root_ / "a/b")->path, root_ / "a/b/yarn.lock");
  EXPECT_EQ(detect_lockfile(root_ / "a/b/c")->path, root_ / "a/b/yarn.lock");
  fs::remove(root_ / "a/b/yarn.lock");
  EXPECT_EQ(detect_lockfile(root_ / "a/b/c")->path, root_ / "a/pnpm-lock.yaml");
  // A start that names a file begins in its folder; one that does not exist
  // is climbed from as it is.
  touch("a/b/package.json", 0);
  EXPECT_EQ(detect_lockfile(root_ / "a/b/package.json")->path, root_ / "a/pnpm-lock.yaml");
  EXPECT_EQ(detect_lockfile(root_ / "a/missing/deeper")->path, root_ / "a/pnpm-lock.yaml");
}

TEST_F(LockfileDetection, PresenceFollowsLinksAndCountsAnyFileType) {
  touch("package-lock.json", 1000);
  // A directory with a lockfile's name counts as present, because only existence is asked.
  fs::create_directories(root_ / "p/yarn.lock");
  // The link's target does not exist, and the status check follows links, so this name counts as
  // absent.
  fs::create_symlink(root_ / "nowhere", root_ / "p/pnpm-lock.yaml");

  const std::vector<fs::path> found = find_up_candidates(root_ / "p", LOCKFILE_NAMES);
  EXPECT_EQ(found, std::vector<fs::path>{root_ / "p/yarn.lock"});
  EXPECT_EQ(detect_lockfile(root_ / "p")->kind, common::LockfileKind::Yarn);

  // Leaves only the dangling link in p, so the climb must go on to the parent.
  fs::remove(root_ / "p/yarn.lock");
  EXPECT_EQ(detect_lockfile(root_ / "p")->path, root_ / "package-lock.json");
}

TEST_F(LockfileDetection, RelativeStartClimbsByTextToTheWorkingDirectory) {
  touch("yarn.lock", 1000);
  touch("pnpm-lock.yaml", 1000);
  fs::create_directories(root_ / "a/b");
  const fs::path previous = fs::current_path();
  // The working directory belongs to the whole process. It is put back before the assertions,
  // since a failed ASSERT returns at once and would leave later tests in a directory that is about
  // to go.
  fs::current_path(root_.path());
  const std::vector<fs::path> found = find_up_candidates("a/b", LOCKFILE_NAMES);
  const auto detected = detect_lockfile("a/b/");
  fs::current_path(previous);

  // The climb goes "a/b", "a", then the empty path, so the results are bare names without a "./"
  // in front. They come in the order of LOCKFILE_NAMES, and the equal times then choose the later
  // one.
  EXPECT_EQ(found, (std::vector<fs::path>{"yarn.lock", "pnpm-lock.yaml"}));
  ASSERT_TRUE(detected.has_value());
  EXPECT_EQ(detected->path, fs::path("pnpm-lock.yaml"));
}

// The climb does not stop at the temporary directory but goes on to the root, so this test needs
// the folders above it to hold no lockfile. The message must show "x/../y" without normalizing it.
TEST_F(LockfileDetection, NothingFoundKeepsTheStartPathAsGiven) {
  const fs::path start = root_ / "x/../y";
  const auto detected = detect_lockfile(start);
  ASSERT_FALSE(detected.has_value());
  EXPECT_EQ(detected.error().message(), "no lockfile found starting from " + start.string());
}

}  // namespace
}  // namespace zul::project
