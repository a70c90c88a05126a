// parse_pnpm_lockfile plus entries on the lockfile named by ZUL_PNPM_LOCK
// (bench/pnpm/run.mjs generates one and compares with js-yaml), beside
// libyaml's event parsing alone on the same text.
#include <benchmark/benchmark.h>
#include <yaml.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "zul/pnpm/lock.h"

namespace {

const std::string& lock_text() {
  static const std::string text = [] {
    const char* path = std::getenv("ZUL_PNPM_LOCK");
    std::ifstream in(path ? path : "", std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }();
  return text;
}

void BM_ParsePnpmLockfileAndEntries(benchmark::State& state) {
  const std::string& text = lock_text();
  for (auto _ : state) {
    // The reader takes the text over, as the command hands over what it read.
    state.PauseTiming();
    std::string copy = text;
    state.ResumeTiming();
    auto lock = zul::pnpm::parse_pnpm_lockfile(std::move(copy));
    if (!lock) {
      state.SkipWithError(lock.error().message().c_str());
      return;
    }
    std::size_t items = 0;
    auto it = lock->entries();
    while (auto item = it->next()) items += item->name.size() > 0;
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LibyamlEventsOnly(benchmark::State& state) {
  const std::string& text = lock_text();
  for (auto _ : state) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::size_t events = 0;
    for (bool done = false; !done;) {
      yaml_event_t event;
      if (!yaml_parser_parse(&parser, &event)) break;
      done = event.type == YAML_STREAM_END_EVENT;
      yaml_event_delete(&event);
      ++events;
    }
    yaml_parser_delete(&parser);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ParsePnpmLockfileAndEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibyamlEventsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
