// Module entry: one function per row of the export table, set on the exports
// object in the table's order.

#include <array>
#include <string>

#include "exports.h"

namespace zul::addon {
namespace {

// js_name is both the property on the exports object and the function's own name; native_name
// appears only in the message of a failed registration.
struct ExportRow {
  const char* js_name;
  const char* native_name;
  napi_callback function;
};

// The callback wrapper gives each function the signature Node-API calls. The size must match the
// rows: a larger one would leave null rows for the loop to register.
constexpr std::array<ExportRow, 7> kExports = {{
    {"runCli", "run_cli", callback<run_cli>},
    {"checkEngines", "check_engines", callback<check_engines_callback>},
    {"satisfies", "satisfies", callback<satisfies>},
    {"intersects", "intersects", callback<intersects>},
    {"isSubsetOf", "is_subset_of", callback<is_subset_of>},
    {"humanizeRange", "humanize_range", callback<humanize_range>},
    {"restrictiveRange", "restrictive_range", callback<restrictive_range>},
}};

}  // namespace
}  // namespace zul::addon

NAPI_MODULE_INIT() {
  using namespace zul::addon;
  for (const ExportRow& row : kExports) {
    napi_value function;
    napi_status status =
        napi_create_function(env, row.js_name, NAPI_AUTO_LENGTH, row.function, nullptr, &function);
    // A failed row does not stop the loop. The first exception stays pending, since throw_error
    // keeps one that is already waiting, so later failures cannot replace it.
    if (status != napi_ok) {
      throw_error(env, ExportError(status, std::string("Failed to register function `") +
                                               row.native_name + "`"));
      continue;
    }
    status = napi_set_named_property(env, exports, row.js_name, function);
    if (status != napi_ok) {
      throw_error(env, ExportError(status, std::string("Failed to set export `") + row.js_name + "`"));
    }
  }
  return exports;
}
