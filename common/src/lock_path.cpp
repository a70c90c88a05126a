#include "zul/common/lock_path.h"

namespace zul::common {

std::string_view package_name_from_lock_path(std::string_view key) {
  // Looks only at the slashes, from the end: keys are short but many.
  constexpr std::string_view dir = "node_modules";
  for (std::size_t slash = key.rfind('/'); slash != std::string_view::npos && slash >= dir.size();
       slash = key.rfind('/', slash - 1)) {
    if (key.compare(slash - dir.size(), dir.size(), dir) == 0) return key.substr(slash + 1);
    if (slash == 0) break;
  }
  return key;
}

}  // namespace zul::common
