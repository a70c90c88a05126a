/*
 * Runs the package.json and .npmrc functions against real files in a temporary directory. The
 * usual path is to write a starting text, load or stage it, commit, then compare the bytes on
 * disk. Other tests stop before the commit or provoke read failures, to pin down when files must
 * stay as they were and which message comes back.
 */
#include "zul/project/project_files.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "zul/json/document.h"
#include "zul/test_support/temp_dir.h"

namespace zul::project {
namespace {
namespace fs = std::filesystem;

class ProjectFiles : public ::testing::Test {
 protected:
  // Binary mode keeps carriage returns and final line feeds visible to the comparisons. A file
  // that cannot be opened gives nullopt, which differs from an empty file's "".
  std::optional<std::string> read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  const test_support::TempDir dir_;
};

TEST_F(ProjectFiles, PackageJsonIsWrittenBackInItsOwnIndentation) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  // Each output ends in exactly one line feed, whether the input had none, one or two. The
  // minified text has an empty indent yet still gets its line breaks, and a repeated key keeps its
  // first position with its last value: k is 1, then 3, and is written as 3 ahead of j.
  const Case cases[] = {
      {"four spaces, no final line feed", "{\n    \"version\": \"1.0.0\",\n    \"name\": \"a\",\n    \"x\": [\n        1\n    ]\n}",
       "{\n    \"version\": \"1.0.0\",\n    \"name\": \"a\",\n    \"x\": [\n        1\n    ]\n}\n"},
      {"tabs, two final line feeds", "{\n\t\"a\": {\n\t\t\"b\": true\n\t}\n}\n\n",
       "{\n\t\"a\": {\n\t\t\"b\": true\n\t}\n}\n"},
      {"carriage returns", "{\r\n  \"a\": null,\r\n  \"b\": []\r\n}\r\n", "{\n  \"a\": null,\n  \"b\": []\n}\n"},
      {"minified", R"({"a":{"b":1},"c":[2]})", "{\n\"a\": {\n\"b\": 1\n},\n\"c\": [\n2\n]\n}\n"},
      {"escapes and numbers", "{\n  \"d\": \"caf\\u00e9\",\n  \"n\": 2.50\n}\n",
       "{\n  \"d\": \"caf\xC3\xA9\",\n  \"n\": 2.5\n}\n"},
      {"repeated key in a nested object", "{\n  \"o\": {\n    \"k\": 1,\n    \"j\": 2,\n    \"k\": 3\n  }\n}\n",
       "{\n  \"o\": {\n    \"k\": 3,\n    \"j\": 2\n  }\n}\n"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir_.write("package.json", c.text);
    auto file = load_package_json(path);
    ASSERT_TRUE(file.has_value()) << c.name << ": " << file.error().message();
    // Staging alone leaves the old text in place, so the commit has to succeed before the file is
    // read back.
    ASSERT_TRUE(write_package_json(*file, false).value().commit().has_value()) << c.name;
    EXPECT_EQ(read("package.json"), c.written) << c.name;
  }
}

TEST_F(ProjectFiles, SortedPackageJsonUsesTwoSpacesWhateverTheIndentation) {
  // The input is out of order, tab-indented and holds 1e16, so one write shows the key order, the
  // fixed two spaces and the exponent printed as 1e+16.
  const fs::path path = dir_.write("package.json", "{\n\t\"version\": \"1\",\n\t\"big\": 1e16,\n\t\"name\": \"a\"\n}\n");
  auto file = load_package_json(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->indent, "\t");
  ASSERT_TRUE(write_package_json(*file, true).value().commit().has_value());
  EXPECT_EQ(read("package.json"), "{\n  \"name\": \"a\",\n  \"version\": \"1\",\n  \"big\": 1e+16\n}\n");
}

TEST_F(ProjectFiles, LoadKeepsTheManifestBesideTheDocument) {
  // The repeated "node" key checks that the typed fields take the last value, >=20, just as the
  // document does. Text on a single line gives an empty indent.
  const fs::path path = dir_.write("package.json", R"({"name":"a","engines":{"node":">=18","node":">=20"}})");
  auto file = load_package_json(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->path, path);
  EXPECT_EQ(file->indent, "");
  ASSERT_TRUE(file->manifest.engines.has_value());
  EXPECT_EQ(file->manifest.engines->at("node"), ">=20");
  EXPECT_EQ(file->manifest.name, "a");
}

TEST_F(ProjectFiles, LoadFailuresNameTheirCause) {
  const std::string missing = (dir_ / "package.json").string();
  EXPECT_EQ(load_package_json(missing).error().message(),
            "failed to read " + missing + ": No such file or directory");
  // The byte 0xFF never occurs in UTF-8, so this fails while reading the text, before any JSON
  // parsing, and the message says "read" rather than "parse".
  dir_.write("package.json", "{\"name\": \"\xFF\"}");
  EXPECT_TRUE(load_package_json(missing).error().message().starts_with("failed to read " + missing + ": "));
  fs::remove(missing);
  // A directory under the file's name exists but cannot be read as text, which gives a different
  // cause from the missing file above.
  fs::create_directory(missing);
  EXPECT_EQ(load_package_json(missing).error().message(), "failed to read " + missing + ": Is a directory");
  fs::remove(missing);
  // This is valid JSON, but engines is an array, so it is the typed read that rejects it and the
  // error takes the parse form.
  dir_.write("package.json", "{\"engines\": [\">=18\"]}");
  EXPECT_TRUE(load_package_json(missing).error().message().starts_with("failed to parse package.json: "));
}

TEST_F(ProjectFiles, PackageJsonChangesOnlyWhenCommitted) {
  // With no final line feed, the original differs from both renderings, so a write that reached
  // the file too early would show up.
  const std::string original = "{\n  \"name\": \"a\"\n}";
  const fs::path path = dir_.write("package.json", original);
  auto file = load_package_json(path);
  ASSERT_TRUE(file.has_value());
  for (bool sort : {false, true}) {
    // Each staged file goes out of scope uncommitted at the end of its pass, which must leave the
    // original alone.
    auto staged = write_package_json(*file, sort);
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(read("package.json"), original);
  }
  // A count of one means the two dropped writes left no temporary files beside package.json.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
  // Without write permission the failure already comes from staging, so the caller learns of it
  // before any commit.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(write_package_json(*file, false).error(), common::FileError::ReadOnly);
}

TEST_F(ProjectFiles, RenderFollowsTheIndentationOfTheTextAsRead) {
  // The empty object stays on one line, and the missing final line feed is added.
  const std::string text = "{\n\t\"lockfileVersion\": 3,\n\t\"packages\": {}\n}";
  auto document = json::parse(text);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(render_with_detected_indent(json::to_tree(*document->root()), text),
            "{\n\t\"lockfileVersion\": 3,\n\t\"packages\": {}\n}\n");
}

TEST_F(ProjectFiles, NpmrcGainsTheLineOnlyWhenMissing) {
  const std::string line = "engine-strict=true";
  struct Case {
    std::optional<std::string> before;
    std::string after;
    bool changed;
  };
  // A nullopt start means no file at all, while "" is an existing empty one; both end up with just
  // the line. A differing value such as engine-strict=false is kept and the new line goes after
  // it.
  const Case cases[] = {
      {std::nullopt, "engine-strict=true\n", true},
      {"", "engine-strict=true\n", true},
      {"registry=https://r", "registry=https://r\nengine-strict=true\n", true},
      {"registry=https://r\n", "registry=https://r\nengine-strict=true\n", true},
      {"engine-strict=false\n", "engine-strict=false\nengine-strict=true\n", true},
      {"# engine-strict=true", "# engine-strict=true", false},
      {"x=1\nengine-strict=true\n", "x=1\nengine-strict=true\n", false},
  };
  for (const Case& c : cases) {
    // The cases share one directory, so the previous result must go before a case that starts
    // without a file.
    fs::remove(dir_ / ".npmrc");
    if (c.before) dir_.write(".npmrc", *c.before);
    auto staged = ensure_npmrc_line(dir_.path(), line);
    ASSERT_TRUE(staged.has_value()) << c.after;
    EXPECT_EQ(staged->has_value(), c.changed) << c.after;
    // An empty optional means the line was already there and there is nothing to commit.
    if (*staged) ASSERT_TRUE(std::move(**staged).commit().has_value());
    EXPECT_EQ(read(".npmrc"), c.after);
  }
}

TEST_F(ProjectFiles, NpmrcThatCannotBeReadIsLeftAlone) {
  // The invalid byte makes the read fail with something other than a missing file, so the call
  // must return an error and keep these bytes.
  dir_.write(".npmrc", "a=\xFF");
  EXPECT_FALSE(ensure_npmrc_line(dir_.path(), "engine-strict=true").has_value());
  EXPECT_EQ(read(".npmrc"), "a=\xFF");
  fs::remove(dir_ / ".npmrc");
  fs::create_directory(dir_ / ".npmrc");
  EXPECT_FALSE(ensure_npmrc_line(dir_.path(), "engine-strict=true").has_value());
  EXPECT_TRUE(fs::is_directory(dir_ / ".npmrc"));
}

TEST_F(ProjectFiles, NpmrcKeepsItsPermissions) {
  const fs::path path = dir_.write(".npmrc", "a=1\n");
  // Owner-only access must survive the commit rather than fall back to the default mode of a newly
  // created file.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(ensure_npmrc_line(dir_.path(), "engine-strict=true").value().value().commit().has_value());
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read(".npmrc"), "a=1\nengine-strict=true\n");
}

TEST_F(ProjectFiles, NpmrcThatIsALinkIsWrittenThroughIt) {
  // A shared settings file linked into the project stays linked.
  const fs::path shared = dir_.write("shared-npmrc", "a=1\n");
  // The link target is relative, so it resolves within the temporary directory that holds the
  // link.
  fs::create_symlink("shared-npmrc", dir_ / ".npmrc");
  ASSERT_TRUE(ensure_npmrc_line(dir_.path(), "engine-strict=true").value().value().commit().has_value());
  EXPECT_TRUE(fs::is_symlink(dir_ / ".npmrc"));
  EXPECT_EQ(read("shared-npmrc"), "a=1\nengine-strict=true\n");
}

}  // namespace
}  // namespace zul::project
