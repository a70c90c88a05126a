// Exports whose work is not part of this build yet.

#include "exports.h"

namespace zul::addon {

Result<napi_value> run_cli(napi_env, napi_callback_info) {
  return std::unexpected(work_error("runCli is not available yet"));
}

}  // namespace zul::addon
