/*
 * Checks which source a load takes its packages from, the lockfile text or the installed
 * node_modules, and how errors come through. The variant index tells the source: 0 for npm text, 1
 * for pnpm text, 2 for a scan. Each test gets a fresh temporary directory, but steps within a test
 * build on each other, since a package written once stays installed for the loads after it.
 */
#include "zul/project/lockfile_load.h"

#include <gtest/gtest.h>

#include "zul/test_support/temp_dir.h"

namespace zul::project {
namespace {

namespace fs = std::filesystem;

// Copies the names and sorts them, so that expectations do not depend on the order in which
// collect_entries yields packages.
std::vector<std::string> names_of(const common::Lockfile& lockfile) {
  std::vector<std::string> names;
  for (const common::PackageEngines& item : collect_entries(lockfile)) names.emplace_back(item.name);
  std::sort(names.begin(), names.end());
  return names;
}

class LockfileLoad : public ::testing::Test {
 protected:
  const test_support::TempDir dir_;
};

TEST_F(LockfileLoad, YarnScansTheNodeModulesBesideTheLockfile) {
  // Nothing has been written yet, so the scan finds no node_modules. The lockfile itself does not
  // exist either: load_lockfile uses its path only to find the folder.
  auto missing = load_lockfile(common::LockfileKind::Yarn, dir_ / "yarn.lock", "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "node_modules directory not found at " + (dir_ / "node_modules").string());
  EXPECT_EQ(lockfile_load_error_message(missing.error()), missing.error().message());
  EXPECT_EQ(missing.error().cause(), std::nullopt);
  EXPECT_TRUE(missing.error().debug().starts_with("Scan(NodeModulesNotFound(")) << missing.error().debug();

  // The yarn.lock text plays no part, whatever it holds.
  dir_.write("node_modules/a/package.json", R"({"engines": {"node": ">=18"}})");
  auto loaded = load_lockfile(common::LockfileKind::Yarn, dir_ / "yarn.lock", "not a lockfile at all");
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Index 2 is the scan result, even though the kind and path named a lockfile.
  EXPECT_EQ(loaded->index(), 2u);
  EXPECT_EQ(names_of(as_lockfile(*loaded)), std::vector<std::string>{"a"});

  // A bare file name scans the working directory.
  fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  auto bare = load_lockfile(common::LockfileKind::Yarn, "yarn.lock", "");
  // Restored before the assertions, because a failed ASSERT would return and leave the process in
  // the temporary directory.
  fs::current_path(before);
  ASSERT_TRUE(bare) << bare.error().message();
  EXPECT_EQ(names_of(as_lockfile(*bare)), std::vector<std::string>{"a"});
}

TEST_F(LockfileLoad, ParsesNpmAndPnpmFromTheirText) {
  auto npm = load_lockfile(common::LockfileKind::Npm, dir_ / "package-lock.json",
                           R"({"lockfileVersion": 3, "packages": {"node_modules/x": {"engines": {"node": ">=1"}}}})");
  ASSERT_TRUE(npm) << npm.error().message();
  EXPECT_EQ(npm->index(), 0u);
  EXPECT_EQ(names_of(as_lockfile(*npm)), std::vector<std::string>{"x"});

  auto pnpm = load_lockfile(common::LockfileKind::Pnpm, dir_ / "pnpm-lock.yaml",
                            "lockfileVersion: '9.0'\npackages:\n  y@1.0.0: {engines: {node: '>=2'}}\n");
  ASSERT_TRUE(pnpm) << pnpm.error().message();
  EXPECT_EQ(pnpm->index(), 1u);
  EXPECT_EQ(names_of(as_lockfile(*pnpm)), std::vector<std::string>{"y"});

  // Goes to the parser directly, because load_lockfile would scan for this kind and not read the
  // text. The parsed form has no Lockfile view, hence the null pointer at the end.
  auto yarn = parse_lockfile_text(common::LockfileKind::Yarn, "# yarn lockfile v1\nz@^1:\n  version \"1.0.0\"\n");
  ASSERT_TRUE(yarn) << yarn.error().message();
  EXPECT_EQ(yarn->index(), 2u);
  EXPECT_EQ(std::get<2>(*yarn).package_list.at(0).name, "z");
  EXPECT_EQ(as_lockfile(*yarn), nullptr);
}

TEST_F(LockfileLoad, AVersion1NpmLockfileTakesTheEnginesOfTheInstalledPackages) {
  // Gives x engines of its own, so the name in the result shows whether the lockfile or the scan
  // was used.
  const std::string v1 = R"({"lockfileVersion": 1, "dependencies": {"x": {"engines": {"node": ">=1"}}}})";
  // No node_modules: what the lockfile has.
  auto alone = load_lockfile(common::LockfileKind::Npm, dir_ / "package-lock.json", v1);
  ASSERT_TRUE(alone) << alone.error().message();
  EXPECT_EQ(alone->index(), 0u);
  EXPECT_EQ(names_of(as_lockfile(*alone)), std::vector<std::string>{"x"});

  dir_.write("node_modules/chalk/package.json", R"({"engines": {"node": ">=10"}})");
  auto installed = load_lockfile(common::LockfileKind::Npm, dir_ / "package-lock.json", v1);
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(installed->index(), 2u);
  // The scan replaces the parsed lockfile and is not merged with it: x, which is not installed, is
  // gone.
  EXPECT_EQ(names_of(as_lockfile(*installed)), std::vector<std::string>{"chalk"});

  // A broken installed package fails the load as it does for yarn.lock.
  dir_.write("node_modules/chalk/package.json", R"({"engines": 10})");
  auto broken = load_lockfile(common::LockfileKind::Npm, dir_ / "package-lock.json", v1);
  ASSERT_FALSE(broken);
  // Only a missing node_modules falls back to the lockfile. Here the folder exists, so the error
  // must surface instead of quietly giving x again.
  EXPECT_TRUE(broken.error().debug().starts_with("Scan(Json")) << broken.error().debug();

  // Versions 2 and 3 record engines: node_modules is not looked at.
  auto v3 = load_lockfile(common::LockfileKind::Npm, dir_ / "package-lock.json", R"({"lockfileVersion": 3})");
  // chalk is still broken at this point, so a load that scanned would fail here.
  ASSERT_TRUE(v3);
  EXPECT_EQ(v3->index(), 0u);
}

TEST_F(LockfileLoad, ReaderErrorsPassThroughWithTheReadersCauses) {
  struct Case {
    common::LockfileKind kind;
    std::string text;
    std::string prefix;  // the message, or its fixed start when a cause follows
    // Set when the message ends with the cause, which lets the test avoid spelling out the JSON or
    // YAML library's wording.
    bool has_cause;
    std::string debug_prefix;
  };
  // In the second row pnpm text is given with the npm kind and fails as JSON: the kind picks the
  // reader, and the content is not used to guess it.
  const Case cases[] = {
      {common::LockfileKind::Npm, "not json", "invalid JSON: ", true, "Npm(Json("},
      {common::LockfileKind::Npm, "lockfileVersion: '9.0'\n", "invalid JSON: ", true, "Npm(Json("},
      {common::LockfileKind::Npm, "{}", "missing lockfileVersion field", false, "Npm(MissingVersion"},
      {common::LockfileKind::Pnpm, "lockfileVersion: '9.0'\npackages: {a: [}\n", "invalid YAML: ", true, "Pnpm(Yaml("},
      {common::LockfileKind::Pnpm, "lockfileVersion: '7.0'\n", "unsupported pnpm lockfile version: 7.0", false,
       "Pnpm(UnsupportedVersion(\"7.0\"))"},
      {common::LockfileKind::Yarn, "", "unrecognized yarn.lock format (missing '# yarn lockfile v1' header and '__metadata' block)",
       false, "Yarn(UnknownFormat)"},
      {common::LockfileKind::Yarn, "__metadata: [\n", "failed to parse berry yarn.lock as YAML: ", true, "Yarn(Yaml("},
  };
  for (const auto& c : cases) {
    auto parsed = parse_lockfile_text(c.kind, c.text);
    ASSERT_FALSE(parsed) << c.text;
    const LockfileError& error = parsed.error();
    // For "not json" this is "invalid JSON: " followed by the reported cause. If the cause were
    // absent, the placeholder would make the comparison below fail.
    std::string expected = c.prefix + (c.has_cause ? error.cause().value_or("(no cause)") : "");
    EXPECT_EQ(error.message(), expected) << c.text;
    EXPECT_EQ(lockfile_error_message(error), expected);
    EXPECT_EQ(error.cause().has_value(), c.has_cause) << c.text;
    EXPECT_TRUE(error.debug().starts_with(c.debug_prefix)) << error.debug();
    // Loading a yarn.lock scans instead of parsing, so these parse errors cannot come out of
    // load_lockfile.
    if (c.kind == common::LockfileKind::Yarn) continue;

    // Loading wraps the same error and reports the reader's cause, not the
    // reader error.
    auto loaded = load_lockfile(c.kind, dir_ / "lockfile", c.text);
    ASSERT_FALSE(loaded) << c.text;
    EXPECT_EQ(loaded.error().message(), expected);
    EXPECT_EQ(lockfile_load_error_message(loaded.error()), expected);
    EXPECT_EQ(loaded.error().cause(), error.cause());
    // The load error adds one layer to the debug text, while message and cause stay the same as
    // the parser's.
    EXPECT_EQ(loaded.error().debug(), "Parse(" + error.debug() + ")");
  }
}

}  // namespace
}  // namespace zul::project
