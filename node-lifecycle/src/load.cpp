#include "zul/lifecycle/load.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zul/common/text_file.h"
#include "zul/lifecycle/reader.h"

namespace zul::lifecycle {

namespace detail {
extern const std::string_view kBuiltinNodeVersions;  // generated at build time
}

const LifecycleData& load_builtin_lifecycle_data() {
  // A function-local static is a once-only cell: concurrent first users wait
  // for the one that reads the text.
  static const LifecycleData table = [] {
    auto parsed = parse_lifecycle_data(std::string(detail::kBuiltinNodeVersions));
    if (!parsed) {
      std::fprintf(stderr, "bundled data must parse: %s\n", parsed.error().debug().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return table;
}

LifecycleData load_lifecycle_data_with_cache(const std::filesystem::path& cache_dir, Date today) {
  LifecycleData data = load_builtin_lifecycle_data();
  // Any read failure (missing, a directory, not UTF-8...) keeps the built-in table.
  if (auto text = common::read_text_file(cache_dir / "node-versions.json")) {
    // A copy older than the built-in table would bring back older lines
    // while the age check saw only the built-in date: it is ignored.
    auto cache = parse_lifecycle_data(*text);
    if (cache && cache->fetched_at >= data.fetched_at) {
      data.fetched_at = cache->fetched_at;
      // Whole majors: the lines the cache holds replace the built-in ones.
      for (auto& [key, info] : cache->majors) data.majors.insert_or_assign(key, std::move(info));
    }
  }
  refresh_lifecycle_statuses(data, today);
  return data;
}

}  // namespace zul::lifecycle
