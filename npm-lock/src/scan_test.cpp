// The scan and the strict reader side by side: wherever the scan reads a text,
// the strict reader reads it too, into the same records.
#include "scan.h"
#include "raw_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "zul/common/text_file.h"
#include "zul/test_support/mutate.h"
#include "zul/test_support/temp_dir.h"

namespace zul::npm_lock::detail {
namespace {

// Whether the scan read the text; fails the test when it read it otherwise
// than the strict reader.
bool agree(const std::string& text) {
  const common::SharedText kept(text);
  std::deque<common::Engines> engines;
  std::optional<NpmLock::Raw> scanned = scan_npm_lockfile(kept, engines);
  if (!scanned) return false;
  auto strict = read_npm_lockfile_strictly(text);
  EXPECT_TRUE(strict) << "the scan read a text that the strict reader refuses (" << strict.error().message()
                      << "):\n"
                      << text;
  if (strict) {
    EXPECT_EQ(raw_text(*scanned), raw_text(strict->raw())) << text;
  }
  return true;
}

const std::vector<std::string>& lockfiles() {
  static const std::vector<std::string> texts = {
      common::read_text_file(ZUL_TESTDATA_DIR "/package-lock.json").value(),
      R"({"lockfileVersion": 1, "dependencies": {"a": {"version": "1.0.0", "engines": {"node": ">=8"}},
          "b": {"version": "2.0.0", "link": false, "engines": ["node >= 4"], "dependencies": {"c": {}}}}})",
      R"({"name": "x", "lockfileVersion": 2, "requires": true,
          "packages": {"": {"engines": {"node": ">=18", "npm": ">=9"}},
                       "node_modules/a": {"version": "1.0.0", "resolved": "https://r/a.tgz", "engines": {}},
                       "node_modules/a/node_modules/@s/b": {"link": true, "resolved": null, "engines": null},
                       "node_modules/o": {"optional": true, "engines": {"node": ">=99"}},
                       "node_modules/p": {"optional": false, "devOptional": true},
                       "node_modules/q": {"optional": null},
                       "node_modules/a": {"version": "1.0.1"}},
          "dependencies": {"a": {"version": "1.0.0", "requires": {"b": "^1"}}}})",
      R"({"lockfileVersion": 2, "packages": null, "dependencies": {"a": {"engines": {"node": "*", "node": "^1"}}}})",
      R"({"lockfileVersion": 3, "packages": {"packages/app": {"version": "0.0.0", "license": "MIT",
          "bin": {"x": "b.js"}, "cpu": ["x64"], "funding": [{"url": "u"}], "n": -1.5e0, "z": 0.25}},
          "dependencies": 7})",
      "\t\r\n{\"lockfileVersion\":3,\"packages\":{}} \n",
  };
  return texts;
}

TEST(NpmLockScan, ReadsWhatTheStrictReaderReadsTheSameWay) {
  for (const std::string& text : lockfiles()) agree(text);
  // The shapes npm writes are the scan's to read.
  EXPECT_TRUE(agree(lockfiles()[0]));
  EXPECT_TRUE(agree(lockfiles()[1]));
  EXPECT_TRUE(agree(lockfiles()[2]));
  EXPECT_TRUE(agree(lockfiles().back()));
}

TEST(NpmLockScan, LeavesToTheStrictReaderWhatItMightReadDifferently) {
  const std::string cases[] = {
      R"({"lockfileVersion": 3, "packages": {"a\u0041": {}}})",              // a key with an escape
      R"({"lockfileVersion": 3, "packages": {"a": {"version": "\ud800"}}})",  // a lone surrogate
      R"({"lockfileVersion": 3, "packages": {"a": {"x": "\udc00"}}})",
      R"({"lockfileVersion": 3, "packages": {"a": {"x": 1e400}}})",  // out of range
      R"({"lockfileVersion": 3, "packages": {"a": {"version": 1}}})",
      R"({"lockfileVersion": 3, "packages": {"a": {"version": "1", "version": "2"}}})",
      R"({"lockfileVersion": 3, "packages": {"a": {"optional": "yes"}}})",
      R"({"lockfileVersion": 3, "packages": {"a": {"optional": true, "optional": false}}})",
      R"({"lockfileVersion": 3, "packages": {"a": ["1.0.0"]}})",
      R"({"lockfileVersion": 3, "packages": {"a": null}})",
      R"({"lockfileVersion": 3, "packages": {"a": {"engines": {"node": 18}}}})",
      R"({"lockfileVersion": 3, "packages": {}, "packages": {}})",
      R"({"packages": {}, "lockfileVersion": 3})",
      R"({"lockfileVersion": 3, "packages": {}, "lockfileVersion": 2})",
      R"({"lockfileVersion": 3.0, "packages": {}})",
      R"({"lockfileVersion": 4, "packages": {}})",
      R"({"lockfileVersion": 3, "packages": {}} {})",
      R"({"lockfileVersion": 3, "packages": {},})",
      std::string("{\"lockfileVersion\": 3, \"packages\": {}}") + '\0',
      "\xEF\xBB\xBF{\"lockfileVersion\": 3}",
      "{\"lockfileVersion\": 3, \"packages\": {\"a\": {\"x\": \"\xC3(\"}}}",  // not UTF-8
      "{\"lockfileVersion\": 3, \"packages\": {\"a\": {\"x\": \"\xED\xA0\x80\"}}}",
      std::string(200, '[') + std::string(200, ']'),
      R"({"lockfileVersion": 3, "packages": {"a": {"x": "\x01"}}})",
  };
  for (const std::string& text : cases) EXPECT_FALSE(agree(text)) << text;
}

// Texts near the ones npm writes, each broken or bent at one place: whatever
// the scan accepts, the strict reader reads the same way.
TEST(NpmLockScan, AgreesOnMutatedTexts) {
  const std::string pieces[] = {"\"", "\\", "{", "}", "[", "]", ",", ":", "0", "-", "1e5", ".", " ", "null",
                                "true", "\\u00e9", "\\ud83d\\ude00", "\x01", "\xC3\xA9", "\xFF", "01", "\"\""};
  std::mt19937 random(14);
  std::size_t read = 0, total = 0;
  for (std::size_t t = 1; t < lockfiles().size(); ++t) {
    for (int round = 0; round < 1500; ++round) {
      ++total;
      read += agree(test_support::mutate(lockfiles()[t], pieces, random));
    }
  }
  // Most edits break the text; enough of them leave it readable to count.
  EXPECT_GT(read, total / 20);
}

// A lockfile large enough to be mapped, and given back page by page as it is
// checked and scanned, reads as the same text held in memory does, by the
// scan and by the strict reader after it (which reads the pages again).
TEST(NpmLockScan, AMappedFileReadsAsTheTextInMemory) {
  std::string scanned = R"({"lockfileVersion": 3, "packages": {"": {"engines": {"node": ">=18"}})";
  // About 5 MB: more than a piece that is checked or scanned at a time.
  for (int i = 0; i < 70000; ++i) {
    scanned += ",\n    \"node_modules/@s/q" + std::to_string(i) + "\": {\"engines\": {\"node\": \">=" +
               std::to_string(i % 23) + "\"}}";
  }
  // An escape in a key that is kept leaves the text to the strict reader.
  const std::string strict = scanned + R"(, "node_modules/\u0041": {}}})";
  scanned += "}}";
  const test_support::TempDir dir;
  common::allow_file_mapping(true);
  for (const std::string* text : {static_cast<const std::string*>(&scanned), &strict}) {
    const auto mapped = common::read_shared_text_file(dir.write("package-lock.json", *text));
    ASSERT_TRUE(mapped.has_value());
    auto from_file = parse_npm_lockfile(*mapped);
    auto in_memory = parse_npm_lockfile(*text);
    ASSERT_TRUE(from_file && in_memory);
    EXPECT_EQ(raw_text(from_file->raw()), raw_text(in_memory->raw()));
    EXPECT_EQ(from_file->text(), *text);
  }
  common::allow_file_mapping(false);
}

}  // namespace
}  // namespace zul::npm_lock::detail
