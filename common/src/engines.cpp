#include "zul/common/engines.h"
#include "zul/common/read_engines.h"

namespace zul::common {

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
