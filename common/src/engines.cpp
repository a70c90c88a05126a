#include "zul/common/engines.h"
#include "zul/common/read_engines.h"

namespace zul::common {

std::vector<PackageEngines> collect_entries(const Lockfile& lockfile) {
  std::unique_ptr<EntryIterator> it = lockfile.entries();
  std::vector<PackageEngines> out;
  out.reserve(it->size_hint().first);
  while (std::optional<PackageEngines> entry = it->next()) out.push_back(*entry);
  return out;
}

json::Result<std::optional<Engines>> read_engines(json::Value value) {
  if (value.is_null()) return std::nullopt;
  auto engines = json::read_untagged<Engines>(
      value, "Engines",
      [](json::Value v) -> json::Result<Engines> {
        auto map = json::read_string_map(v);
        if (!map) return std::unexpected(std::move(map.error()));
        return Engines{std::move(*map)};
      },
      [](json::Value v) -> json::Result<Engines> {
        auto list = json::read_string_list(v);
        if (!list) return std::unexpected(std::move(list.error()));
        return Engines{std::move(*list)};
      });
  if (!engines) return std::unexpected(std::move(engines.error()));
  return std::optional<Engines>(std::move(*engines));
}

}  // namespace zul::common
