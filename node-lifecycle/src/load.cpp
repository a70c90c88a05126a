#include "zul/lifecycle/load.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "zul/lifecycle/reader.h"

namespace zul::lifecycle {

namespace detail {
extern const std::string_view kBuiltinNodeVersions;  // generated at build time
}

namespace {

// Any failure, a directory in the file's place included, yields nothing;
// the caller then keeps the built-in table.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[1 << 16];
  // istream::read turns the buffer's read errors into badbit instead of
  // letting them escape as exceptions.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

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
  if (auto text = read_whole_file(cache_dir / "node-versions.json")) {
    if (auto cache = parse_lifecycle_data(*text)) {
      if (cache->fetched_at > data.fetched_at) data.fetched_at = cache->fetched_at;
      // Whole majors, whatever the two fetched_at values: an older cache file
      // still replaces the lines it holds.
      for (auto& [key, info] : cache->majors) data.majors.insert_or_assign(key, std::move(info));
    }
  }
  refresh_lifecycle_statuses(data, today);
  return data;
}

}  // namespace zul::lifecycle
