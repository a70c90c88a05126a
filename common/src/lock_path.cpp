#include "zul/common/lock_path.h"

namespace zul::common {

std::string_view package_name_from_lock_path(std::string_view key) {
  constexpr std::string_view marker = "node_modules/";
  std::size_t at = key.rfind(marker);
  if (at == std::string_view::npos) return key;
  return key.substr(at + marker.size());
}

}  // namespace zul::common
