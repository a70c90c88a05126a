#include "zul/project/workspace_members.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace zul::project {
namespace {

namespace fs = std::filesystem;

class WorkspaceMembersRead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    dir_ = fs::temp_directory_path() / ("zul-members-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(std::uniform_int_distribution<unsigned>()(seed)));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }

  fs::path dir_;
};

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
  write("package.json", R"({"engines": {"node": ">=1"}})");
  write("packages/web/package.json", R"({"engines": {"node": ">=18"}})");
  write("packages/server/package.json", R"({"name": "server", "engines": {"node": ">=20", "npm": ">=10"}})");
  write("packages/plain/package.json", R"({"name": "plain"})");

  for (const auto& [own, names] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"", {"packages/server", "packages/web"}}, {"packages/web", {"packages/server"}}}) {
    auto members = read_workspace_members(*lock, dir_, own);
    ASSERT_TRUE(members) << members.error().message();
    std::vector<std::string> got;
    for (const common::PackageEngines& e : common::collect_entries(*members)) got.emplace_back(e.name);
    EXPECT_EQ(got, names) << own;
    EXPECT_EQ(members->missing, std::vector<std::string>{"packages/gone"});
  }
  auto members = read_workspace_members(*lock, dir_, "");
  EXPECT_EQ(members->members.front().engines.map().at("npm"), ">=10");
}

TEST_F(WorkspaceMembersRead, APackageJsonThatDoesNotReadFails) {
  auto lock = pnpm::parse_pnpm_lockfile(kLock);
  ASSERT_TRUE(lock);
  write("packages/web/package.json", R"({"engines": {"node": 18}})");
  auto broken = read_workspace_members(*lock, dir_, "");
  ASSERT_FALSE(broken);
  const std::string path = (dir_ / "packages/web/package.json").string();
  EXPECT_EQ(broken.error().message(), "failed to parse " + path);
  EXPECT_TRUE(broken.error().cause());

  fs::remove(dir_ / "packages/web/package.json");
  fs::create_directories(dir_ / "packages/web/package.json");
  auto folder = read_workspace_members(*lock, dir_, "");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "failed to read " + path);
  EXPECT_EQ(folder.error().cause(), "Is a directory");
}

}  // namespace
}  // namespace zul::project
