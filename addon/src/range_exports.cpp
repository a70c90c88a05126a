// The version-range algebra for JavaScript: every argument is converted
// before anything is parsed, and ranges parse in argument order.

#include <expected>
#include <string>
#include <utility>

#include "exports.h"
#include "zul/semver/range.h"

namespace zul::addon {
namespace {

using semver::Precision;
using semver::Range;

// A range argument parsed in place: the exports read it where it lies.
using Parsed = std::expected<Range, std::string>;

ExportError parse_error(Parsed& range) { return work_error(std::move(range.error())); }

// Calls f with the two range arguments of intersects, isSubsetOf and
// restrictiveRange.
template <class F>
Result<napi_value> with_two_ranges(napi_env env, napi_callback_info info, F&& f) {
  auto args = get_args<2>(env, info);
  if (!args) return std::unexpected(std::move(args.error()));
  StringArg a_arg, b_arg;
  auto a_text = to_text(env, (*args)[0], a_arg);
  if (!a_text) return std::unexpected(std::move(a_text.error()));
  auto b_text = to_text(env, (*args)[1], b_arg);
  if (!b_text) return std::unexpected(std::move(b_text.error()));
  Parsed a = semver::parse_range(*a_text);
  if (!a) return std::unexpected(parse_error(a));
  Parsed b = semver::parse_range(*b_text);
  if (!b) return std::unexpected(parse_error(b));
  return f(*a, *b);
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
  Parsed range = semver::parse_range(*range_text);
  if (!range) return std::unexpected(parse_error(range));
  auto version = semver::Version::parse(*version_text);
  if (!version) return std::unexpected(work_error("invalid version: " + version.error()));
  return make_boolean(env, semver::range_contains(*range, *version));
}

Result<napi_value> intersects(napi_env env, napi_callback_info info) {
  return with_two_ranges(env, info, [&](const Range& a, const Range& b) {
    return make_boolean(env, semver::ranges_intersect(a, b));
  });
}

Result<napi_value> is_subset_of(napi_env env, napi_callback_info info) {
  return with_two_ranges(env, info, [&](const Range& a, const Range& b) {
    return make_boolean(env, semver::range_is_subset(a, b));
  });
}

Result<napi_value> humanize_range(napi_env env, napi_callback_info info) {
  auto args = get_args<2>(env, info);
  if (!args) return std::unexpected(std::move(args.error()));
  StringArg range_arg, name_arg;
  auto range_text = to_text(env, (*args)[0], range_arg);
  if (!range_text) return std::unexpected(std::move(range_text.error()));
  Precision precision = Precision::Patch;
  napi_valuetype type = args->given(1) ? type_of(env, (*args)[1]) : napi_undefined;
  if (type != napi_undefined && type != napi_null) {
    auto name = to_text(env, (*args)[1], name_arg);
    if (!name) return std::unexpected(std::move(name.error()));
    precision = precision_from(*name);
  }
  Parsed range = semver::parse_range(*range_text);
  if (!range) return std::unexpected(parse_error(range));
  return make_string(env, semver::format_range(*range, precision));
}

Result<napi_value> restrictive_range(napi_env env, napi_callback_info info) {
  return with_two_ranges(env, info, [&](const Range& a, const Range& b) {
    return make_string(env, semver::format_range(semver::intersect_ranges(a, b), Precision::Patch));
  });
}

}  // namespace zul::addon
