// The scan and the YAML reader side by side: wherever the scan reads a
// document, the YAML reader reads it too, into the same records.
#include "scan.h"
#include "raw_text.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "zul/common/text_file.h"
#include "zul/test_support/mutate.h"

namespace zul::pnpm::detail {
namespace {

// Whether the scan read the document; fails the test when it read it
// otherwise than the YAML reader.
bool agree(const std::string& text) {
  PnpmLockRaw raw;
  SnapshotFlags snapshots(raw.packages);
  std::optional<std::string> version = scan_pnpm_document(text, raw, snapshots);
  std::optional<PnpmDialect> dialect = version ? dialect_of(*version) : std::nullopt;
  if (!dialect) return false;
  if (*dialect == PnpmDialect::V9) snapshots.settle();
  auto strict = read_pnpm_lockfile_strictly(text);
  EXPECT_TRUE(strict) << "the scan read a text that the YAML reader refuses (" << strict.error().message()
                      << "):\n"
                      << text;
  if (strict) {
    EXPECT_EQ(raw_text(*dialect, raw), raw_text(strict->dialect, strict->raw)) << text;
  }
  return true;
}

std::string testdata(const char* name) {
  return common::read_text_file(std::string(ZUL_TESTDATA_DIR) + "/" + name).value();
}

const std::vector<std::string>& lockfiles() {
  static const std::vector<std::string> texts = {
      testdata("pnpm-v9-lock.yaml"),
      testdata("pnpm-v6-lock.yaml"),
      R"(lockfileVersion: '9.0'

settings:
  autoInstallPeers: true

importers:

  .:
    dependencies:
      a:
        specifier: ^1.0.0
        version: 1.0.0
      b: 2.0.0
    devDependencies: {c: 3.0.0, d: 'x y'}
    optionalDependencies:

  packages/app: {}

packages:

  a@1.0.0:
    resolution: {integrity: sha512-abc+/==}
    engines: {node: ^12.20.0 || ^14.13.1 || >=16.0.0, npm: '>=7'}
    hasBin: true
    cpu: [x64, arm64]

  '@s/b@2.0.0':
    engines: [node >= 0.10, 'npm >= 1']

  c@3.0.0:
    engines:
      node: '>=18'
      yarn: 1.x

  d@4.0.0: {}

  e@5.0.0:

  f@6.0.0:
    engines: {}
    peerDependencies:
      a: '*'
    peerDependenciesMeta:
      a:
        optional: true
    transitivePeerDependencies:
      - supports-color
      - 'x'

  g@7.0.0:
    optional: true
    engines: {node: '>=1'}

snapshots:

  a@1.0.0: {}

  c@3.0.0:
    optional: true

  f@6.0.0(a@1.0.0):
    optional: true

  f@6.0.0:
    dependencies:
      a: 1.0.0

  d@4.0.0: {optional: true}

  e@5.0.0:
    optional: false
)",
      R"(lockfileVersion: '6.0'

packages:

  /a@1.0.0:
    engines: {node: '>=1'}
    optional: true

  /b@1.0.0:
    engines: {node: '>=2'}
    optional: null
)",
  };
  return texts;
}

TEST(PnpmScan, ReadsWhatTheYamlReaderReadsTheSameWay) {
  for (const std::string& text : lockfiles()) EXPECT_TRUE(agree(text)) << text.substr(0, 200);
}

// Mappings with more keys than are held inline, plain and quoted, in block
// and flow style; one repeated key far from its first.
TEST(PnpmScan, RepeatedKeysAmongMany) {
  std::string packages, flow;
  for (int i = 0; i < 40; ++i) {
    packages += (i % 2 ? "  'p" : "  p") + std::to_string(i) + (i % 2 ? "@1.0.0':" : "@1.0.0:") + "\n    x: y\n";
    flow += (i ? ", " : "") + std::string(i % 2 ? "'k" : "k") + std::to_string(i) + (i % 2 ? "'" : "") + ": v";
  }
  // Snapshots with a peer suffix and of no package are told apart otherwise
  // than those named as their package.
  const std::string text = "lockfileVersion: '9.0'\npackages:\n" + packages + "snapshots:\n" + packages +
                           "  p1@1.0.0(q@1.0.0):\n    x: y\n  r@1.0.0:\n    x: y\n" + "settings: {" + flow + "}\n";
  EXPECT_TRUE(agree(text));
  EXPECT_FALSE(agree(text + "packages: {}\n"));
  const char* twice[] = {"  p2@1.0.0:\n", "  'p3@1.0.0':\n", "  'p2@1.0.0':\n", "  p1@1.0.0(q@1.0.0):\n", "  'r@1.0.0':\n"};
  for (const char* again : twice) {
    std::string repeated = text;
    repeated.insert(text.find("snapshots:\n") + 11, again);
    EXPECT_FALSE(agree(repeated)) << again;
  }
  for (const char* again : std::span(twice).first(3)) {
    std::string repeated = text;
    repeated.insert(text.find("snapshots:"), again);  // among the packages
    EXPECT_FALSE(agree(repeated)) << again;
  }
  std::string flow_repeated = text;
  flow_repeated.insert(flow_repeated.rfind('}'), ", k38: w");
  EXPECT_FALSE(agree(flow_repeated));
}

TEST(PnpmScan, LeavesToTheYamlReaderWhatItMightReadDifferently) {
  const std::string head = "lockfileVersion: '9.0'\npackages:\n  a@1.0.0:\n";
  const std::string cases[] = {
      "lockfileVersion: 9.0\n",                                      // a plain version
      "lockfile_version: '9.0'\n",
      "lockfileVersion: '7.0'\n",
      "lockfileVersion: '9.0'\nlockfileVersion: '9.0'\n",
      head + "    engines: {node: 18}\n",                              // a range that is a number
      head + "    engines: {node: '>=1', node: '>=2'}\n",
      head + "    engines: node\n",
      head + "    engines: {node: {x: y}}\n",
      head + "    engines: {node: \">=1\"}\n",                          // double quotes
      head + "    engines: {node: 'it''s'}\n",
      head + "    engines:\n    - node\n",                             // a sequence at its key's indentation
      head + "    engines:\n      - node: x\n",
      head + "    engines: &e {node: '>=1'}\n",
      head + "    x: 1 # comment\n",
      head + "    x: |\n      text\n",
      head + "    x: a\n      b\n",                                    // a scalar on two lines
      head + "    x: y\n   z: w\n",                                  // an indentation between levels
      head + "    x:\ty\n",
      head + "    x: y \n",
      head + "    x: y\r\n",
      head + "    resolution: {tarball: https://host/a.tgz}\n",
      head + "  a@1.0.0: {}\n",                                       // a repeated key
      "lockfileVersion: '9.0'\npackages: [a]\n",
      "lockfileVersion: '9.0'\npackages: text\n",
      "lockfileVersion: '9.0'\nimporters:\n  .:\n    dependencies:\n      a: {specifier: x}\n",
      "lockfileVersion: '9.0'\nimporters:\n  .:\n    dependencies:\n      a: 1\n",
      "\xEF\xBB\xBFlockfileVersion: '9.0'\n",
      " lockfileVersion: '9.0'\n",
      "lockfileVersion: '9.0'\n~: x\n",
      "lockfileVersion: '9.0'\n... a: x\n",                          // the end of the document
      head + "    optional: 'true'\n",
      head + "    optional: yes\n",
      "lockfileVersion: '9.0'\nsnapshots:\n  a@1.0.0:\n    optional: 1\n",
      "lockfileVersion: '9.0'\nsnapshots:\n  a@1.0.0: text\n",
      "lockfileVersion: '9.0'\nsnapshots:\n  a@1.0.0: {}\npackages:\n  a@1.0.0: {}\n",  // snapshots first
  };
  for (const std::string& text : cases) EXPECT_FALSE(agree(text)) << text;
}

// Documents near the ones pnpm writes, each broken or bent at one place:
// whatever the scan accepts, the YAML reader reads the same way.
TEST(PnpmScan, AgreesOnMutatedTexts) {
  const std::string pieces[] = {" ", "  ", "\n", ":", ": ", "'", "''", "{", "}", "[", "]", ",", ", ", "-", "- ",
                                "#", "~", "null", "true", "18", "1.5", "\t", "\"", "&a", "*a", "!", "|", ">",
                                "engines: {node: '1'}", "\n  x: y", "\n    engines:\n      node: '2'", "\xC3\xA9"};
  std::mt19937 random(14);
  std::size_t read = 0, total = 0;
  const std::string& base = lockfiles()[2];
  for (int round = 0; round < 3000; ++round) {
    ++total;
    read += agree(test_support::mutate(base, pieces, random));
  }
  EXPECT_GT(read, total / 10);
}

}  // namespace
}  // namespace zul::pnpm::detail
