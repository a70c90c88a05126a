#pragma once
// The range texts a thread reads again and again, parsed, with their printed
// forms: a caller that checks the same few ranges over and over (the case
// node-semver keeps its own cache for) reads each of them once. A text is
// kept from its second sighting on, so a stream of ranges that do not come
// back soon (one big lockfile) costs a look at two small lines each. Bounded
// in entries and in what an entry holds. Only texts that parse are kept, so
// an error is worded afresh every time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zul/semver/range.h"

namespace zul::addon {

class RangeCache {
 public:
  struct Entry {
    std::string text;
    semver::Range range;
    // By precision; empty until printed, and for a text too long to keep
    // (kMaxPrinted).
    std::array<std::string, 3> printed;
  };

  // Longer range texts and printed texts are not kept.
  static constexpr std::size_t kMaxText = 64;
  static constexpr std::size_t kMaxPrinted = 64;

  // The cache of the calling thread: each Node.js thread has its own.
  static RangeCache& of_this_thread();

  // The entry that holds text (of at most kMaxText bytes), parsed now when
  // the text was seen lately but is not held yet; null when it is neither,
  // or does not parse. A text taken in takes the way of its set used least
  // lately, so of two texts looked up one after the other the entry of the
  // first stays.
  Entry* find(std::string_view text);

 private:
  static constexpr std::size_t kSets = 512;
  static constexpr std::size_t kWays = 4;
  // Bits by hash of the texts seen without being held, cleared after every
  // kWindow such sightings: a text is taken in when it comes back soon.
  static constexpr std::size_t kSeenBits = 1 << 16;
  static constexpr std::size_t kWindow = 1024;
  // The hashes of the texts held, apart from the entries, so that a text not
  // held is told by a look at one cache line; 0 marks a free way.
  struct alignas(64) Tags {
    std::array<std::size_t, kWays> held{};
    std::array<std::uint64_t, kWays> used{};  // when each way was used last
  };
  std::array<Tags, kSets> tags_{};
  std::array<std::uint64_t, kSeenBits / 64> seen_{};
  std::size_t sightings_ = 0;
  std::uint64_t clock_ = 0;  // counts the entries used
  std::array<std::array<Entry, kWays>, kSets> entries_;
};

}  // namespace zul::addon
