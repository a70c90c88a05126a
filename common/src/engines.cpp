/*
 * Reads a JSON value as either a map or a list of engines, and keeps one stored copy of each
 * distinct value. The reader tries the map shape first and the list second, and null yields no
 * engines. The pool spells a value out as a string key, so equal values interned in one pool share
 * an address. Lockfile entries are gathered by draining an iterator into a vector.
 */
#include "zul/common/engines.h"
#include "zul/common/read_engines.h"

#include <cstdint>

namespace zul::common {

const Engines* EnginesPool::intern(Engines value) {
  // Each text with its length ahead, so that no two values spell the same.
  std::string spelled(1, value.is_map() ? 'm' : 'l');
  auto add = [&](std::string_view text) {
    // The list "ab", "c" spells l, 2, ab, 1, c and "a", "bc" spells l, 1, a, 2, bc; joined
    // plainly, both would be labc.
    const auto size = static_cast<std::uint32_t>(text.size());
    spelled.append(reinterpret_cast<const char*>(&size), sizeof size).append(text);
  };
  if (value.is_map()) {
    for (const auto& [name, range] : value.map()) {
      add(name);
      add(range);
    }
  } else {
    for (const std::string& item : value.list()) add(item);
  }
  auto [at, fresh] = by_value_.try_emplace(std::move(spelled), nullptr);
  // The address is kept in the index and handed out, so values_ must not move its elements as it
  // grows.
  if (fresh) at->second = &values_.emplace_back(std::move(value));
  return at->second;
}

std::vector<PackageEngines> collect_entries(const Lockfile& lockfile) {
  std::unique_ptr<EntryIterator> it = lockfile.entries();
  std::vector<PackageEngines> out;
  // At most one entry per record left: room for all of them at once.
  auto [lower, upper] = it->size_hint();
  out.reserve(upper.value_or(lower));
  while (std::optional<PackageEngines> entry = it->next()) out.push_back(*entry);
  return out;
}

// GCC 12 takes the vector alternative of a moved Engines for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
json::Result<std::optional<Engines>> read_engines(json::Value value) {
  if (value.is_null()) return std::nullopt;
  auto engines = json::read_untagged<Engines>(
      value, "Engines",
      [](json::Value v) -> json::Result<Engines> {
        auto map = json::read_string_map<Engines::Map>(v);
        if (!map) return std::unexpected(std::move(map.error()));
        Engines e;
        e.value.emplace<0>(std::move(*map));
        return e;
      },
      [](json::Value v) -> json::Result<Engines> {
        auto list = json::read_string_list(v);
        if (!list) return std::unexpected(std::move(list.error()));
        Engines e;
        e.value.emplace<1>(std::move(*list));
        return e;
      });
  if (!engines) return std::unexpected(std::move(engines.error()));
  return json::Result<std::optional<Engines>>(std::in_place, std::move(*engines));
}
#pragma GCC diagnostic pop

}  // namespace zul::common
