#pragma once
// A pass over every entry a lockfile model yields, reading every text it
// borrows, so that a sanitizer sees any view that outlived its text.

#include <string>
#include <variant>

#include "fuzz.h"
#include "zul/common/engines.h"

namespace zul::fuzz {

inline volatile std::size_t drained_bytes;

inline void drain(const common::Lockfile& lock) {
  auto entries = lock.entries();
  std::size_t seen = 0, bytes = 0;
  while (auto entry = entries->next()) {
    ZUL_FUZZ_CHECK(entry->engines, "an entry without engines: " + std::string(entry->name));
    for (char c : entry->name) bytes += static_cast<unsigned char>(c);
    if (entry->engines->is_map()) {
      for (const auto& [name, range] : entry->engines->map()) bytes += name.size() + range.size();
    } else {
      for (const std::string& range : entry->engines->list()) bytes += range.size();
    }
    ++seen;
  }
  auto [low, high] = entries->size_hint();
  ZUL_FUZZ_CHECK(low == 0 && (!high || *high == 0), "records left after the last entry");
  drained_bytes = seen + bytes;
}

}  // namespace zul::fuzz
