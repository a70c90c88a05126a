#include "zul/engine/compute.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <span>
#include <utility>
#include <unordered_map>

#include "zul/diag/diag.h"
#include "zul/semver/white_space.h"

namespace zul::engine {

namespace {

constexpr std::string_view kTarget = "mevo_zul::compute";
constexpr std::string_view kRootName = "<root>";
constexpr std::array<Engine, 3> kAllEngines = {Engine::Node, Engine::Npm, Engine::Yarn};

using semver::Precision;

std::optional<std::string_view> map_range(const common::Engines::Map& map, std::string_view name) {
  const auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return std::string_view(it->second);
}

// The range an `engines` value gives for `name`; a list text is rebuilt in
// `scratch`, a map value is borrowed.
std::optional<std::string_view> package_range(const common::Engines& engines, std::string_view name,
                                              std::string& scratch) {
  if (engines.is_map()) return map_range(engines.map(), name);
  for (const std::string& text : engines.list()) {
    if (text.find(name) == std::string::npos) continue;
    scratch.clear();
    std::size_t pos = 0;
    for (auto hit = text.find(name); hit != std::string::npos; hit = text.find(name, pos)) {
      scratch.append(text, pos, hit - pos);
      pos = hit + name.size();
    }
    scratch.append(text, pos);
    return semver::trim_white_space(scratch);
  }
  return std::nullopt;
}

// One narrowing pass over the candidates of one engine.
class Pass {
 public:
  explicit Pass(Engine engine)
      : engine_id_(engine), engine_(engine_name(engine)), current_{semver::any_interval()},
        current_text_(semver::format_range(current_, Precision::Patch)) {}

  void candidate(std::string_view package, std::optional<std::string_view> range) {
    if (package.empty()) package = kRootName;
    if (!range) {
      diag::debug(kTarget, {{"engine", engine_}, {"package", package}}, "Package has no engines");
      return;
    }
    const std::string_view r = *range;
    if (r == "*") {
      diag::debug(kTarget, {{"engine", engine_}, {"package", package}},
                  "Package has no constraints for current engine");
      return;
    }
    if (const auto known = ignored_.find(r); known != ignored_.end()) {
      diag::debug(kTarget, {{"engine", engine_}, {"package", package}, {"range", r}},
                  "Ignored range (already proven non-narrowing)");
      if (known->second) conflicts_.push_back(Conflict{engine_id_, std::string(package), std::string(r), current_text_});
      return;
    }
    auto parsed = semver::parse_range(r);
    if (!parsed) {
      diag::debug(kTarget, {{"engine", engine_}, {"package", package}, {"range", r}},
                  "Skipped unparseable range");
      return;
    }
    diag::debug(kTarget, {{"engine", engine_}, {"package", package}}, "Compare: {} and {}",
                current_text_, r);
    semver::Range next = semver::intersect_ranges(current_, *parsed);
    std::string next_text = semver::format_range(next, Precision::Patch);
    if (next_text != current_text_) {
      diag::debug(kTarget, {{"engine", engine_}}, "New most restrictive range: {}", next_text);
      current_ = std::move(next);
      current_text_ = std::move(next_text);
    } else {
      diag::debug(kTarget, {{"engine", engine_}}, "Range {} did not narrow {} — cached as ignored", r,
                  current_text_);
      // Not narrowing is either containing the range so far or sharing no
      // version with it; only the second loses what the package needs.
      const bool conflicting = !semver::ranges_intersect(current_, *parsed);
      if (conflicting) conflicts_.push_back(Conflict{engine_id_, std::string(package), std::string(r), current_text_});
      ignored_.emplace(r, conflicting);
    }
  }

  std::vector<Conflict> take_conflicts() { return std::move(conflicts_); }

  // The pass's range at `precision`.
  std::string finish(Precision precision) {
    diag::debug(kTarget, {{"engine", engine_}}, "Final computed engine range constraint: {}",
                current_text_);
    if (precision == Precision::Patch) return std::move(current_text_);
    std::string text = semver::format_range(current_, precision);
    if (text != current_text_) {
      diag::debug(kTarget, {{"engine", engine_}}, "Simplified computed engine range constraint: {}", text);
    }
    return text;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  Engine engine_id_;
  std::string_view engine_;
  semver::Range current_;
  std::string current_text_;  // current_ at patch precision
  // Texts that did not narrow, and whether they share no version with it.
  std::unordered_map<std::string, bool, Hash, std::equal_to<>> ignored_;
  std::vector<Conflict> conflicts_;
};

// The positions of the entries by name (byte order), ties in the order
// given. The names are sorted eight bytes at a time: a run that agrees on
// its first eight bytes is sorted again on the next eight, so a long shared
// prefix ("@babel/helper-") costs a few integer sorts rather than string
// comparisons that each visit two names wherever the lockfile holds them.
std::vector<std::uint32_t> name_order(const std::vector<common::PackageEngines>& entries) {
  struct Key {
    std::uint64_t word;   // bytes [depth, depth + 8) of the name, big-endian, zero-padded
    std::uint32_t rest;   // bytes of the name from depth on, 9 for more than eight
    std::uint32_t index;
  };
  const auto before = [](const Key& a, const Key& b) {
    if (a.word != b.word) return a.word < b.word;
    if (a.rest != b.rest) return a.rest < b.rest;  // a name that ends first is a prefix of the other
    return a.index < b.index;
  };
  const auto fill = [&](Key& key, std::size_t depth) {
    const std::string_view name = entries[key.index].name;
    const std::size_t left = name.size() > depth ? name.size() - depth : 0;
    std::uint64_t word = 0;
    if (left >= 8) {
      std::memcpy(&word, name.data() + depth, 8);
      word = __builtin_bswap64(word);
    } else {
      for (std::size_t b = 0; b < left; ++b) word |= std::uint64_t{static_cast<unsigned char>(name[depth + b])} << (56 - 8 * b);
    }
    key.word = word;
    key.rest = static_cast<std::uint32_t>(std::min<std::size_t>(left, 9));
  };

  // A run by (word, rest), ties in the order they stand, which is the order
  // given: the keys start so, and a run of ties keeps it. Large runs go by
  // bytes (a stable radix sort, skipping a byte that all keys share).
  std::vector<Key> scratch;
  const auto sort_run = [&](std::span<Key> run) {
    if (run.size() < 512) {
      std::sort(run.begin(), run.end(), before);
      return;
    }
    scratch.resize(run.size());
    Key* from = run.data();
    Key* to = scratch.data();
    const auto pass = [&](auto digit) {
      std::array<std::uint32_t, 256> count{};
      for (std::size_t i = 0; i < run.size(); ++i) ++count[digit(from[i])];
      if (count[digit(from[0])] == run.size()) return;
      std::uint32_t at = 0;
      for (std::uint32_t& c : count) at += std::exchange(c, at);
      for (std::size_t i = 0; i < run.size(); ++i) to[count[digit(from[i])]++] = from[i];
      std::swap(from, to);
    };
    pass([](const Key& k) { return k.rest; });
    for (int shift = 0; shift < 64; shift += 8) pass([shift](const Key& k) { return (k.word >> shift) & 0xFF; });
    if (from != run.data()) std::copy(from, from + run.size(), run.data());
  };

  std::vector<Key> keys(entries.size());
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i].index = static_cast<std::uint32_t>(i);
  struct Run {
    std::size_t begin, end, depth;
  };
  std::vector<Run> runs{{0, keys.size(), 0}};
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    for (std::size_t i = run.begin; i < run.end; ++i) fill(keys[i], run.depth);
    sort_run(std::span(keys).subspan(run.begin, run.end - run.begin));
    // Names that agree on these eight bytes and go on: the next eight decide.
    for (std::size_t i = run.begin; i < run.end;) {
      std::size_t j = i + 1;
      while (j < run.end && keys[j].word == keys[i].word && keys[j].rest == keys[i].rest) ++j;
      if (keys[i].rest == 9 && j - i > 1) runs.push_back({i, j, run.depth + 8});
      i = j;
    }
  }
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
  return order;
}

}  // namespace

std::string_view engine_name(Engine engine) {
  switch (engine) {
    case Engine::Node: return "node";
    case Engine::Npm: return "npm";
    case Engine::Yarn: return "yarn";
  }
  return "";
}

std::optional<std::string> engine_range_of_package(const common::Engines& engines, Engine engine) {
  std::string scratch;
  const auto range = package_range(engines, engine_name(engine), scratch);
  if (!range) return std::nullopt;
  return std::string(*range);
}

bool is_declared_range(std::string_view text) {
  return !semver::trim_white_space(text).empty() && semver::parse_range(text).has_value();
}

ComputeResult compute_engine_ranges(const ComputeInput& input) {
  static const common::Engines::Map kNoEngines;
  const common::Engines::Map& root = input.root_engines ? *input.root_engines : kNoEngines;
  // Each engine once, where it is first listed: a second, separate result
  // for one engine would leave `changes` and `computed` at odds.
  std::vector<Engine> engines;
  for (const Engine e : input.engines.empty() ? std::span<const Engine>(kAllEngines) : std::span(input.engines)) {
    if (std::find(engines.begin(), engines.end(), e) == engines.end()) engines.push_back(e);
  }

  // Handled by name, ties as given: the positions are sorted once, O(n log n),
  // and the input stays as it is.
  const std::vector<common::PackageEngines>& entries = input.package_engines;
  const std::vector<std::uint32_t> order = name_order(entries);
  // Each engine's texts are read in the entries' own order first, and each
  // distinct text (there are few) is kept once: the models keep their records
  // side by side, and reading them in name order would jump across all of
  // them, and across the lockfile's text, once per engine.
  std::vector<std::uint32_t> texts(entries.size());  // 1 + the text's place in `distinct`, 0 for none
  std::vector<std::string_view> distinct;
  std::unordered_map<std::string_view, std::uint32_t> places;
  std::deque<std::string> rebuilt;  // list texts, which have no text of their own to borrow

  ComputeResult result;
  std::string scratch;
  for (const Engine e : engines) {
    const std::string_view name = engine_name(e);
    const std::optional<std::string_view> declared =
        input.root_engines ? map_range(root, name) : std::nullopt;

    std::string root_text = "*";
    if (input.root_engines) {
      Pass root_pass(e);
      root_pass.candidate(kRootName, declared);
      root_text = root_pass.finish(input.precision);
    }

    Pass full(e);
    full.candidate(kRootName, declared);
    distinct.clear();
    places.clear();
    rebuilt.clear();
    // The models keep one value for many packages that declare the same
    // engines: the one just read is likely to come again.
    const common::Engines* last = nullptr;
    std::uint32_t last_text = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].engines == last) {
        texts[i] = last_text;
        continue;
      }
      last = entries[i].engines;
      const std::optional<std::string_view> range = package_range(*last, name, scratch);
      if (!range) {
        texts[i] = last_text = 0;
        continue;
      }
      auto known = places.find(*range);
      if (known == places.end()) {
        distinct.push_back(last->is_map() ? *range : std::string_view(rebuilt.emplace_back(*range)));
        known = places.emplace(distinct.back(), static_cast<std::uint32_t>(distinct.size())).first;
      }
      texts[i] = last_text = known->second;
    }
    for (const std::uint32_t i : order) {
      full.candidate(entries[i].name, texts[i] ? std::optional(distinct[texts[i] - 1]) : std::nullopt);
    }
    std::string text = full.finish(input.precision);
    std::ranges::move(full.take_conflicts(), std::back_inserter(result.conflicts));

    if (declared && !is_declared_range(*declared)) {
      result.kept.push_back(KeptDeclaration{e, std::string(*declared)});
    } else if (text != root_text) {
      result.changes.push_back(Change{e, std::string(declared.value_or(root_text)), text});
    } else if (declared && *declared != text) {
      result.changes.push_back(Change{e, std::string(*declared), text});
    }
    result.computed.insert_or_assign(e, std::move(text));
  }
  return result;
}

}  // namespace zul::engine
