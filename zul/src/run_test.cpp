// The command end to end through run_from_args, in temporary copies of the
// projects under testdata/projects, with --today and --node-data pinned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zul/cli/run.h"

namespace zul::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kTestdata = ZUL_TESTDATA_DIR;
const std::string kTable = (kTestdata / "node-versions.json").string();

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh copy of one of the fixture projects.
class Project {
 public:
  explicit Project(const std::string& fixture) {
    static int serial = 0;
    root_ = fs::path(::testing::TempDir()) / ("zul-run-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(kTestdata / "projects" / fixture, root_, fs::copy_options::recursive);
  }
  ~Project() { fs::remove_all(root_); }
  fs::path path(const std::string& rel = "") const { return rel.empty() ? root_ : root_ / rel; }
  std::string read(const std::string& rel) const { return slurp(root_ / rel); }

 private:
  fs::path root_;
};

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs zul in `cwd`; unless `pinned` is false, with --today 2025-06-01 and
// the small release table of the test data.
Outcome zul(const fs::path& cwd, std::vector<std::string> options, bool pinned = true) {
  std::vector<std::string> argv{"zul"};
  argv.insert(argv.end(), options.begin(), options.end());
  if (pinned) argv.insert(argv.end(), {"--today", "2025-06-01", "--node-data", kTable});
  const fs::path before = fs::current_path();
  fs::current_path(cwd);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = run_from_args(argv);
  Outcome o{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  fs::current_path(before);
  return o;
}

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("NO_COLOR", "1", 1);
    ::unsetenv("CLICOLOR_FORCE");
    ::unsetenv("MEVO_ZUL_MAX_DATA_AGE_DAYS");
    ::setenv("XDG_CACHE_HOME", (fs::path(::testing::TempDir()) / "zul-no-cache").c_str(), 1);
  }
};

}  // namespace
}  // namespace zul::cli
