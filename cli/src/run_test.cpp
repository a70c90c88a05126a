// The command end to end through run_from_args, in temporary copies of the
// projects under testdata/projects, with --today and --node-data pinned.
#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "zul/cli/report.h"
#include "zul/cli/run.h"
#include "zul/common/text_file.h"
#include "zul/diag/capture.h"
#include "zul/test_support/temp_dir.h"

namespace zul::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// ZUL_TESTDATA_DIR has to come from the build. It must be an absolute path, since kTable below is
// handed to runs whose working directory is a project copy.
const fs::path kTestdata = ZUL_TESTDATA_DIR;
// Built from kTestdata, so it must stay below it: globals of one source file are initialised in
// the order they are declared.
const std::string kTable = (kTestdata / "node-versions.json").string();

std::string slurp(const fs::path& path) { return zul::common::read_text_file(path).value(); }

// A fresh copy of one of the fixture projects.
class Project {
 public:
  // The target folder exists already, so the recursive copy puts the contents of the fixture
  // straight into it and not a subfolder named after the fixture. Tests may change the copy
  // freely; the files under testdata stay as they are.
  explicit Project(const std::string& fixture) {
    fs::copy(kTestdata / "projects" / fixture, root_.path(), fs::copy_options::recursive);
  }
  // An empty `rel` gives the root itself, because joining a path with an empty one would add a
  // trailing separator.
  fs::path path(const std::string& rel = "") const { return rel.empty() ? root_.path() : root_ / rel; }
  std::string read(const std::string& rel) const { return slurp(root_ / rel); }

 private:
  const test_support::TempDir root_;
};

// The exit code and what came out on both streams. In these tests 0 means up to date, 1 that
// ranges differ from the declared ones (written or not), 2 a failure or a usage error, and 3 that
// the node policy leaves no version.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs zul in `cwd`; unless `pinned` is false, with --today 2025-06-01 and
// the small release table of the test data.
Outcome zul(const fs::path& cwd, std::vector<std::string> options, bool pinned = true) {
  // Element 0 stands for the program path and is not read as an option, so the real options start
  // at index 1.
  std::vector<std::string> argv{"zul"};
  argv.insert(argv.end(), options.begin(), options.end());
  // Added at the end. A test that brings its own --today or --node-data passes false for `pinned`,
  // so that neither option is given twice.
  if (pinned) argv.insert(argv.end(), {"--today", "2025-06-01", "--node-data", kTable});
  // The command finds its project from the working directory, which belongs to the whole process.
  // It is put back after the run so that the next test starts from a folder that still exists.
  const fs::path before = fs::current_path();
  fs::current_path(cwd);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = run_from_args(argv);
  // The parts of a braced list are evaluated from left to right, so stdout is collected before
  // stderr. Both captures have to be ended here: GoogleTest allows one open capture per stream,
  // and the next run starts new ones.
  Outcome o{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  fs::current_path(before);
  return o;
}

// Gives the tests below the same environment, whatever the shell that started them had set. The
// variables are set anew before each test, which also undoes what an earlier test did to them,
// such as the cache folder ReleaseDataSources sets.
class Run : public ::testing::Test {
 protected:
  // Colour codes would break the exact comparisons of output, so they are turned off. The cache
  // variable points into the temporary folder, so that release data cached on the developer's
  // machine does not change the results.
  void SetUp() override {
    ::setenv("NO_COLOR", "1", 1);
    ::unsetenv("CLICOLOR_FORCE");
    ::unsetenv("MEVO_ZUL_MAX_DATA_AGE_DAYS");
    ::setenv("XDG_CACHE_HOME", (fs::path(::testing::TempDir()) / "zul-no-cache").c_str(), 1);
  }
};


// Replaces the file if it exists. The stream is a temporary that closes at the end of the
// statement, so the text is on disk when the function returns, and binary mode keeps every byte as
// given.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The suggested command of a pinned run carries the pinned options.
std::string pinned_suggestion(std::string_view options = "") {
  // `options` must be empty or end with a blank, as it stands directly before --node-data: "-e
  // node --node-policy=any " gives "Run zul -e node --node-policy=any --node-data=...". The table
  // path goes through shell_word because the path of the source folder may need quoting.
  return fmt::format("\n  Run zul {}--node-data={} --today=2025-06-01 -u to upgrade package.json.\n", options,
                     shell_word(kTable));
}

// The progress lines of a run that succeeds on a package-lock.json with nothing to warn about, in
// the order the steps end. Tests that compare all of stderr put this first, so a new or renamed
// step has to be entered here.
constexpr std::string_view kSteps =
    "  ✓ Detected package-lock.json\n"
    "  ✓ Read package.json\n"
    "  ✓ Parsed lockfile\n"
    "  ✓ Computed engine constraints\n";

TEST_F(Run, TextReportOfAnOutOfDateProject) {
  Project p("npm-v3");
  const std::string before = p.read("package.json");
  auto r = zul(p.path(), {});
  // A run that finds differences gives 1 even though nothing failed, so that a script can tell it
  // from an up-to-date project.
  EXPECT_EQ(r.code, 1);
  // The text report goes to stderr; stdout stays free for the JSON report.
  EXPECT_EQ(r.out, "");
  // Names and old ranges are padded to the widest cell of their column. Here these are "yarn" and
  // ">=12", four characters each, so "npm" gets one more blank and "*" three more, before the gap
  // of two.
  EXPECT_EQ(r.err, std::string(kSteps) +
                       "    node  >=12  →  ^20.0.0 || ^22.0.0 || >=24.0.0\n"
                       "    npm   *     →  >=9.6.4\n"
                       "    yarn  *     →  >=1.22.0\n" +
                       pinned_suggestion());
  EXPECT_EQ(p.read("package.json"), before);  // nothing written without --update
}

TEST_F(Run, EveryLockfileKindAndPlace) {
  // The fixture, the subfolder the command is run in, and lines that must follow one another in
  // the output. With yarn.lock the installed packages are scanned where the other kinds have their
  // lockfile parsed.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"npm-v1", "", "  ✓ Detected package-lock.json\n  ✓ Read package.json\n  ✓ Parsed lockfile\n"},
      {"npm-v2-tabs", "", "  ✓ Parsed lockfile\n"},
      {"pnpm-v9", "", "  ✓ Detected pnpm-lock.yaml\n  ✓ Read package.json\n  ✓ Parsed lockfile\n"},
      {"yarn", "", "  ✓ Detected yarn.lock\n  ✓ Read package.json\n  ✓ Scanned node_modules\n"},
      {"nested", "app", "  ✓ Detected ../package-lock.json\n"},  // the lockfile of the parent folder
  };
  for (const auto& [fixture, sub, steps] : cases) {
    Project p(fixture);
    auto r = zul(p.path(sub), {});
    EXPECT_EQ(r.code, 1) << fixture << r.err;
    EXPECT_THAT(r.err, HasSubstr(steps)) << fixture;
    // The same range for each kind of lockfile. The blanks in the expected row also depend on the
    // padding, so they hold while ">=12" is the longest old range.
    EXPECT_THAT(r.err, HasSubstr("    node  >=12  →  ^20.0.0 || ^22.0.0 || >=24.0.0\n")) << fixture;
  }
}

// The node range that --json --node-policy any gives in `cwd`.
std::string any_node_range(const fs::path& cwd) {
  // Policy "any" keeps the release calendar out of the result, and asking for node alone keeps
  // other rows out, so what comes back is the range the dependencies ask for.
  auto r = zul(cwd, {"--json", "--node-policy", "any", "--no-bump-npm", "-e", "node"});
  const auto at = r.out.find("\"node\": \"");
  // Without a report the error text is returned, so that the comparison that fails in the caller
  // shows what went wrong.
  if (at == std::string::npos) return r.err;
  // The searched text `"node": "` is 9 characters long, so the range starts at `at + 9` and runs
  // to the next quote. The first match is the one in "computed", which the report prints before
  // "changes".
  return r.out.substr(at + 9, r.out.find('"', at + 9) - at - 9);
}

TEST_F(Run, OnlyWhatBindsAnInstallNarrowsTheRange) {
  // If the optional package counted, ^20.9.0 would cut the first expected range down to ^20.9.0
  // alone, so the 18 and 22 parts show that it was left out.
  const std::pair<std::string, std::string> cases[] = {
      // The optional Windows package (^20.9.0) and the range an earlier
      // update left in the project's own lockfile entry bind nothing.
      {"optional-npm", "^18.17.0 || ^20.3.0 || >=22.0.0"},
      {"optional-pnpm", "^18.17.0 || ^20.3.0 || >=22.0.0"},
      // A version installed inside another package's node_modules binds.
      {"yarn-nested", ">=22.0.0"},
      // A version 1 lockfile records no engines; the installed packages do (commander 12: >=18).
      {"npm-v1-installed", ">=18.0.0"},
  };
  for (const auto& [fixture, range] : cases) {
    Project p(fixture);
    EXPECT_EQ(any_node_range(p.path()), range) << fixture;
  }
}

TEST_F(Run, AVersion1LockfileWithoutNodeModulesIsSaidToRecordNoEngines) {
  Project p("npm-v1");
  // Also checks the place of the warning: directly after the step that parsed the lockfile, before
  // the constraints are computed.
  const std::string warning =
      "  warning: package-lock.json (lockfile version 1) records no engines and no node_modules folder is beside "
      "it, so only package.json was used\n";
  EXPECT_THAT(zul(p.path(), {}).err, HasSubstr("  ✓ Parsed lockfile\n" + warning));
  auto json = zul(p.path(), {"--json"});
  EXPECT_THAT(json.err, HasSubstr(warning));
  // The warning stays on stderr, so a program that reads stdout still gets plain JSON.
  EXPECT_THAT(json.out, StartsWith("{"));
  EXPECT_EQ(zul(p.path(), {"-q"}).err, "");
  Project installed("npm-v1-installed");
  auto scanned = zul(installed.path(), {});
  // The text runs on into the next step, so nothing, not even a warning, may stand between the
  // scan and the computation.
  EXPECT_THAT(scanned.err, HasSubstr("  ✓ Scanned node_modules\n  ✓ Computed"));
  EXPECT_THAT(scanned.err, Not(HasSubstr("warning:")));
  // A broken installed package fails the scan.
  write(installed.path("node_modules/chalk/package.json"), R"({"engines": 10})");
  auto broken = zul(installed.path(), {});
  // The engines value of the installed package is a number. Other than the missing node_modules
  // above, which gives a warning, this ends the run with 2 and marks the step with ✗.
  EXPECT_EQ(broken.code, 2);
  EXPECT_THAT(broken.err, HasSubstr("  ✗ Scanning node_modules\nerror: failed to parse "));
}

TEST_F(Run, NpmWorkspaceAtTheRootAndInAMember) {
  Project p("npm-workspace");
  // At the root the members' records count: web's record says >=22.
  EXPECT_EQ(any_node_range(p.path()), ">=22.0.0");
  // In the member its own record is left out: its package.json says >=20.
  EXPECT_EQ(any_node_range(p.path("packages/web")), ">=20.0.0");

  // Kept to build the expected lockfile from. The two runs above had no -u, so this is still the
  // text of the fixture.
  const std::string before = p.read("package-lock.json");
  auto r = zul(p.path("packages/web"), {"-u", "-e", "node"});
  // The command runs in the member's folder, two levels below the lockfile, and has to change
  // files in both places.
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, StartsWith("  ✓ Detected ../../package-lock.json\n"));
  EXPECT_THAT(r.err, ::testing::EndsWith("  ✓ Updated package.json\n  ✓ Updated lockfile\n"));
  // Only the member's entry changed.
  const std::string lock = p.read("package-lock.json");
  // From the member's own >=20. The default policy, "supported", leaves out majors 21 and 23 on
  // the pinned day, which splits the range into three parts.
  const std::string written = R"("node": "^20.0.0 || ^22.0.0 || >=24.0.0")";
  EXPECT_THAT(p.read("packages/web/package.json"), HasSubstr(written));
  // The expected lockfile is the old text with one range exchanged. Comparing the whole file shows
  // that no other entry and no whitespace changed.
  std::string expected = before;
  const std::string old_web = "\"packages/web\": {";
  const auto web = expected.find(old_web);
  ASSERT_NE(web, std::string::npos);
  // The search starts at the member's entry, because an equal range could stand in an entry before
  // it. What is replaced is the outdated record >=22, although package.json says >=20.
  const auto range = expected.find("\"node\": \">=22\"", web);
  expected.replace(range, std::string(R"("node": ">=22")").size(), written);
  EXPECT_EQ(lock, expected);

  // A folder the lockfile has no entry for: the lockfile stays as it is.
  fs::create_directories(p.path("packages/new"));
  write(p.path("packages/new/package.json"), R"({"name": "new", "engines": {"node": ">=18"}})");
  // Without an entry to update, the lockfile step ends in a warning and not in a failure, so the
  // code is still 1 for the changed package.json.
  auto stray = zul(p.path("packages/new"), {"-u"});
  EXPECT_EQ(stray.code, 1);
  EXPECT_THAT(stray.err, HasSubstr("  warning: ../../package-lock.json has no entry \"packages/new\" for this "
                                   "project: it was left as it was\n"));
  // Compared with the text after the member's update, not with the fixture's, since that update
  // has changed the lockfile already.
  EXPECT_EQ(p.read("package-lock.json"), lock);
}

TEST_F(Run, PnpmWorkspaceMembersCountByTheirPackageJson) {
  Project p("pnpm-workspace");
  // A member that is gone is a warning, while one whose package.json cannot be parsed, at the end
  // of this test, fails the run.
  const std::string missing =
      "  warning: workspace member packages/gone has no package.json: its engines are not counted\n";
  // server declares >=20.11 in its own package.json only.
  auto root = zul(p.path(), {"--json", "--node-policy", "any", "--no-bump-npm", "-e", "node"});
  // The declared >=20.11 is written out in full as >=20.11.0.
  EXPECT_THAT(root.out, HasSubstr(R"("node": ">=20.11.0")"));
  EXPECT_THAT(root.err, HasSubstr("  ✓ Parsed lockfile\n" + missing));
  EXPECT_EQ(zul(p.path(), {"-q"}).err, "");

  const std::string lock = p.read("pnpm-lock.yaml");
  auto member = zul(p.path("packages/web"), {"-u", "-e", "node", "--node-policy", "any"});
  EXPECT_EQ(member.code, 1);
  EXPECT_THAT(member.err, StartsWith("  ✓ Detected ../../pnpm-lock.yaml\n"));
  // The range declared by web is >=20; its neighbour server raises the lower end to 20.11. So a
  // run inside a member still counts the other members.
  EXPECT_THAT(member.err, HasSubstr("    node  >=20  →  >=20.11.0\n"));
  EXPECT_THAT(p.read("packages/web/package.json"), HasSubstr(R"("node": ">=20.11.0")"));
  // A pnpm lockfile is left alone by --update, also from inside a member.
  EXPECT_EQ(p.read("pnpm-lock.yaml"), lock);

  // A member's package.json that does not parse fails the run.
  write(p.path("packages/server/package.json"), R"({"engines": {"node": 20}})");
  auto broken = zul(p.path(), {});
  // The node range is the number 20 where text is expected. The error names the file by its full
  // path, as several package.json files are read in this step.
  EXPECT_EQ(broken.code, 2);
  EXPECT_THAT(broken.err, HasSubstr("  ✗ Parsing lockfile\nerror: failed to parse " +
                                    p.path("packages/server/package.json").string() + ": "));
}

TEST_F(Run, EachOptionalPackageLeftOutIsADebugEvent) {
  // Declared before `scope`, so it is destroyed after it: the subscriber must outlive its
  // registration.
  diag::CaptureSubscriber events;
  diag::ScopedSubscriber scope(events);
  for (const std::string fixture : {"optional-npm", "optional-pnpm"}) {
    Project p(fixture);
    // Events pile up over runs, so they are dropped before each one; otherwise the second fixture
    // would see the first one's message too.
    events.clear();
    ASSERT_EQ(zul(p.path(), {"-q"}).code, 1);
    EXPECT_EQ(events.messages("mevo_zul::lockfile"), std::vector<std::string>{"Optional package left out"});
    // Other parts of the command may send events as well, so the package name is checked just for
    // those of the lockfile target. The package has to be the first field of the event.
    for (const diag::CapturedEvent& e : events.events()) {
      if (e.target == "mevo_zul::lockfile") {
        EXPECT_EQ(e.fields.front(), (std::pair<std::string, std::string>{"package", "@img/sharp-win32-ia32"}));
      }
    }
  }
}

TEST_F(Run, UpdateWritesPackageJsonAndTheNpmLockfile) {
  Project p("npm-v3");
  auto r = zul(p.path(), {"-u"});
  EXPECT_EQ(r.code, 1);
  // The code is 1 although the files were updated: it tells that there were changes, not that they
  // are still to be made.
  EXPECT_THAT(r.err, ::testing::EndsWith("    yarn  *     →  >=1.22.0\n  ✓ Updated package.json\n  ✓ Updated lockfile\n"));
  // Keys stay where they were; new ones come after them.
  EXPECT_THAT(p.read("package.json"), HasSubstr(R"(  "engines": {
    "node": "^20.0.0 || ^22.0.0 || >=24.0.0",
    "pnpm": ">=8",
    "npm": ">=9.6.4",
    "yarn": ">=1.22.0"
  },
  "dependencies": {)"));
  // Checked up to the start of the next entry, so the engines object has to end the project's own
  // entry. The range of pnpm stays as it was, since pnpm is not one of the computed engines.
  const std::string lock = p.read("package-lock.json");
  EXPECT_THAT(lock, HasSubstr(R"(      "engines": {
        "node": "^20.0.0 || ^22.0.0 || >=24.0.0",
        "pnpm": ">=8",
        "npm": ">=9.6.4",
        "yarn": ">=1.22.0"
      }
    },
    "node_modules/@scope/eps": {)"));
  EXPECT_THAT(lock, HasSubstr(R"("node": "^18.0.0 || >=20.0.0",)"));  // other entries untouched
  // Up to date now: --update writes nothing more.
  auto again = zul(p.path(), {"-u"});
  // Code 0 also shows that a written range is stable: computing again from the updated files gives
  // the same text, so no further change is found.
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.err, std::string(kSteps) + "\n  All computed engines range constraints are up-to-date :)\n");
}

TEST_F(Run, UpdateReplacesANullEnginesValue) {
  Project p("npm-v3");
  // The null stands between two other keys, so that the test can tell a replaced value from a key
  // added at the end.
  write(p.path("package.json"), "{\n  \"name\": \"example-app\",\n  \"engines\": null,\n  \"private\": true\n}\n");
  ASSERT_EQ(zul(p.path(), {"-u"}).code, 1);
  // Written in the place of the null, as the lockfile's root entry is.
  const std::string engines = R"("engines": {
    "node": "^20.0.0 || ^22.0.0 || >=24.0.0",
    "npm": ">=9.6.4",
    "yarn": ">=1.22.0"
  },
  "private": true)";
  EXPECT_THAT(p.read("package.json"), HasSubstr(engines));
  // The lockfile's entry keeps its pnpm range although package.json has none now: new ranges are
  // merged into the engines object each file has, not copied from one file to the other.
  EXPECT_THAT(p.read("package-lock.json"), HasSubstr(R"("node": "^20.0.0 || ^22.0.0 || >=24.0.0",
        "pnpm": ">=8",
        "npm": ">=9.6.4",)"));
  EXPECT_EQ(zul(p.path(), {}).code, 0);
}

TEST_F(Run, UpdateKeepsIndentationPermissionsAndLeavesOtherLockfilesAlone) {
  {
    Project p("npm-v2-tabs");
    ::chmod(p.path("package-lock.json").c_str(), 0640);
    ASSERT_EQ(zul(p.path(), {"-u"}).code, 1);
    // Tabs are kept in the lockfile at the depth of the root entry and below it; the checks of
    // both files together show that each keeps its own indentation.
    EXPECT_THAT(p.read("package-lock.json"), HasSubstr("\n\t\t\"\": {\n\t\t\t\"name\": \"example-app\",\n"));
    EXPECT_THAT(p.read("package-lock.json"), HasSubstr("\t\t\t\t\"npm\": \">=9.6.4\",\n"));
    EXPECT_THAT(p.read("package.json"), HasSubstr("\n\t\"engines\": {\n\t\t\"node\": \"^20.0.0 || ^22.0.0 || >=24.0.0\",\n"));
    struct stat st {};
    ::stat(p.path("package-lock.json").c_str(), &st);
    // Masked to the permission bits, as st_mode also holds the file type. A file written anew with
    // default permissions would not come out as 0640 under the usual umask.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  {
    // Version 1 has no entry for the project: the lockfile is left alone.
    Project p("npm-v1");
    // Kept to compare the whole file, byte for byte, after the run.
    const std::string lock = p.read("package-lock.json");
    auto r = zul(p.path(), {"-u"});
    EXPECT_THAT(r.err, ::testing::EndsWith("  ✓ Updated package.json\n"
                                           "  ⊘ Updating lockfile [skipped: no entry for this project]\n"
                                           "  warning: package-lock.json has no entry \"\" for this project: "
                                           "it was left as it was\n"));
    EXPECT_EQ(p.read("package-lock.json"), lock);
  }
  {
    Project p("pnpm-v9");
    const std::string lock = p.read("pnpm-lock.yaml");
    auto r = zul(p.path(), {"-u"});
    EXPECT_EQ(r.code, 1);
    // For pnpm not even a skipped step is shown: the update of package.json is the last line,
    // unlike the version 1 npm lockfile above.
    EXPECT_THAT(r.err, ::testing::EndsWith("  ✓ Updated package.json\n"));
    EXPECT_EQ(p.read("pnpm-lock.yaml"), lock);
  }
  {
    // The parent's lockfile has no entry for the folder "app": only package.json is written.
    Project p("nested");
    const std::string lock = p.read("package-lock.json");
    auto r = zul(p.path("app"), {"-u"});
    ASSERT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("warning: ../package-lock.json has no entry \"app\" for this project"));
    EXPECT_EQ(p.read("package-lock.json"), lock);
    EXPECT_THAT(p.read("app/package.json"), HasSubstr("\"npm\": \">=9.6.4\""));
    // The lockfile of the parent folder is the one in use, and the update must not start a second
    // one beside the package.json.
    EXPECT_FALSE(fs::exists(p.path("app/package-lock.json")));
  }
}

TEST_F(Run, SortWritesEvenWithoutUpdate) {
  Project p("npm-v3");
  auto r = zul(p.path(), {"--sort"});
  EXPECT_EQ(r.code, 1);
  // The suggestion still follows, because sorting does not bring the ranges up to date.
  EXPECT_THAT(r.err, ::testing::EndsWith("  ✓ Sorted package.json\n" + pinned_suggestion()));
  const std::string sorted = p.read("package.json");
  // In the fixture "engines" stands before "dependencies", so this order shows that the top-level
  // keys were moved.
  EXPECT_LT(sorted.find("\"dependencies\""), sorted.find("\"engines\""));
  EXPECT_THAT(sorted, HasSubstr("\"node\": \">=12\""));  // sorted, not updated

  // Brings the project up to date, so that the next run has nothing left to do but sort.
  ASSERT_EQ(zul(p.path(), {"-u"}).code, 1);
  // With -v the steps are shown as a line at their start and a line at their end, without the
  // marks. Sorting does not change the code, which stays 0.
  auto up_to_date = zul(p.path(), {"--sort", "-v"});
  EXPECT_EQ(up_to_date.code, 0);
  EXPECT_THAT(up_to_date.err, ::testing::EndsWith(
                                  "up-to-date :)\n  Sorting package.json...\n  Sorted package.json\n"));
}

TEST_F(Run, JsonReport) {
  Project p("npm-v3");
  const std::string before = p.read("package.json");
  // JSON mode wins over both writing options. With npm as the one engine asked for, no node range
  // is worked out, so npm stays at >=7.0.0 and is not raised to >=9.6.4, and "npm_bump" is null.
  auto r = zul(p.path(), {"--json", "-u", "--sort", "-e", "npm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, kSteps);
  // Compared in full, with the order of the keys, the indentation of two and the newline at the
  // end. Any change of the report's format shows up here first.
  EXPECT_EQ(r.out, R"({
  "computed": {
    "npm": ">=7.0.0"
  },
  "changes": [
    {
      "engine": "npm",
      "from": "*",
      "to": ">=7.0.0"
    }
  ],
  "lifecycle": {
    "policy": "supported",
    "data_fetched_at": "2025-06-01T00:00:00Z",
    "warnings": [],
    "dropped_disjuncts": [],
    "bumped_disjuncts": [],
    "unsatisfiable": false
  },
  "npm_bump": null
}
)");
  EXPECT_EQ(p.read("package.json"), before);  // --json writes nothing
}

TEST_F(Run, EndOfLifeWarnings) {
  Project p("npm-v3");
  // The declared range is equal to the one computed under policy "any", so there is no change to
  // report and the warning is the one thing that can move the exit code.
  write(p.path("package.json"), R"({"engines": {"node": "^18.0.0 || >=20.0.0"}})");
  // Text mode: the warning, and the exit code follows the changes only.
  auto text = zul(p.path(), {"--node-policy", "any", "-e", "node"});
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.err, std::string(kSteps) +
                          "  warning: node 18 reached end-of-life on 2025-04-30\n"
                          "\n  All computed engines range constraints are up-to-date :)\n");
  // JSON mode: a warning alone means 1.
  auto json = zul(p.path(), {"--node-policy", "any", "-e", "node", "--json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_THAT(json.out, HasSubstr(R"("warnings": [
      {
        "kind": "eol",
        "engine": "node",
        "major": 18,
        "since": "2025-04-30"
      }
    ],)"));
  auto allowed = zul(p.path(), {"--node-policy", "any", "-e", "node", "--json", "--allow-eol"});
  // --allow-eol takes the warning out of the report, and with it the reason for the 1 above.
  EXPECT_EQ(allowed.code, 0);
  EXPECT_EQ(allowed.err, kSteps);
  EXPECT_THAT(allowed.out, HasSubstr(R"("warnings": [],)"));
}

TEST_F(Run, UnsatisfiablePolicyWritesNothing) {
  Project p("npm-v3");
  // Traced: <18 and the packages read first leave ^16.14.0 || ^17.0.0. Package beta wants 18 or
  // from 20 on, which shares nothing with that, so it is left out with a warning. The policy
  // "supported" then drops 16 and 17, and no version is left.
  const std::string manifest = R"({"engines": {"node": "<18"}})";
  write(p.path("package.json"), manifest);
  auto r = zul(p.path(), {"-u", "--sort"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, std::string(kSteps) +
                       "  warning: package \"beta\": node \"^18.0.0 || >=20.0.0\" shares no version with "
                       "^16.14.0 || ^17.0.0 (the range so far), so it is left out\n"
                       "\n  error: --node-policy=supported unsatisfiable\n"
                       "  dropped: ^16.14.0, ^17.0.0\n");
  // Neither the update nor the sorting, both asked for, may touch the file once the policy cannot
  // be met.
  EXPECT_EQ(p.read("package.json"), manifest);
  EXPECT_EQ(zul(p.path(), {"--json"}).code, 3);
  auto quiet = zul(p.path(), {"-q"});
  // With -q the exit code is the one sign of the failure.
  EXPECT_EQ(quiet.code, 3);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(Run, QuietPrintsNothing) {
  Project p("npm-v3");
  // The set with -u has to come last: after it the project is up to date and a run would give 0.
  // The second set shows that -q also silences -v, the warning of --refresh and the .npmrc step.
  for (const auto& options : {std::vector<std::string>{"-q"}, {"-q", "-v", "--refresh", "--enable-engine-strict"},
                              {"-q", "-u"}}) {
    auto r = zul(p.path(), options);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(zul(p.path(), {"-q"}).code, 0);  // the update above took
}

TEST_F(Run, EngineStrict) {
  Project p("npm-v3");
  auto first = zul(p.path(), {"--enable-engine-strict", "-v"});
  // The .npmrc step comes before the lockfile is even looked for, hence the check at the start of
  // the output.
  EXPECT_THAT(first.err, StartsWith("  Enabling engine-strict in .npmrc...\n  Enabled engine-strict in .npmrc\n"));
  // Written without --update, since the option itself asks for it.
  EXPECT_EQ(p.read(".npmrc"), "engine-strict=true\n");
  auto second = zul(p.path(), {"--enable-engine-strict"});
  // A second run finds the setting and skips the step, so the line is not added again.
  EXPECT_THAT(second.err, StartsWith("  ⊘ Enabling engine-strict in .npmrc [skipped: already enabled]\n"));
}

TEST_F(Run, EngineTexts) {
  // Blanks as in a table where ">=12" is the widest old range; rows put after it in the cases
  // below are padded to match.
  constexpr std::string_view kNode = "    node  >=12  →  ^20.0.0 || ^22.0.0 || >=24.0.0\n";
  struct Case {
    std::vector<std::string> options;
    int code;
    std::string err;  // a part of standard error
    std::vector<std::string> written, not_written;  // engine keys of package.json afterwards
  };
  // The third case repeats yarn in a second -e: the rows come in the order the names are first
  // seen, yarn before npm. As node is not asked for there, npm comes out as >=7.0.0 and not
  // >=9.6.4, and the column of old ranges is as narrow as "*".
  const Case cases[] = {
      // Blanks around a name go; each engine counts once, where it comes first.
      {{"-e", "node, npm", "-u"}, 1, std::string(kNode) + "    npm   *     →  >=9.6.4\n  ✓ Updated package.json",
       {R"("node": "^20.0.0)", R"("npm": ">=9.6.4")"}, {"yarn"}},
      {{"-e", "node,node", "-u"}, 1, std::string(kNode) + "  ✓ Updated package.json", {R"("node": "^20.0.0)"},
       {"npm", "yarn"}},
      {{"-e", "yarn", "-e", " npm,yarn", "-u"}, 1, "    yarn  *  →  >=1.22.0\n    npm   *  →  >=7.0.0\n",
       {R"("yarn": ">=1.22.0")", R"("npm": ">=7.0.0")"}, {}},
      // An unknown name is a usage error: nothing runs, nothing is written.
      {{"-e", "nod", "-u"}, 2,
       "error: invalid value 'nod' for '--engines <ENGINES>'\n  [possible values: node, npm, yarn]\n",
       {R"("node": ">=12")"}, {"npm", "yarn"}},
      {{"-e", "node, ,npm", "-u"}, 2, "error: invalid value '' for '--engines <ENGINES>'\n", {R"("node": ">=12")"},
       {"npm"}},
  };
  for (const auto& c : cases) {
    // Index 1 is the value of the first -e, which names the case in a failure message.
    SCOPED_TRACE(c.options[1]);
    Project p("npm-v3");
    auto r = zul(p.path(), c.options);
    EXPECT_EQ(r.code, c.code);
    EXPECT_THAT(r.err, HasSubstr(c.err));
    const std::string manifest = p.read("package.json");
    for (const auto& text : c.written) EXPECT_THAT(manifest, HasSubstr(text));
    // The key is searched with its quotes, since the manifest also holds "pnpm", which contains
    // "npm".
    for (const auto& key : c.not_written) EXPECT_THAT(manifest, Not(HasSubstr("\"" + key + "\"")));
  }
  // The JSON report agrees with itself: one result for node, one change.
  Project p("npm-v3");
  // A name given twice must not lead to a second entry in "changes", which, unlike "computed", is
  // a list and could hold one.
  auto json = zul(p.path(), {"-e", "node,node", "--json"});
  EXPECT_THAT(json.out, HasSubstr(R"("computed": {
    "node": "^20.0.0 || ^22.0.0 || >=24.0.0"
  },
  "changes": [
    {
      "engine": "node",
      "from": ">=12",
      "to": "^20.0.0 || ^22.0.0 || >=24.0.0"
    }
  ],)"));
}

// The words a POSIX shell makes of `command`.
std::vector<std::string> shell_words(const std::string& command) {
  // `set --` turns the words of the command into the shell's arguments without running it, and the
  // loop prints one argument per line. A word must therefore not contain a newline, or it would be
  // split.
  const std::string script = "set -- " + command + "; for w; do printf '%s\\n' \"$w\"; done";
  std::string quoted = "'";
  // popen hands its text to a shell of its own, so the script is put in single quotes for that
  // outer shell. A quote inside ends the quoting, adds an escaped quote and starts again: it's
  // becomes 'it'\''s'.
  for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::vector<std::string> words;
  FILE* pipe = ::popen(("sh -c " + quoted).c_str(), "r");
  // An empty result stands for a shell that could not be started; the caller checks for it.
  if (pipe == nullptr) return words;
  std::string out;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  // Every printed word ends with a newline, so the text behind the last newline is empty and
  // nothing is lost by leaving it out.
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    words.push_back(out.substr(start, end - start));
  }
  return words;
}

// The change rows of a text report.
std::string change_rows(const std::string& err) {
  std::string rows;
  for (std::size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
    // Change rows are indented by four blanks, while steps, warnings and the suggestion have two.
    // The length is one more than the line, so that the newline is kept and rows stay apart.
    if (err.compare(start, 4, "    ") == 0) rows += err.substr(start, end - start + 1);
  }
  return rows;
}

TEST_F(Run, TheSuggestedCommandWritesWhatTheRunShowed) {
  // Run as suggested, the command writes the rows the first run showed.
  const std::vector<std::string> option_sets[] = {
      {},
      {"--precision", "major"},
      {"--node-policy", "any"},
      {"--npm-precision", "patch"},
      {"--no-bump-npm"},
      {"--cache-dir", "a cache folder"},
      {"-e", "node, npm", "-v"},
      {"--precision=minor", "--node-policy=lts", "--npm-precision=minor", "--no-bump-npm", "-e", "npm,node"},
  };
  for (const auto& options : option_sets) {
    Project p("npm-v3");
    // A table whose path a shell has to be given in quotes.
    fs::copy_file(kTable, p.path("it's the table.json"));
    auto argv = options;
    // The path is relative, so it is looked up in the project copy, where both the first run and
    // the suggested one are started.
    argv.insert(argv.end(), {"--today", "2025-06-01", "--node-data", "it's the table.json"});
    auto shown = zul(p.path(), argv, false);
    ASSERT_EQ(shown.code, 1) << shown.err;
    const auto run = shown.err.find("\n  Run "), to = shown.err.find(" to upgrade package.json.\n");
    ASSERT_NE(run, std::string::npos) << shown.err;
    // The marker "\n  Run " is 7 characters long; what lies between it and " to upgrade" is the
    // command as the user would paste it.
    const std::string suggestion = shown.err.substr(run + 7, to - run - 7);
    auto words = shell_words(suggestion);
    ASSERT_FALSE(words.empty()) << suggestion;
    EXPECT_EQ(words.front(), "zul");
    // The helper puts "zul" in front itself, so the one from the suggestion is taken off.
    words.erase(words.begin());
    // Not pinned, because the suggestion has to bring --today and --node-data itself; pinning
    // would hide it if they were missing.
    auto written = zul(p.path(), words, false);
    EXPECT_EQ(written.code, 1) << suggestion;
    // Searched without the mark at the start of the line, as the set with -v prints this step
    // without one.
    EXPECT_THAT(written.err, HasSubstr("Updated package.json")) << suggestion;
    EXPECT_EQ(change_rows(written.err), change_rows(shown.err)) << suggestion;
    EXPECT_EQ(zul(p.path(), argv, false).code, 0) << suggestion;  // and the first run agrees now
  }
}

// A project whose two packages need node majors that share no version, in
// the lockfile order given.
void write_conflicting_project(const fs::path& root, const std::vector<std::string>& names) {
  // The entry with the empty key is the project itself. It declares no engines, so the old range
  // is shown as "*".
  std::string packages = R"("": {"name": "app", "version": "1.0.0"})";
  for (const auto& name : names) {
    // The doubled braces are fmt's way to write one brace. Every name but "early" gets ^22.0.0, so
    // the two packages share no version.
    packages += fmt::format(R"(, "node_modules/{}": {{"version": "1.0.0", "engines": {{"node": "{}"}}}})", name,
                            name == "early" ? "^20.0.0" : "^22.0.0");
  }
  write(root / "package.json", R"({"name": "app", "version": "1.0.0"})");
  write(root / "package-lock.json", R"({"name": "app", "lockfileVersion": 3, "packages": {)" + packages + "}}");
}

TEST_F(Run, ConflictingPackagesGiveOneAnswerInEitherOrderAndAWarning) {
  const std::string warning =
      "  warning: package \"late\": node \"^22.0.0\" shares no version with ^20.0.0 (the range so far), so it "
      "is left out\n";
  // The same package has to be the one left out in both orders; a result that depended on the
  // order of the lockfile would name "early" in one of them.
  for (const auto& names : {std::vector<std::string>{"early", "late"}, {"late", "early"}}) {
    SCOPED_TRACE(names.front());
    Project p("npm-v3");
    write_conflicting_project(p.path(), names);
    auto text = zul(p.path(), {"--node-policy", "any", "-e", "node"});
    // The suggestion has to carry the engine and the policy of this run: with other options the
    // command would compute something else.
    EXPECT_EQ(text.err, std::string(kSteps) + warning + "    node  *  →  ^20.0.0\n" +
                            pinned_suggestion("-e node --node-policy=any "));
    auto json = zul(p.path(), {"--node-policy", "any", "-e", "node", "--json"});
    EXPECT_EQ(json.err, std::string(kSteps) + warning);
    EXPECT_THAT(json.out, HasSubstr(R"("node": "^20.0.0")"));
    EXPECT_EQ(zul(p.path(), {"-q", "--node-policy", "any"}).err, "");
  }
}

TEST_F(Run, ADeclaredTextThatIsNotARangeIsKept) {
  // A sentence, an empty text and a tag name: none of them can be read as a range, and an empty
  // text must not be taken for "*".
  const std::string texts[] = {"Please use pnpm instead of NPM to install dependencies", "", "latest"};
  const std::string engines[] = {"node", "npm", "yarn"};
  for (const auto& engine : engines) {
    for (const auto& text : texts) {
      for (const bool update : {false, true}) {
        SCOPED_TRACE(engine + " '" + text + "'" + (update ? " -u" : ""));
        Project p("npm-v3");
        // In package.json and in the lockfile's root entry alike.
        const std::string declared = fmt::format(R"("{}": "{}")", engine, text);
        std::string manifest = p.read("package.json"), lock = p.read("package-lock.json");
        // The replaced text `"pnpm": ">=8"` is 13 characters long, and the new key is put behind
        // it. For node the manifest then has the key twice, as the fixture declares >=12 already;
        // the later one is what the warning must quote.
        manifest.replace(manifest.find(R"("pnpm": ">=8")"), 13, R"("pnpm": ">=8", )" + declared);
        lock.replace(lock.find(R"("pnpm": ">=8")"), 13, R"("pnpm": ">=8", )" + declared);
        write(p.path("package.json"), manifest);
        write(p.path("package-lock.json"), lock);

        auto r = zul(p.path(), update ? std::vector<std::string>{"-u"} : std::vector<std::string>{});
        // Still 1, because the two other engines have changes of their own.
        EXPECT_EQ(r.code, 1);
        // The ranges the fixture gives without the odd text, so the text does not influence what
        // is computed.
        const std::string computed_range = engine == "node" ? "^20.0.0 || ^22.0.0 || >=24.0.0"
                                           : engine == "npm" ? ">=9.6.4"
                                                             : ">=1.22.0";
        // The text report shows the computed range in the warning, as no row shows it.
        const std::string warning = fmt::format("  warning: engines.{} \"{}\" in package.json is not a range: kept "
                                                "as written (computed: {})\n", engine, text, computed_range);
        EXPECT_THAT(r.err, HasSubstr(std::string(kSteps) + warning));
        EXPECT_EQ(r.err.find(warning), r.err.rfind(warning));  // once
        const std::string rows = change_rows(r.err);
        // The four blanks in front and the one behind match the engine column of a row, so "npm"
        // is not found in another name.
        EXPECT_THAT(rows, Not(HasSubstr("    " + engine + " "))) << rows;
        // The other engines change as before.
        for (const auto& other : engines) {
          if (other != engine) EXPECT_THAT(rows, HasSubstr("    " + other + " "));
        }
        // The text stays byte for byte in both files, written or not.
        EXPECT_THAT(p.read("package.json"), HasSubstr(declared));
        EXPECT_THAT(p.read("package-lock.json"), HasSubstr(declared));
        // First and last match are the same place, so the update did not add the key a second
        // time.
        EXPECT_EQ(p.read("package.json").find(declared), p.read("package.json").rfind(declared));
        if (update) {
          EXPECT_THAT(r.err, HasSubstr("  ✓ Updated lockfile\n"));
          // Looks at an engine other than the one under test, to show that the update did write
          // the rest: npm when yarn is tested, yarn otherwise.
          EXPECT_THAT(p.read("package.json"), HasSubstr(engine == "yarn" ? R"("npm": ">=9.6.4")"
                                                                         : R"("yarn": ">=1.22.0")"));
        } else {
          EXPECT_EQ(p.read("package.json"), manifest);
        }

        // The JSON report still shows what was computed, with no change for it.
        auto json = zul(p.path(), {"--json"});
        EXPECT_THAT(json.err, HasSubstr(warning));
        EXPECT_THAT(json.out, Not(HasSubstr(fmt::format(R"("engine": "{}")", engine))));
        // Cut off before "changes", so that the range has to be found in the "computed" part.
        EXPECT_THAT(json.out.substr(0, json.out.find("\"changes\"")),
                    HasSubstr(fmt::format(R"("{}": "{}")", engine, computed_range)));
        EXPECT_EQ(zul(p.path(), {"-q"}).err, "");
      }
    }
  }
}

TEST_F(Run, ReleaseDataSources) {
  Project p("npm-v3");
  // One folder serves two lookups: --cache-dir reads node-versions.json directly in it, while
  // XDG_CACHE_HOME is searched in its subfolder "mevo".
  const fs::path cache = p.path("cache");
  fs::create_directories(cache / "mevo");
  std::string table = slurp(kTable);
  // A timestamp has 20 characters. The new one marks the cached copy, so the "data_fetched_at" of
  // a report tells which table was used.
  table.replace(table.find("2025-06-01T00:00:00Z"), 20, "2030-01-02T03:04:05Z");
  write(cache / "node-versions.json", table);
  write(cache / "mevo" / "node-versions.json", table);
  auto fetched_at = [&](std::vector<std::string> options) {
    auto r = zul(p.path(), options, false);
    auto at = r.out.find("\"data_fetched_at\": \"");
    // The searched text is 20 characters long and so is the timestamp behind it, hence the same
    // number twice. If there is no report, the error text is returned to show up in the
    // comparison.
    return at == std::string::npos ? r.err : r.out.substr(at + 20, 20);
  };
  EXPECT_EQ(fetched_at({"--json", "--today", "2025-06-01", "--cache-dir", cache.string()}), "2030-01-02T03:04:05Z");
  // An explicit --node-data goes before the cache folder, though the cached copy is newer.
  EXPECT_EQ(fetched_at({"--json", "--today", "2025-06-01", "--cache-dir", cache.string(), "--node-data", kTable}),
            "2025-06-01T00:00:00Z");
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  EXPECT_EQ(fetched_at({"--json", "--today", "2025-06-01"}), "2030-01-02T03:04:05Z");

  // A cached copy older than the built-in table is ignored, majors and all
  // (here one whose 20.0.0 shipped another npm): the report is that of an
  // empty cache folder. As new as the built-in table, the same copy counts.
  const fs::path stale = p.path("stale-cache"), fresh = p.path("fresh-cache"), empty = p.path("empty-cache");
  for (const auto& folder : {stale, fresh, empty}) fs::create_directories(folder);
  std::string other_npm = slurp(kTable);
  // Starts again from the front after each replacement. This ends because the new text does not
  // contain the one searched for.
  for (auto at = other_npm.find("9.6.4"); at != std::string::npos; at = other_npm.find("9.6.4")) {
    other_npm.replace(at, 5, "9.1.0");
  }
  // Keeps the date of the test table, 2025-06-01, and is too old for that reason alone; the copy
  // in `fresh` below differs from it just in the date.
  write(stale / "node-versions.json", other_npm);
  other_npm.replace(other_npm.find("2025-06-01T00:00:00Z"), 20, "2099-01-01T00:00:00Z");
  write(fresh / "node-versions.json", other_npm);
  auto report = [&](const fs::path& folder) {
    return zul(p.path(), {"--json", "--today", "2025-06-01", "--cache-dir", folder.string()}, false).out;
  };
  // Whole reports are compared, so neither the npm version nor the date of the old copy may show
  // through.
  EXPECT_EQ(report(stale), report(empty));
  EXPECT_THAT(report(fresh), HasSubstr(R"("npm": ">=9.1",)"));
  // Makes sure that the value seen with the fresh copy comes from that copy and is not what the
  // built-in table gives anyway.
  EXPECT_THAT(report(empty), Not(HasSubstr(R"("npm": ">=9.1",)")));
}

TEST_F(Run, StaleReleaseData) {
  Project p("npm-v3");
  ::setenv("MEVO_ZUL_MAX_DATA_AGE_DAYS", "10", 1);
  // The table was fetched on 2025-06-01 and the day is set to 2025-06-12, which makes it 11 days
  // old, one more than the limit of 10 set above.
  auto stale = [&](std::vector<std::string> options) {
    options.insert(options.end(), {"--today", "2025-06-12", "--node-data", kTable});
    return zul(p.path(), options, false);
  };
  // With --json and -u old data is an error: there is no report on stdout, and the code is 1. The
  // text run further down, without -u, gives a warning with the same hint and goes on to its row.
  auto json = stale({"--json", "-u"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.out, "");
  // The cache folder is not read under --node-data: only that option is named.
  const std::string hint = "give a newer node-versions.json with --node-data\n";
  EXPECT_EQ(json.err, std::string(kSteps) + "\n  error: lifecycle data is 11 days old (max 10); " + hint);
  auto warned = stale({"-e", "yarn"});
  EXPECT_THAT(warned.err,
              HasSubstr(std::string(kSteps) + "  warning: lifecycle data is 11 days old; " + hint + "    yarn"));
  EXPECT_EQ(stale({"-q", "-u"}).err, "");
  // The fixture's range is still there after all three runs, the quiet update included.
  EXPECT_THAT(p.read("package.json"), HasSubstr("\"node\": \">=12\""));
  ::unsetenv("MEVO_ZUL_MAX_DATA_AGE_DAYS");
}

TEST_F(Run, RefreshFailsItsStepAndTheRunGoesOn) {
  Project p("npm-v3");
  // (--debug stays out of these tests: its subscriber would stay for the whole process.)
  auto r = zul(p.path(), {"--refresh", "-v", "-e", "yarn", "--cache-dir", "data folder", "--today", "2025-06-01"},
               false);
  // From the change found for yarn: the failed refresh turns into a warning and does not alter the
  // code.
  EXPECT_EQ(r.code, 1);
  // The warning points at what gives newer data in this build.
  EXPECT_THAT(r.err, HasSubstr("  Computing engine constraints...\n"
                               "  Refreshing lifecycle cache...\n"
                               "  ✗ Refreshing lifecycle cache\n"
                               "  warning: --refresh is not available in this build; give a newer "
                               "node-versions.json with --node-data or put one in data folder\n"
                               "  Computed engine constraints\n"
                               "    yarn  *  →  >=1.22.0\n"));
  auto pinned = zul(p.path(), {"--refresh", "-e", "yarn"});
  // Under --node-data the hint leaves out the cache folder, since a newer copy there would not be
  // read.
  EXPECT_THAT(pinned.err, HasSubstr("  warning: --refresh is not available in this build; give a newer "
                                    "node-versions.json with --node-data\n"));
}

TEST_F(Run, EachFailureIsOneErrorLine) {
  Project p("npm-v3");
  Project yarn("yarn");
  // With yarn the engines come from the installed packages, so without this folder the scan has
  // nothing to read and must fail.
  fs::remove_all(yarn.path("node_modules"));
  const fs::path lonely = p.path("lonely");
  fs::create_directories(lonely);
  write(lonely / "package.json", "{}");
  // The bracket is left open, which makes the YAML end in the middle of a list.
  write(lonely / "pnpm-lock.yaml", "lockfileVersion: '9.0'\npackages: [\n");
  const fs::path broken = p.path("broken");
  fs::create_directories(broken);
  write(broken / "package.json", "{\"engines\": 5}");
  // Gives the folder a lockfile of its own. The search goes upwards and stops at the nearest one,
  // so without it the project's lockfile one level up would be used.
  write(broken / "package-lock.json", "{}");

  struct Case {
    fs::path cwd;
    std::vector<std::string> options;
    std::string last_step;  // the end mark of the failed step, or the last line before the error
    std::string error;
  };
  const fs::path unreadable = p.path("unreadable");
  fs::create_directories(unreadable / "package-lock.json");  // found, but a folder
  write(unreadable / "package.json", "{}");
  const fs::path fifo = p.path("fifo");  // would block a reader that waits for a writer
  fs::create_directories(fifo);
  ASSERT_EQ(::mkfifo((fifo / "package-lock.json").c_str(), 0644), 0);
  write(fifo / "package.json", "{}");
  const fs::path latin1 = p.path("latin1");
  fs::create_directories(latin1);
  // The byte E9 is é in Latin-1, but in UTF-8 it begins a longer sequence, which the quote after
  // it breaks off.
  write(latin1 / "package-lock.json", "{\"name\": \"caf\xE9\"}");
  write(latin1 / "package.json", "{}");
  const fs::path empty = p.path("empty");  // below the project's lockfile, without a package.json
  fs::create_directories(empty);
  // Lies outside the project copy, as the search would find the project's lockfile from any folder
  // below it. The temporary folder must have no lockfile above it either.
  const test_support::TempDir nowhere;
  // The numbers in the messages can be checked by hand: in {"engines": 5} the 5 is the 13th
  // character, hence column 13. Where a message ends in ": ", the text of the parser that follows
  // is not fixed here.
  const Case cases[] = {
      {nowhere.path(), {}, "  ✗ Detecting lockfile\n",
       "error: no lockfile found starting from " + nowhere.path().string() + "\n"},
      // Each cause once, also where the message names it already.
      {empty, {}, "  ✗ Reading package.json\n",
       "error: failed to read " + (empty / "package.json").string() + ": No such file or directory\n"},
      {broken, {}, "  ✗ Reading package.json\n",
       "error: failed to parse package.json: invalid type: integer `5`, expected a map at line 1 column 13\n"},
      {unreadable, {}, "  ✓ Read package.json\n",
       "error: failed to read lockfile: " + (unreadable / "package-lock.json").string() + ": Is a directory\n"},
      {fifo, {}, "  ✓ Read package.json\n",
       "error: failed to read lockfile: " + (fifo / "package-lock.json").string() + ": not a regular file\n"},
      {latin1, {}, "  ✓ Read package.json\n",
       "error: failed to read lockfile: " + (latin1 / "package-lock.json").string() + ": not valid UTF-8\n"},
      {lonely, {}, "  ✗ Parsing lockfile\n",
       "error: invalid YAML: did not find expected node content (while parsing a flow node from line 3 column 1) "
       "at line 3 column 1\n"},
      {yarn.path(), {}, "  ✗ Scanning node_modules\n",
       "error: node_modules directory not found at " + (yarn.path("node_modules")).string() + "\n"},
      {p.path(), {"--today", "2025-6-1x"}, "  ✓ Parsed lockfile\n",
       "error: --today must be YYYY-MM-DD, got 2025-6-1x: "},
      {p.path(), {"--node-data", "missing.json"}, "  ✓ Parsed lockfile\n",
       "error: failed to read missing.json: No such file or directory\n"},
      {p.path(), {"--node-data", "package.json"}, "  ✓ Parsed lockfile\n",
       "error: failed to parse package.json: invalid lifecycle data JSON: "},
  };
  for (const auto& c : cases) {
    auto options = c.options;
    options.insert(options.begin(), "zul");
    // The fixed day and table are added just where the case does not give its own, which is why
    // these runs do not go through the zul helper.
    if (std::find(options.begin(), options.end(), "--today") == options.end()) {
      options.insert(options.end(), {"--today", "2025-06-01"});
    }
    if (std::find(options.begin(), options.end(), "--node-data") == options.end()) {
      options.insert(options.end(), {"--node-data", kTable});
    }
    const fs::path before = fs::current_path();
    fs::current_path(c.cwd);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_from_args(options), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    auto at = err.find("error: ");
    ASSERT_NE(at, std::string::npos) << err;
    // What stands before the error has to end with the expected step, so the run stopped right
    // there.
    EXPECT_THAT(err.substr(0, at), ::testing::EndsWith(c.last_step)) << err;
    EXPECT_THAT(err.substr(at), StartsWith(c.error));
    // Counts the newlines from "error: " to the end: exactly one, so the message is a single line
    // and nothing follows it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n') - std::count(err.begin(), err.begin() + at, '\n'), 1) << err;
  }
}

TEST_F(Run, WorkingDirectoryGone) {
  const test_support::TempDir gone;
  // Has to be read before the folder is removed; afterwards the working directory has no path that
  // could be asked for.
  const fs::path before = fs::current_path();
  fs::current_path(gone.path());
  // POSIX lets an empty folder be removed while a process is in it. The process stays there, but
  // asking for its name fails, which is the case under test.
  fs::remove(gone.path());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_from_args({"zul"}), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error: failed to get current directory: No such file or directory\n");
  fs::current_path(before);
}

// Runs zul in a child process after `prepare` has run there (a limit on
// the size of written files, a standard stream replaced), so that what it
// breaks stays in the child. The exit code (or 128 + the signal that ended
// the child) and standard error, unless `prepare` replaced it.
Outcome zul_in_child(const fs::path& cwd, std::vector<std::string> options, const std::function<void()>& prepare) {
  std::vector<std::string> argv{"zul", "--node-data", kTable};
  argv.insert(argv.end(), options.begin(), options.end());
  // The table is given in any case, the day just when the options bring none, so a case can choose
  // its own day.
  if (std::find(argv.begin(), argv.end(), "--today") == argv.end()) argv.insert(argv.end(), {"--today", "2025-06-01"});
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {-1, "", "no pipe"};
  // The child gets a copy of all buffers. Text still waiting in them at the fork could be printed
  // by both processes.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open("/dev/null", O_WRONLY);
    // Stdout is thrown away and stderr goes into the pipe. Code 99 stands for a setup that failed
    // and is none of the codes the tests expect.
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(pipe_fds[1], 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(99);
    ::close(pipe_fds[0]);
    // Runs after the streams are in place, so that what it closes or redirects is not set back,
    // and in the project's folder.
    prepare();
    ::_exit(run_from_args(argv));
  }
  ::close(pipe_fds[1]);
  // The parent has closed its own writing end by now; while it was open, reading would not come to
  // an end. Everything is read before the wait, because a child that fills the pipe would block
  // and not exit.
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by signal 9, for example, gives 137. The second member is empty because stdout
  // is not collected here.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", err};
}

// A disk that fills after `bytes` bytes of any file written.
std::function<void()> full_after(rlim_t bytes) {
  // Past the limit the system sends SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with "File too large" instead. The limit counts for each file by
  // itself, and both settings last for the whole process, so this belongs in a child.
  return [bytes] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// Names of the direct entries, hidden ones included. They are sorted because a directory is listed
// in no fixed order, and the lists are compared as a whole.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Run, WriteFailuresLeaveEveryFileAsItWas) {
  // Makes the command write three files in one run: .npmrc, package.json and the lockfile.
  const std::vector<std::string> update_all = {"-u", "--enable-engine-strict"};
  // Sizes of the new texts, to fill the disk at each of the three writes.
  std::size_t npmrc_size = 0, package_size = 0;
  {
    // A first run without trouble, in a copy of its own, to learn the sizes.
    Project done("npm-v3");
    ASSERT_EQ(zul(done.path(), update_all).code, 1);
    npmrc_size = done.read(".npmrc").size();
    package_size = done.read("package.json").size();
    // The sizes must grow in the order of the writes. A limit equal to one file's size lets that
    // file and the smaller ones through and stops the next; without this order a limit would hit
    // the wrong write.
    ASSERT_LT(npmrc_size, package_size);
    ASSERT_LT(package_size, done.read("package-lock.json").size());
  }
  const auto nothing = [] {};
  // Returns the setup for one file. The name is copied into the inner function, which is called
  // after this one has returned. A missing file, such as .npmrc, is created first, since there has
  // to be something to protect.
  const auto read_only = [](const std::string& name) {
    return [name](Project& p) {
      if (!fs::exists(p.path(name))) write(p.path(name), "a=1\n");
      ::chmod(p.path(name).c_str(), 0444);
    };
  };
  struct Case {
    std::string name;
    std::function<void(Project&)> setup;
    std::function<void()> prepare;
    std::string error;
  };
  // With the limit at package_size, for example, .npmrc and package.json could be written and just
  // the lockfile fails. Even then the two others must be as before, so the three writes succeed or
  // fail together.
  const Case cases[] = {
      {"disk full at .npmrc", [](Project&) {}, full_after(0), "error: failed to write .npmrc: File too large\n"},
      {"disk full at package.json", [](Project&) {}, full_after(npmrc_size),
       "error: failed to write package.json: File too large\n"},
      {"disk full at the lockfile", [](Project&) {}, full_after(package_size),
       "error: failed to write lockfile: File too large\n"},
      {"read-only .npmrc", read_only(".npmrc"), nothing, "error: failed to write .npmrc: the file is read-only\n"},
      {"read-only package.json", read_only("package.json"), nothing,
       "error: failed to write package.json: the file is read-only\n"},
      {"read-only lockfile", read_only("package-lock.json"), nothing,
       "error: failed to write lockfile: the file is read-only\n"},
      {".npmrc a directory", [](Project& p) { fs::create_directory(p.path(".npmrc")); }, nothing,
       "error: failed to write .npmrc: Is a directory\n"},
  };
  for (const auto& c : cases) {
    Project p("npm-v3");
    c.setup(p);
    // Taken after the setup, so that a file or folder the setup made counts as part of the state
    // to keep.
    const auto before = entries(p.path());
    const std::string manifest = p.read("package.json"), lock = p.read("package-lock.json");
    const auto r = zul_in_child(p.path(), update_all, c.prepare);
    EXPECT_EQ(r.code, 2) << c.name;
    EXPECT_THAT(r.err, ::testing::EndsWith(c.error)) << c.name;
    EXPECT_EQ(entries(p.path()), before) << c.name;  // no temporary file left, no .npmrc made
    EXPECT_EQ(p.read("package.json"), manifest) << c.name;
    EXPECT_EQ(p.read("package-lock.json"), lock) << c.name;
  }
}

TEST_F(Run, UpdateKeepsLinksAndModesAndNeverWritesThroughPlantedNames) {
  Project p("npm-v3");
  // package.json and the lockfile are links into a folder of their own.
  fs::create_directory(p.path("real"));
  for (const char* name : {"package.json", "package-lock.json"}) {
    fs::rename(p.path(name), p.path("real") / name);
    // The target is relative and is resolved from the folder of the link, so it leads into "real"
    // inside the copy.
    fs::create_symlink(fs::path("real") / name, p.path(name));
  }
  ::chmod(p.path("real/package.json").c_str(), 0600);
  // Names that a writer could pick for its temporary files are taken: two links to this file and,
  // for .npmrc, a folder. Writing through one of the links would change the text "keep".
  write(p.path("victim"), "keep");
  fs::create_symlink("victim", p.path(".package.json.tmp"));
  fs::create_symlink("victim", p.path(".package-lock.json.tmp"));
  fs::create_directory(p.path(".npmrc.tmp"));
  const auto before = entries(p.path());

  ASSERT_EQ(zul(p.path(), {"-u", "--enable-engine-strict"}).code, 1);
  for (const char* name : {"package.json", "package-lock.json"}) {
    // Replacing the link by a new file would leave the real one outdated, so the link must remain
    // and the text behind it must be new.
    EXPECT_TRUE(fs::is_symlink(p.path(name))) << name;
    EXPECT_THAT(p.read(fs::path("real") / name), HasSubstr("\"npm\": \">=9.6.4\"")) << name;
  }
  struct stat st {};
  ::stat(p.path("real/package.json").c_str(), &st);
  // The mode is checked on the real file; a link has no useful mode of its own.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(p.read("victim"), "keep");
  auto after = entries(p.path());
  // The .npmrc is the one entry this run may add; with it taken out the list must match, planted
  // names included.
  std::erase(after, ".npmrc");
  EXPECT_EQ(after, before);
  // The folder behind the links must not keep a temporary file either.
  EXPECT_EQ(entries(p.path("real")), (std::vector<std::string>{"package-lock.json", "package.json"}));
}

TEST_F(Run, StreamsThatCannotBeWritten) {
  // Builds a preparation that puts `file` in the place of the stream `fd`. Used with /dev/full, a
  // device that can be opened but fails every write as if the disk were full.
  const auto to = [](int fd, const char* file) {
    return [fd, file] {
      const int to = ::open(file, O_WRONLY);
      ::dup2(to, fd);
    };
  };
  const auto closed = [](int fd) { return [fd] { ::close(fd); }; };
  // Runs in the test process before the child is started, so the child finds nothing to change.
  const auto up_to_date = [](Project& p) { ASSERT_EQ(zul(p.path(), {"-u"}).code, 1); };
  const auto unsatisfiable = [](Project& p) { write(p.path("package.json"), R"({"engines": {"node": "<18"}})"); };
  struct Case {
    std::string name;
    std::function<void(Project&)> setup;
    std::vector<std::string> options;
    std::function<void()> prepare;
    int code;
  };
  // Without the broken stream the up-to-date case would give 0 and the unsatisfiable one 3, so the
  // lost report goes before both. In the case with --json and -v the report on stdout is fine and
  // stderr carries side information, so its 1 stays. Its later day is there to bring warnings.
  const Case cases[] = {
      // The text report is the run's result: not delivered, the run failed.
      {"change table", [](Project&) {}, {}, closed(2), 2},
      {"change table, full", [](Project&) {}, {"-v"}, to(2, "/dev/full"), 2},
      {"up to date", up_to_date, {}, closed(2), 2},
      {"unsatisfiable", unsatisfiable, {}, to(2, "/dev/full"), 2},
      {"JSON report", [](Project&) {}, {"--json"}, to(1, "/dev/full"), 2},
      {"version", [](Project&) {}, {"--version"}, to(1, "/dev/full"), 2},
      // Progress and warnings are dropped.
      {"JSON with steps and warnings", [](Project&) {}, {"-v", "--json", "--node-policy", "any", "--today", "2026-01-01"},
       to(2, "/dev/full"), 1},
      {"quiet", [](Project&) {}, {"-q"}, closed(2), 1},
  };
  for (const auto& c : cases) {
    Project p("npm-v3");
    c.setup(p);
    // Read after the setup, which may have rewritten the file.
    const std::string manifest = p.read("package.json");
    const auto r = zul_in_child(p.path(), c.options, c.prepare);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    EXPECT_EQ(p.read("package.json"), manifest) << c.name;
  }
  // Nothing is written by a run whose report was lost.
  Project p("npm-v3");
  const std::string manifest = p.read("package.json");
  // The project has changes to write, so the file staying as it was means that the report must be
  // out before package.json is touched.
  EXPECT_EQ(zul_in_child(p.path(), {"-u"}, closed(2)).code, 2);
  EXPECT_EQ(p.read("package.json"), manifest);
}

// Each number is written back as the value read, in the shortest text that
// reads back as it.
TEST_F(Run, UpdateWritesNumbersBackAsRead) {
  // The text in package.json and the text expected back. Integers are kept exactly up to
  // 18446744073709551615 (2^64 - 1) and down to -9223372036854775808 (-2^63); a larger one becomes
  // a floating-point number and is rounded. Values too small to be told from zero become 0.0, and
  // a zero with a huge exponent is no overflow.
  const std::pair<std::string, std::string> numbers[] = {
      {"0e40", "0.0"},
      {"0e309", "0.0"},
      {"0.11111111111111e-338", "0.0"},
      {"0.000000000000000000000000000000000000000000001e-280", "0.0"},
      {"18446744073709551615512372324", "1.8446744073709552e28"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2.50", "2.5"},
      {"4.9406564584124654e-324", "5e-324"},
      {"1.7976931348623158e308", "1.7976931348623157e308"},
  };
  // The outdated node range is needed: without a change to make, the file would not be written
  // again and the numbers would be left untouched.
  std::string read = "{\n  \"engines\": {\n    \"node\": \">=12\"\n  },\n  \"numbers\": [";
  std::string written = "  \"numbers\": [";
  for (const auto& [text, value] : numbers) {
    // The loop variables refer to the pairs in the array itself, so comparing addresses finds the
    // first one, which gets no comma in front.
    read += std::string(&text == &numbers[0].first ? "" : ",") + "\n    " + text;
    written += std::string(&value == &numbers[0].second ? "" : ",") + "\n    " + value;
  }
  read += "\n  ]\n}\n";
  written += "\n  ]\n}\n";
  Project p("npm-v3");
  write(p.path("package.json"), read);
  auto r = zul(p.path(), {"-u"});
  EXPECT_EQ(r.code, 1) << r.err;
  // The end of the file is compared, as the engines object before it changes.
  EXPECT_THAT(p.read("package.json"), ::testing::EndsWith(written));
}

// A lone surrogate escape is valid JSON: package.json and an installed
// package's package.json holding one are read, and written back as read.
TEST_F(Run, LoneSurrogateEscapes) {
  Project p("npm-v3");
  // Two lone halves in a value, one of them written with capital digits, and one as a key. They
  // come back in lower case: the value is kept, not the spelling.
  write(p.path("package.json"), R"({
  "description": "\ud83d \uDC00",
  "\udc00": 1,
  "engines": {
    "node": ">=12"
  }
})");
  auto r = zul(p.path(), {"-u"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_THAT(p.read("package.json"), StartsWith(R"({
  "description": "\ud83d \udc00",
  "\udc00": 1,
  "engines": {)"));

  // The same for a package that is read during a scan and not written.
  Project y("yarn");
  fs::create_directories(y.path("node_modules/gamma"));
  write(y.path("node_modules/gamma/package.json"),
        R"({"name": "gamma", "description": "\ud83d", "engines": {"node": ">=24.1"}})");
  auto scan = zul(y.path(), {"--node-policy", "any"});
  EXPECT_EQ(scan.code, 1) << scan.err;
  EXPECT_THAT(scan.err, HasSubstr("  ✓ Scanned node_modules\n"));
  // No other check would show that the package was counted and not skipped: its >=24.1 has to
  // appear as the new lower end.
  EXPECT_THAT(scan.err, HasSubstr("→  >=24.1.0\n"));
}

TEST_F(Run, EntryOutcomes) {
  Project p("npm-v3");
  // Element 0 is the program path and never an option: these are all default runs.
  auto defaults = zul(p.path(), {}, false);
  // An empty list and one whose single element looks like an option. The second must not print the
  // help, since it is in the place of the program path.
  std::vector<std::string> argv_sets[] = {{}, {"--help"}};
  for (auto& argv : argv_sets) {
    // Done by hand, as the zul helper would put "zul" in front and so fill the place under test.
    const fs::path before = fs::current_path();
    fs::current_path(p.path());
    ::testing::internal::CaptureStderr();
    const int code = run_from_args(argv);
    const std::string err = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    // Without pinned options the result depends on the day and the built-in table, so it is
    // compared with the default run above and not with a fixed text.
    EXPECT_EQ(code, defaults.code);
    EXPECT_EQ(err, defaults.err);
  }
  auto version = zul(p.path(), {"--version"}, false);
  EXPECT_EQ(version.code, 0);
  // Fixed text: it has to be changed together with the version the command prints.
  EXPECT_EQ(version.out, "zul 0.2.1\n");
  EXPECT_EQ(version.err, "");
  auto help = zul(p.path(), {"--help"}, false);
  EXPECT_EQ(help.code, 0);
  EXPECT_THAT(help.out, HasSubstr("Possible values:\n"));
  auto usage = zul(p.path(), {"--bogus"});
  // A usage error shares the code 2 with failed runs. It goes to stderr, while the help and the
  // version that were asked for go to stdout.
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_THAT(usage.err, StartsWith("error: unexpected argument '--bogus' found\n"));
}

}  // namespace
}  // namespace zul::cli
