#pragma once
// The rules every export follows between JavaScript and the library: argument
// fetching, string conversion, result creation and errors thrown under
// Node-API status names.

#include <node_api.h>

#include <array>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zul::addon {

// A failure on its way to JavaScript. Known statuses are kept as Node-API
// returned them; anything newer than this module knows becomes 1024 (Unknown).
struct ExportError {
  static constexpr std::int32_t kUnknownStatus = 1024;

  ExportError(napi_status status, std::string reason);

  std::int32_t status;
  std::string reason;
  std::shared_ptr<const ExportError> cause;
};

template <class T>
using Result = std::expected<T, ExportError>;

// The Node-API name of a status code ("GenericFailure", ...).
std::string_view status_name(std::int32_t status);

// A required option field that is undefined.
ExportError missing_field_error(std::string_view field);
// Puts an option's conversion failure in context: "{reason} on {type}.{field}".
ExportError with_field_context(ExportError error, std::string_view type_name,
                               std::string_view field);
// A failure of the library's own work.
ExportError work_error(std::string message);

// Throws the error as a JavaScript Error whose `code` is the status name,
// unless an exception is already pending: that one propagates unchanged.
void throw_error(napi_env env, const ExportError& error);

// Up to N arguments; slots for arguments not passed hold undefined.
template <std::size_t N>
struct Args : std::array<napi_value, N> {
  std::size_t passed = 0;  // how many the caller gave, maybe more than N
  // Whether argument k was given at all, so that checking its type can wait
  // for when it was.
  bool given(std::size_t k) const { return k < passed; }
};

template <std::size_t N>
Result<Args<N>> get_args(napi_env env, napi_callback_info info) {
  Args<N> args{};
  args.passed = N;
  napi_value self;
  napi_status status = napi_get_cb_info(env, info, &args.passed, args.data(), &self, nullptr);
  if (status != napi_ok) {
    return std::unexpected(ExportError(status, "Failed to initialize napi function call."));
  }
  return args;
}

napi_valuetype type_of(napi_env env, napi_value value);

// Room for a string argument: ranges and versions are short, so reading one
// takes a single Node-API call and no allocation; a longer text spills over.
// Filled by to_text only.
struct StringArg {
  std::array<char, 256> buffer_;
  std::string spill_;
};

// A primitive JavaScript string as UTF-8; anything else fails with
// StringExpected and a description of the value. The text lives in `arg`.
Result<std::string_view> to_text(napi_env env, napi_value value, StringArg& arg);
// The same, as an owned text.
Result<std::string> to_string(napi_env env, napi_value value);
// A JavaScript array of primitive strings.
Result<std::vector<std::string>> to_string_list(napi_env env, napi_value value);

Result<napi_value> make_boolean(napi_env env, bool value);
Result<napi_value> make_int32(napi_env env, std::int32_t value);
Result<napi_value> make_string(napi_env env, std::string_view value);

// Wraps an export's work into a Node-API callback: a failure is thrown and
// the callback returns no value. C++ exceptions stop here.
template <Result<napi_value> (*Work)(napi_env, napi_callback_info)>
napi_value callback(napi_env env, napi_callback_info info) {
  try {
    Result<napi_value> result = Work(env, info);
    if (result) return *result;
    throw_error(env, result.error());
  } catch (const std::exception& e) {
    throw_error(env, work_error(e.what()));
  }
  return nullptr;
}

}  // namespace zul::addon
