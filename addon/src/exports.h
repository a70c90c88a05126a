#pragma once
// The work behind each JavaScript export, in the order of the export table.

#include <string_view>

#include "boundary.h"
#include "zul/semver/range.h"

namespace zul::addon {

// A precision name as JavaScript passes it: "major" and "minor" exactly;
// any other text prints full versions.
semver::Precision precision_from(std::string_view name);

Result<napi_value> run_cli(napi_env env, napi_callback_info info);
Result<napi_value> check_engines_callback(napi_env env, napi_callback_info info);
Result<napi_value> satisfies(napi_env env, napi_callback_info info);
Result<napi_value> intersects(napi_env env, napi_callback_info info);
Result<napi_value> is_subset_of(napi_env env, napi_callback_info info);
Result<napi_value> humanize_range(napi_env env, napi_callback_info info);
Result<napi_value> restrictive_range(napi_env env, napi_callback_info info);

}  // namespace zul::addon
