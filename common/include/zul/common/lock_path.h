#pragma once

#include <string_view>

namespace zul::common {

// The package name of a lockfile key: the text after the last "node_modules/"
// (a plain text search), else the whole key. The empty key is the project.
std::string_view package_name_from_lock_path(std::string_view key);

}  // namespace zul::common
