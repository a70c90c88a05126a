// checkEngines: the engine computation on package.json and lockfile texts
// handed over by JavaScript. Every option is read and converted before any
// work starts, so a bad option is reported even when a text is broken too.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exports.h"
#include "zul/project/lockfile_load.h"
#include "zul/project/package_json.h"
#include "zul/engine/compute.h"

namespace zul::addon {
namespace {

constexpr std::string_view kOptionsType = "CheckEnginesOptions";

// Fields left out of the JavaScript object stay nullopt here, and check_engines picks their
// defaults. An explicit null is not the same as leaving a field out: read_field passes it on, and
// its conversion fails.
struct CheckEnginesOptions {
  std::string package_json;
  std::string lockfile_content;
  std::optional<std::string> lockfile_type;
  std::optional<std::vector<std::string>> filter_engines;
  std::optional<std::string> precision;
};

// ---- reading the option object ----

// The field's value, or nothing when it is undefined (missing or explicitly so).
Result<std::optional<napi_value>> read_field(napi_env env, napi_value options, const char* field) {
  // When the caller passed no argument, options is undefined and this lookup fails, so the error
  // is `Failed to get property` and not a missing field.
  napi_value value;
  napi_status status = napi_get_named_property(env, options, field, &value);
  if (status != napi_ok) return std::unexpected(ExportError(status, "Failed to get property"));
  napi_valuetype type;
  status = napi_typeof(env, value, &type);
  if (status != napi_ok) return std::unexpected(ExportError(status, ""));
  if (type == napi_undefined) return std::nullopt;
  return value;
}

// Keeps three outcomes apart: an error, a field that is undefined (a success holding nullopt) and
// a converted value. The converter is not called for undefined.
template <class T>
Result<std::optional<T>> optional_field(napi_env env, napi_value options, const char* field,
                                        Result<T> (*convert)(napi_env, napi_value)) {
  auto value = read_field(env, options, field);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!*value) return std::nullopt;
  Result<T> converted = convert(env, **value);
  if (!converted) {
    // Only a conversion failure gets the field's name added, as in `... into a string on
    // CheckEnginesOptions.precision`; a failed read passes as it is.
    return std::unexpected(with_field_context(std::move(converted.error()), kOptionsType, field));
  }
  return std::move(*converted);
}

// Turns an absent field into an error such as "Missing field `packageJson`"; an empty string
// counts as present.
Result<std::string> required_string(napi_env env, napi_value options, const char* field) {
  auto text = optional_field<std::string>(env, options, field, to_string);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::unexpected(missing_field_error(field));
  return std::move(**text);
}

// Fields are read one after the other and the first failure ends the reading, so this order
// decides which error a caller with several bad options sees. A getter on the object also runs in
// this order.
Result<CheckEnginesOptions> read_options(napi_env env, napi_value object) {
  CheckEnginesOptions options;
  auto package_json = required_string(env, object, "packageJson");
  if (!package_json) return std::unexpected(std::move(package_json.error()));
  options.package_json = std::move(*package_json);
  auto lockfile_content = required_string(env, object, "lockfileContent");
  if (!lockfile_content) return std::unexpected(std::move(lockfile_content.error()));
  options.lockfile_content = std::move(*lockfile_content);
  auto lockfile_type = optional_field<std::string>(env, object, "lockfileType", to_string);
  if (!lockfile_type) return std::unexpected(std::move(lockfile_type.error()));
  options.lockfile_type = std::move(*lockfile_type);
  auto filter = optional_field<std::vector<std::string>>(env, object, "filterEngines", to_string_list);
  if (!filter) return std::unexpected(std::move(filter.error()));
  options.filter_engines = std::move(*filter);
  auto precision = optional_field<std::string>(env, object, "precision", to_string);
  if (!precision) return std::unexpected(std::move(precision.error()));
  options.precision = std::move(*precision);
  return options;
}

// ---- the work ----

std::optional<engine::Engine> engine_from(std::string_view name) {
  // Compares with engine_name, so the names accepted here are the ones used in the results. The
  // comparison is exact, and an engine missing from this list cannot be selected by a filter.
  for (engine::Engine e : {engine::Engine::Node, engine::Engine::Npm, engine::Engine::Yarn}) {
    if (engine::engine_name(e) == name) return e;
  }
  return std::nullopt;
}

// Fails with a plain message, which the callback wraps as GenericFailure. The manifest is parsed
// before the lockfile type is looked at, so a broken package.json is reported ahead of an unknown
// type. The options come by value so that the lockfile text can be moved into the parser.
std::expected<engine::ComputeResult, std::string> check_engines(CheckEnginesOptions options) {
  auto manifest = project::parse_package_json(options.package_json);
  if (!manifest) return std::unexpected(project::ProjectError::package_json_parse(manifest.error()).message());

  // A missing lockfileType means npm. The text is kept next to kind because the parse failure
  // message below names it.
  const std::string type = options.lockfile_type.value_or("npm");
  common::LockfileKind kind;
  if (type == "npm") {
    kind = common::LockfileKind::Npm;
  } else if (type == "pnpm") {
    kind = common::LockfileKind::Pnpm;
  } else if (type == "yarn") {
    return std::unexpected(
        "yarn lockfile parsing requires a directory path, not string content — use the CLI instead");
  } else {
    return std::unexpected("unknown lockfile type: " + type);
  }
  auto lockfile = project::parse_lockfile_text(kind, std::move(options.lockfile_content));
  if (!lockfile) {
    return std::unexpected("failed to parse " + type +
                           " lockfile: " + project::lockfile_error_message(lockfile.error()));
  }

  engine::ComputeInput input;
  // Only npm and pnpm get here, and both models carry engines.
  input.package_engines = common::collect_entries(*project::as_lockfile(*lockfile));
  // A name that engine_from does not know is skipped without an error, and a name given twice is
  // added twice.
  for (const std::string& name : options.filter_engines.value_or(std::vector<std::string>{})) {
    if (auto e = engine_from(name)) input.engines.push_back(*e);
  }
  // A pointer into manifest, which therefore has to live until compute_engine_ranges has returned;
  // without engines in package.json the member keeps its initial value.
  if (manifest->engines) input.root_engines = &*manifest->engines;
  // A missing precision takes the same path as an unknown name and ends as full versions.
  input.precision = precision_from(options.precision.value_or(""));
  return engine::compute_engine_ranges(input);
}

// ---- the result objects ----

Result<napi_value> data_object(napi_env env, const napi_property_descriptor* properties,
                               std::size_t count) {
  // The array arrives as a bare pointer, so count must match its length.
  napi_value object;
  napi_status status = napi_create_object(env, &object);
  if (status != napi_ok) return std::unexpected(ExportError(status, "Failed to create object"));
  status = napi_define_properties(env, object, count, properties);
  if (status != napi_ok) return std::unexpected(ExportError(status, "Failed to define properties"));
  return object;
}

// Fills the descriptor by position: no method, getter or setter, just a value. Without the three
// flags the property would be read-only and hidden from enumeration; with them it behaves like one
// set by plain assignment. The name is kept as a pointer and has to outlive the descriptor's use;
// the callers pass literals.
napi_property_descriptor data_property(const char* name, napi_value value) {
  return {name, nullptr, nullptr, nullptr, nullptr, value,
          static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable),
          nullptr};
}

Result<napi_value> computed_engines_object(napi_env env, const engine::ComputeResult& result) {
  napi_value object;
  napi_status status = napi_create_object(env, &object);
  if (status != napi_ok) return std::unexpected(ExportError(status, "Failed to create napi Object"));
  for (const auto& [e, range] : result.computed) {
    std::string_view name = engine::engine_name(e);
    // The key is made with an explicit length because name is a string_view, which does not
    // promise the terminator that napi_set_named_property needs.
    napi_value key;
    status = napi_create_string_utf8(env, name.data(), name.size(), &key);
    if (status != napi_ok) {
      return std::unexpected(
          ExportError(status, "Failed to create property key with `" + std::string(name) + "`"));
    }
    auto value = make_string(env, range);
    if (!value) return std::unexpected(std::move(value.error()));
    status = napi_set_property(env, object, key, *value);
    if (status != napi_ok) {
      return std::unexpected(
          ExportError(status, "Failed to set property with field `" + std::string(name) + "`"));
    }
  }
  return object;
}

Result<napi_value> changes_array(napi_env env, const engine::ComputeResult& result) {
  napi_value array;
  napi_status status = napi_create_array_with_length(env, result.changes.size(), &array);
  if (status != napi_ok) return std::unexpected(ExportError(status, "Failed to create napi Array"));
  // Builds one `{engine, from, to}` object per change, at the same index, so the array keeps the
  // order of result.changes. The first failure drops the whole array.
  for (std::size_t i = 0; i < result.changes.size(); ++i) {
    const engine::Change& change = result.changes[i];
    auto name = make_string(env, engine::engine_name(change.engine));
    if (!name) return std::unexpected(std::move(name.error()));
    auto from = make_string(env, change.from);
    if (!from) return std::unexpected(std::move(from.error()));
    auto to = make_string(env, change.to);
    if (!to) return std::unexpected(std::move(to.error()));
    const napi_property_descriptor properties[] = {
        data_property("engine", *name), data_property("from", *from), data_property("to", *to)};
    auto object = data_object(env, properties, 3);
    if (!object) return std::unexpected(std::move(object.error()));
    status = napi_set_element(env, array, static_cast<std::uint32_t>(i), *object);
    if (status != napi_ok) {
      return std::unexpected(
          ExportError(status, "Failed to set element with index `" + std::to_string(i) + "`"));
    }
  }
  return array;
}

}  // namespace

// Runs in three stages: the options become C++ values, check_engines works on those without
// touching Node-API, and the outcome is turned into JavaScript objects. A failure at one stage is
// returned at once and skips the rest; the callback wrapper throws it.
Result<napi_value> check_engines_callback(napi_env env, napi_callback_info info) {
  auto args = get_args<1>(env, info);
  if (!args) return std::unexpected(std::move(args.error()));
  auto options = read_options(env, (*args)[0]);
  if (!options) return std::unexpected(std::move(options.error()));
  auto result = check_engines(std::move(*options));
  if (!result) return std::unexpected(work_error(std::move(result.error())));

  auto computed = computed_engines_object(env, *result);
  if (!computed) return std::unexpected(std::move(computed.error()));
  auto changes = changes_array(env, *result);
  if (!changes) return std::unexpected(std::move(changes.error()));
  const napi_property_descriptor properties[] = {data_property("computedEngines", *computed),
                                                 data_property("changes", *changes)};
  return data_object(env, properties, 2);
}

}  // namespace zul::addon
