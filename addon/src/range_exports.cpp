// The version-range algebra for JavaScript: every argument is converted
// before anything is parsed, and ranges parse in argument order.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "exports.h"
#include "range_cache.h"
#include "zul/semver/range.h"

namespace zul::addon {
namespace {

using semver::Precision;
using semver::Range;

// A range argument, read through the thread's cache; a text too long to
// keep is parsed here.
class RangeArg {
 public:
  // A text of up to 64 bytes asks the cache first. The cache answers null on a first sighting and
  // for a text that does not parse; either way the text is parsed here into own_, which also
  // yields the error message. Read once per object: a longer text leaves entry_ as it was.
  Result<void> read(std::string_view text) {
    if (text.size() <= RangeCache::kMaxText && (entry_ = RangeCache::of_this_thread().find(text)))
      return {};
    if (auto ok = semver::parse_range_into(text, own_); !ok)
      return std::unexpected(work_error(std::move(ok.error())));
    return {};
  }

  const Range& range() const { return entry_ ? entry_->range : own_; }

  // The range printed at precision p; kept with the entry when short.
  std::string_view printed(Precision p) {
    // The precision's numeric value is the index into the entry's three slots, so the values of
    // Precision must stay within 0 to 2.
    std::string* kept = entry_ ? &entry_->printed[static_cast<std::size_t>(p)] : nullptr;
    // An empty slot means not printed yet. The view returned points into the entry or into
    // own_text_, so use it before the cache is searched again or this object goes.
    if (kept && !kept->empty()) return *kept;
    own_text_ = semver::format_range(range(), p);
    if (kept && own_text_.size() <= RangeCache::kMaxPrinted) *kept = own_text_;
    return own_text_;
  }

 private:
  RangeCache::Entry* entry_ = nullptr;
  Range own_;
  std::string own_text_;
};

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
  // The entry of a must outlast the lookup of b, as f gets references to both. It does: the lookup
  // stamps a with the newest clock value, and a set has four ways, so b replaces another one.
  RangeArg a, b;
  if (auto ok = a.read(*a_text); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = b.read(*b_text); !ok) return std::unexpected(std::move(ok.error()));
  return f(a.range(), b.range());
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
  RangeArg range;
  // The range is parsed before the version, so when both are bad the range's error is the one
  // thrown. Versions do not go through the cache.
  if (auto ok = range.read(*range_text); !ok) return std::unexpected(std::move(ok.error()));
  auto version = semver::Version::parse(*version_text);
  if (!version) return std::unexpected(work_error("invalid version: " + version.error()));
  return make_boolean(env, semver::range_contains(range.range(), *version));
}

Result<napi_value> intersects(napi_env env, napi_callback_info info) {
  return with_two_ranges(env, info, [&](const Range& a, const Range& b) {
    return make_boolean(env, semver::ranges_intersect(a, b));
  });
}

Result<napi_value> is_subset_of(napi_env env, napi_callback_info info) {
  // Argument order matters here: a is the first JavaScript argument and b the second, and they go
  // to range_is_subset in that order.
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
  // Leaving the precision out, passing undefined and passing null mean the same, full versions.
  // Another value must be a string: the number 1 fails the conversion, while an unknown name also
  // prints full versions.
  napi_valuetype type = args->given(1) ? type_of(env, (*args)[1]) : napi_undefined;
  if (type != napi_undefined && type != napi_null) {
    auto name = to_text(env, (*args)[1], name_arg);
    if (!name) return std::unexpected(std::move(name.error()));
    precision = precision_from(*name);
  }
  RangeArg range;
  if (auto ok = range.read(*range_text); !ok) return std::unexpected(std::move(ok.error()));
  return make_string(env, range.printed(precision));
}

Result<napi_value> restrictive_range(napi_env env, napi_callback_info info) {
  return with_two_ranges(env, info, [&](const Range& a, const Range& b) {
    // The intersection is a new range with no cache entry, so it is formatted afresh on every
    // call.
    return make_string(env, semver::format_range(semver::intersect_ranges(a, b), Precision::Patch));
  });
}

}  // namespace zul::addon
