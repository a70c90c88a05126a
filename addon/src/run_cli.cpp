// runCli: the zul command line inside the calling process. The command's own
// failures come back as exit codes; only a bad argument throws.

#include <utility>

#include "exports.h"
#include "zul/cli/run.h"

namespace zul::addon {

Result<napi_value> run_cli(napi_env env, napi_callback_info info) {
  auto args = get_args<1>(env, info);
  if (!args) return std::unexpected(std::move(args.error()));
  auto list = to_string_list(env, (*args)[0]);
  if (!list) return std::unexpected(std::move(list.error()));
  return make_int32(env, cli::run_from_args(std::move(*list)));
}

}  // namespace zul::addon
