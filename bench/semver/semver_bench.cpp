// Range parsing, printing and intersection over real-world range texts from
// dependency and engines fields.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "zul/semver/range.h"

namespace {

using namespace zul::semver;

struct Corpus {
  std::vector<std::string> texts;  // only those that parse
  std::vector<Range> ranges;
  std::vector<Range> engines;  // the ones shaped like engines fields: ">=...", "||"
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus c;
    std::ifstream in(ZUL_RANGE_CORPUS);
    for (std::string line; std::getline(in, line);) {
      auto r = parse_range(line);
      if (!r) continue;
      if (line.starts_with(">=") || line.find("||") != std::string::npos) c.engines.push_back(*r);
      c.texts.push_back(line);
      c.ranges.push_back(std::move(*r));
    }
    if (c.texts.size() < 50) {
      std::cerr << "semver_bench: too few range texts in " << ZUL_RANGE_CORPUS << "\n";
      std::exit(1);
    }
    return c;
  }();
  return c;
}

void BM_ParseRange(benchmark::State& state) {
  const auto& texts = corpus().texts;
  for (auto _ : state)
    for (const std::string& t : texts) benchmark::DoNotOptimize(parse_range(t));
  state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_ParseRange);

void BM_FormatRange(benchmark::State& state) {
  const auto& ranges = corpus().ranges;
  const auto precision = static_cast<Precision>(state.range(0));
  for (auto _ : state)
    for (const Range& r : ranges) benchmark::DoNotOptimize(format_range(r, precision));
  state.SetItemsProcessed(state.iterations() * ranges.size());
  state.SetLabel(std::string(precision_name(precision)));
}
BENCHMARK(BM_FormatRange)
    ->Arg(static_cast<int>(Precision::Major))
    ->Arg(static_cast<int>(Precision::Patch));

// Each range against the next one in the list: a mix of nested, disjoint
// and overlapping pairs.
void BM_IntersectRanges(benchmark::State& state) {
  const auto& ranges = corpus().ranges;
  for (auto _ : state)
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i)
      benchmark::DoNotOptimize(intersect_ranges(ranges[i], ranges[i + 1]));
  state.SetItemsProcessed(state.iterations() * (ranges.size() - 1));
}
BENCHMARK(BM_IntersectRanges);

// A running range narrowed by every engines-shaped range in turn, as the
// engine computation does over a lockfile.
void BM_IntersectRunning(benchmark::State& state) {
  const auto& engines = corpus().engines;
  for (auto _ : state) {
    Range running{any_interval()};
    for (const Range& r : engines) running = intersect_ranges(running, r);
    benchmark::DoNotOptimize(running);
  }
  state.SetItemsProcessed(state.iterations() * engines.size());
}
BENCHMARK(BM_IntersectRunning);

}  // namespace
