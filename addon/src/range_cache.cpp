#include "range_cache.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace zul::addon {

RangeCache& RangeCache::of_this_thread() {
  // Made on first use: a thread that reads no range pays nothing.
  thread_local std::unique_ptr<RangeCache> cache;
  if (!cache) cache = std::make_unique<RangeCache>();
  return *cache;
}

RangeCache::Entry* RangeCache::find(std::string_view text) {
  std::size_t hash = std::hash<std::string_view>{}(text);
  if (hash == 0) hash = 1;  // 0 marks a free way
  const std::size_t s = hash % kSets;
  Tags& tags = tags_[s];
  for (std::size_t w = 0; w < kWays; ++w) {
    if (tags.held[w] == hash && entries_[s][w].text == text) {
      tags.used[w] = ++clock_;
      return &entries_[s][w];
    }
  }
  // Other bits of the hash than those of the set.
  const std::size_t b = (hash >> 16) % kSeenBits;
  std::uint64_t& word = seen_[b / 64];
  const std::uint64_t bit = std::uint64_t{1} << (b % 64);
  if (!(word & bit)) {
    if (++sightings_ == kWindow) {
      sightings_ = 0;
      seen_.fill(0);
    }
    word |= bit;
    return nullptr;
  }
  // A free way has never been used, so it goes first.
  const std::size_t w = static_cast<std::size_t>(
      std::ranges::min_element(tags.used) - tags.used.begin());
  Entry& e = entries_[s][w];
  tags.held[w] = 0;
  tags.used[w] = 0;
  if (!semver::parse_range_into(text, e.range)) return nullptr;
  e.text.assign(text);
  for (std::string& p : e.printed) p.clear();
  tags.held[w] = hash;
  tags.used[w] = ++clock_;
  return &e;
}

}  // namespace zul::addon
