// The version-range algebra for JavaScript: every argument is converted
// before anything is parsed, and ranges parse in argument order.

#include <utility>

#include "exports.h"
#include "zul/semver/range.h"

namespace zul::addon {
namespace {

using semver::Precision;
using semver::Range;

Result<Range> parse(std::string_view text) {
  auto range = semver::parse_range(text);
  if (!range) return std::unexpected(work_error(std::move(range.error())));
  return std::move(*range);
}

// The two range arguments of intersects, isSubsetOf and restrictiveRange.
Result<std::pair<Range, Range>> two_ranges(napi_env env, napi_callback_info info) {
  auto args = get_args<2>(env, info);
  if (!args) return std::unexpected(std::move(args.error()));
  StringArg a_arg, b_arg;
  auto a_text = to_text(env, (*args)[0], a_arg);
  if (!a_text) return std::unexpected(std::move(a_text.error()));
  auto b_text = to_text(env, (*args)[1], b_arg);
  if (!b_text) return std::unexpected(std::move(b_text.error()));
  auto a = parse(*a_text);
  if (!a) return std::unexpected(std::move(a.error()));
  auto b = parse(*b_text);
  if (!b) return std::unexpected(std::move(b.error()));
  return std::pair{std::move(*a), std::move(*b)};
}

}  // namespace

Precision precision_from(std::string_view name) {
  if (name == "major") return Precision::Major;
  if (name == "minor") return Precision::Minor;
  return Precision::Patch;
}

Result<napi_value> satisfies(napi_env env, napi_callback_info info) {
  auto args = get_args<2>(env, info);
  if (!args) return std::unexpected(std::move(args.error()));
  StringArg range_arg, version_arg;
  auto range_text = to_text(env, (*args)[0], range_arg);
  if (!range_text) return std::unexpected(std::move(range_text.error()));
  auto version_text = to_text(env, (*args)[1], version_arg);
  if (!version_text) return std::unexpected(std::move(version_text.error()));
  auto range = parse(*range_text);
  if (!range) return std::unexpected(std::move(range.error()));
  auto version = semver::Version::parse(*version_text);
  if (!version) return std::unexpected(work_error("invalid version: " + version.error()));
  return make_boolean(env, semver::range_contains(*range, *version));
}

Result<napi_value> intersects(napi_env env, napi_callback_info info) {
  auto ranges = two_ranges(env, info);
  if (!ranges) return std::unexpected(std::move(ranges.error()));
  return make_boolean(env, semver::ranges_intersect(ranges->first, ranges->second));
}

Result<napi_value> is_subset_of(napi_env env, napi_callback_info info) {
  auto ranges = two_ranges(env, info);
  if (!ranges) return std::unexpected(std::move(ranges.error()));
  return make_boolean(env, semver::range_is_subset(ranges->first, ranges->second));
}

Result<napi_value> humanize_range(napi_env env, napi_callback_info info) {
  auto args = get_args<2>(env, info);
  if (!args) return std::unexpected(std::move(args.error()));
  StringArg range_arg, name_arg;
  auto range_text = to_text(env, (*args)[0], range_arg);
  if (!range_text) return std::unexpected(std::move(range_text.error()));
  Precision precision = Precision::Patch;
  napi_valuetype type = type_of(env, (*args)[1]);
  if (type != napi_undefined && type != napi_null) {
    auto name = to_text(env, (*args)[1], name_arg);
    if (!name) return std::unexpected(std::move(name.error()));
    precision = precision_from(*name);
  }
  auto range = parse(*range_text);
  if (!range) return std::unexpected(std::move(range.error()));
  return make_string(env, semver::format_range(*range, precision));
}

Result<napi_value> restrictive_range(napi_env env, napi_callback_info info) {
  auto ranges = two_ranges(env, info);
  if (!ranges) return std::unexpected(std::move(ranges.error()));
  return make_string(
      env, semver::format_range(semver::intersect_ranges(ranges->first, ranges->second),
                                Precision::Patch));
}

}  // namespace zul::addon
