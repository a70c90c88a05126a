/*
 * Builds small workspaces on disk from one shared lockfile text and checks which members are read,
 * in which order, and how failures are reported.
 */
#include "zul/project/workspace_members.h"

#include <gtest/gtest.h>

#include "zul/test_support/temp_dir.h"

namespace zul::project {
namespace {

namespace fs = std::filesystem;

class WorkspaceMembersRead : public ::testing::Test {
 protected:
  const test_support::TempDir dir_;
};

// The importers cover the separate outcomes: web and server get engines, plain gets a manifest
// without them, and gone never gets a file.
const std::string kLock =
    "lockfileVersion: '9.0'\n"
    "importers:\n"
    "  .: {}\n"
    "  packages/web: {}\n"
    "  packages/server: {}\n"
    "  packages/plain: {}\n"
    "  packages/gone: {}\n";

TEST_F(WorkspaceMembersRead, EveryImporterButTheRootAndTheProjectItself) {
  auto lock = pnpm::parse_pnpm_lockfile(kLock);
  ASSERT_TRUE(lock) << lock.error().message();
  // The root has engines too, so it would appear among the names if "." were not skipped.
  dir_.write("package.json", R"({"engines": {"node": ">=1"}})");
  dir_.write("packages/web/package.json", R"({"engines": {"node": ">=18"}})");
  dir_.write("packages/server/package.json", R"({"name": "server", "engines": {"node": ">=20", "npm": ">=10"}})");
  dir_.write("packages/plain/package.json", R"({"name": "plain"})");

  // An empty own excludes no listed package. The expected order is sorted, server before web,
  // though the lockfile lists web first.
  for (const auto& [own, names] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"", {"packages/server", "packages/web"}}, {"packages/web", {"packages/server"}}}) {
    auto members = read_workspace_members(*lock, dir_.path(), own);
    ASSERT_TRUE(members) << members.error().message();
    std::vector<std::string> got;
    for (const common::PackageEngines& e : common::collect_entries(*members)) got.emplace_back(e.name);
    EXPECT_EQ(got, names) << own;
    EXPECT_EQ(members->missing, std::vector<std::string>{"packages/gone"});
  }
  auto members = read_workspace_members(*lock, dir_.path(), "");
  // The front member is packages/server, the one manifest here with an npm entry.
  EXPECT_EQ(members->members.front().engines.map().at("npm"), ">=10");
}

TEST_F(WorkspaceMembersRead, APackageJsonThatDoesNotReadFails) {
  auto lock = pnpm::parse_pnpm_lockfile(kLock);
  ASSERT_TRUE(lock);
  // A number where a string is expected makes the manifest fail to parse. The other packages have
  // no file in this test and merely count as missing.
  dir_.write("packages/web/package.json", R"({"engines": {"node": 18}})");
  auto broken = read_workspace_members(*lock, dir_.path(), "");
  ASSERT_FALSE(broken);
  const std::string path = (dir_ / "packages/web/package.json").string();
  EXPECT_EQ(broken.error().message(), "failed to parse " + path);
  EXPECT_TRUE(broken.error().cause());

  fs::remove(dir_ / "packages/web/package.json");
  // A directory named package.json is neither missing nor readable, so it must be reported as an
  // error instead of joining the missing list.
  fs::create_directories(dir_ / "packages/web/package.json");
  auto folder = read_workspace_members(*lock, dir_.path(), "");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "failed to read " + path);
  EXPECT_EQ(folder.error().cause(), "Is a directory");
}

}  // namespace
}  // namespace zul::project
