// Loading, editing, writing and sorting a package.json of about 1 MB, each
// against the cost of only reading the file.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "zul/project/key_order.h"
#include "zul/project/project_files.h"
#include "zul/common/text_file.h"
#include "zul/json/document.h"

namespace {
namespace fs = std::filesystem;
using namespace zul;

// A manifest shaped like a large monorepo root: long dependency maps, scripts,
// nested tool configurations with arrays and numbers, indented by two spaces.
std::string large_manifest() {
  // The first 200 keywords come round again because of the modulo: i = 300 yields k0 a second
  // time, and i = 499 yields k199. The array therefore holds duplicates.
  std::string text = "{\n  \"version\": \"1.0.0\",\n  \"name\": \"big\",\n  \"keywords\": [";
  for (int i = 0; i < 500; ++i) text += (i ? ", \"k" : "\"k") + std::to_string(i % 300) + "\"";
  text += "],\n  \"dependencies\": {\n";
  // Names count down from package-18000 to package-1, so the map starts out far from sorted order.
  // Each line ends in a comma, which is why an entry without one has to follow the loop.
  for (int i = 0; i < 18000; ++i) {
    text += "    \"@scope/package-" + std::to_string(18000 - i) + "\": \"^" + std::to_string(i % 17) + ".2.3\",\n";
  }
  text += "    \"last\": \"1\"\n  },\n  \"scripts\": {\n";
  for (int i = 0; i < 4000; ++i) text += "    \"task:" + std::to_string(i) + "\": \"node scripts/run.js --step " + std::to_string(i) + "\",\n";
  text += "    \"test\": \"node --test\"\n  },\n  \"config\": {\n";
  for (int i = 0; i < 3000; ++i) {
    text += "    \"c" + std::to_string(i) + "\": {\"ratio\": " + std::to_string(i) + ".25, \"on\": true, \"list\": [1, 2, \"caf\\u00e9\"]},\n";
  }
  text += "    \"end\": null\n  },\n  \"engines\": {\"node\": \">=18\"}\n}\n";
  return text;
}

// Owns a temporary folder with the generated manifest in it. The text is also kept in memory and
// stays as generated when the edit benchmarks replace the file.
class Project {
 public:
  Project() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and not a path.
    std::string pattern = (fs::temp_directory_path() / "zul-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    text_ = large_manifest();
    // The unnamed stream is closed at the end of this statement, so the whole file is on disk
    // before the constructor returns.
    std::ofstream(path()) << text_;
  }
  ~Project() { fs::remove_all(dir_); }
  fs::path path() const { return dir_ / "package.json"; }
  const std::string& text() const { return text_; }

 private:
  fs::path dir_;
  std::string text_;
};

// Built at the first call and shared by the benchmarks; the folder is removed when the static is
// destroyed at exit.
Project& project() {
  static Project p;
  return p;
}

void BM_ReadFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(common::read_text_file(project().path()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(project().text().size()));
}

// The JSON reader alone: the yardstick for the operations below.
void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(project().text()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(project().text().size()));
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(project::load_package_json(project().path()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(project().text().size()));
}

// Sets engines.npm, as the command's update does, then writes the file.
void edit_and_write(benchmark::State& state, bool sort) {
  // Loaded once, ahead of the loop, so the timing covers the edit, the staging and the commit but
  // not the load.
  project::PackageJsonFile file = *project::load_package_json(project().path());
  for (auto _ : state) {
    for (auto& member : std::get<json::tree::Object>(file.document.data)) {
      if (member.key != "engines") continue;
      auto& engines = std::get<json::tree::Object>(member.value.data);
      // The previous round's npm key is still in the tree. Without the removal the object would
      // gain one more npm member per iteration.
      engines.erase(std::remove_if(engines.begin(), engines.end(), [](const auto& m) { return m.key == "npm"; }),
                    engines.end());
      engines.push_back({"npm", {std::string(">=9")}});
    }
    // Writing takes two steps: the new text is staged first, and commit then consumes the staged
    // file. Failure of either step marks the benchmark as failed.
    auto staged = project::write_package_json(file, sort);
    if (!staged || !std::move(*staged).commit()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(project().text().size()));
}

void BM_EditAndWrite(benchmark::State& state) { edit_and_write(state, false); }
void BM_EditAndWriteSorted(benchmark::State& state) { edit_and_write(state, true); }

void BM_SortText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(project::sort_package_keys(project().text()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(project().text().size()));
}

BENCHMARK(BM_ReadFile);
BENCHMARK(BM_ParseOnly);
BENCHMARK(BM_Load);
BENCHMARK(BM_EditAndWrite);
BENCHMARK(BM_EditAndWriteSorted);
BENCHMARK(BM_SortText);

}  // namespace
