// parse_npm_lockfile, draining its entries and compute_engine_ranges on the
// lockfile named by ZUL_NPM_LOCK (bench/npm-lock.mjs generates one and
// compares with JSON.parse), beside the JSON document alone on the same text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "zul/engine/compute.h"
#include "zul/json/document.h"
#include "zul/npm_lock/npm_lock.h"

namespace {

const std::string& lock_text() {
  static const std::string text = [] {
    const char* path = std::getenv("ZUL_NPM_LOCK");
    std::ifstream in(path ? path : "", std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }();
  return text;
}

void BM_ParseNpmLockfileEntriesAndCompute(benchmark::State& state) {
  const std::string& text = lock_text();
  for (auto _ : state) {
    // The reader keeps the text it is given; callers move theirs in.
    state.PauseTiming();
    std::string copy = text;
    state.ResumeTiming();
    auto lock = zul::npm_lock::parse_npm_lockfile(std::move(copy));
    if (!lock) {
      state.SkipWithError(lock.error().message().c_str());
      return;
    }
    zul::engine::ComputeInput input{zul::common::collect_entries(*lock)};
    zul::engine::ComputeResult result = zul::engine::compute_engine_ranges(input);
    benchmark::DoNotOptimize(result.computed.size());
    // Freeing the model is left out, as JSON.parse's garbage is.
    state.PauseTiming();
    input = {};
    lock = std::unexpected(zul::npm_lock::NpmLockError{zul::npm_lock::NpmLockError::MissingVersion{}});
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_JsonDocumentOnly(benchmark::State& state) {
  const std::string& text = lock_text();
  for (auto _ : state) {
    auto doc = zul::json::parse(text);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(doc->root());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ParseNpmLockfileEntriesAndCompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDocumentOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
