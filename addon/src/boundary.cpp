/*
 * Moves values and failures across the Node-API boundary. Incoming strings go through read_utf8,
 * which to_text and to_string share and to_string_list reaches once per element; a failed read is
 * worded by conversion_error with the help of describe. Results go back through the make_
 * functions. Failures travel as ExportError values inside a Result until throw_error turns one
 * into a JavaScript Error, with its code taken from status_name.
 */
#include "boundary.h"

#include <algorithm>
#include <span>
#include <utility>

namespace zul::addon {
namespace {

// Indexed by status code, in Node-API's published order.
constexpr std::array<std::string_view, 23> kStatusNames = {
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
};

// The UTF-8 read: one call into `buffer`. Node-API writes whole characters
// only, so a text that ends within a character's length of the buffer's end
// may not have fit: only then is its length asked for and the whole text read
// into `spill`.
napi_status read_utf8(napi_env env, napi_value value, std::span<char> buffer, std::string& spill,
                      std::string_view& text) {
  constexpr std::size_t kLongestCharacter = 4;
  std::size_t length = 0;
  napi_status status = napi_get_value_string_utf8(env, value, buffer.data(), buffer.size(), &length);
  if (status != napi_ok) return status;
  // With the 256 bytes of StringArg, Node-API copies at most 255 and the terminator. A four-byte
  // character that does not fit can stop the copy at 252, so 251 is the longest length that proves
  // the text complete: 251 + 4 is below 256, while 252 + 4 is not.
  if (length + kLongestCharacter < buffer.size()) {
    text = {buffer.data(), length};
    return napi_ok;
  }
  status = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (status != napi_ok) return status;
  spill.assign(length, '\0');
  // std::string keeps room for the terminator that Node-API writes.
  status = napi_get_value_string_utf8(env, value, spill.data(), length + 1, &length);
  spill.resize(length);
  text = spill;
  return status;
}

napi_status read_utf8(napi_env env, napi_value value, std::string& text) {
  StringArg arg;
  std::string_view view;
  napi_status status = read_utf8(env, value, arg.buffer_, arg.spill_, view);
  if (status == napi_ok) text.assign(view);
  return status;
}

// Serves the wording of an error, so a failed coercion or read becomes a question mark and not a
// second failure.
std::string coerced_text(napi_env env, napi_value value) {
  napi_value coerced;
  std::string text;
  if (napi_coerce_to_string(env, value, &coerced) != napi_ok ||
      read_utf8(env, coerced, text) != napi_ok) {
    return "?";
  }
  return text;
}

// A short description of a value that is not a primitive string, for the
// conversion failure's message.
std::string describe(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_typeof(env, value, &type) != napi_ok) return "of unknown type";
  // Boolean, number and bigint values are coerced to show their content, so 42 gives `Number 42`.
  // A symbol is named by its type alone, since JavaScript refuses to turn one into a string
  // implicitly.
  switch (type) {
    case napi_undefined: return "Undefined";
    case napi_null: return "Null";
    case napi_boolean: return "Boolean " + coerced_text(env, value);
    case napi_number: return "Number " + coerced_text(env, value);
    case napi_bigint: return "BigInt " + coerced_text(env, value);
    case napi_string: return "String";
    case napi_symbol: return "Symbol";
    case napi_object: return "Object {...}";
    case napi_external: return "External";
    case napi_function: {
      // Script can overwrite or remove a function's name, so a value that is not a string, or an
      // empty one, ends as `Function anonymous(..)`.
      napi_value name;
      std::string text;
      if (napi_get_named_property(env, value, "name", &name) != napi_ok ||
          read_utf8(env, name, text) != napi_ok || text.empty()) {
        text = "anonymous";
      }
      return "Function " + text + "(..)";
    }
  }
  return "of unknown type";
}

// Builds the object for this error first, then the cause by the same steps, and attaches it; the
// recursion ends at an error without a cause. A null return means that a Node-API call failed, and
// throw_error then throws nothing of its own.
napi_value error_object(napi_env env, const ExportError& error) {
  napi_value code, message, object;
  std::string_view name = status_name(error.status);
  if (napi_create_string_utf8(env, name.data(), name.size(), &code) != napi_ok ||
      napi_create_string_utf8(env, error.reason.data(), error.reason.size(), &message) != napi_ok ||
      napi_create_error(env, code, message, &object) != napi_ok) {
    return nullptr;
  }
  if (error.cause) {
    napi_value cause = error_object(env, *error.cause);
    if (cause == nullptr || napi_set_named_property(env, object, "cause", cause) != napi_ok) {
      return nullptr;
    }
  }
  return object;
}

ExportError result_error(napi_status status, std::string_view kind) {
  return ExportError(status, "Failed to convert " + std::string(kind) + " into a JavaScript value");
}

}  // namespace

// The status is stored as a plain integer, so that 1024 fits beside Node-API's own codes. The
// table has 23 names, 0 to 22: a status of 22 is kept, 23 becomes 1024.
ExportError::ExportError(napi_status status, std::string reason)
    : status(static_cast<std::int32_t>(status) < static_cast<std::int32_t>(kStatusNames.size())
                 ? static_cast<std::int32_t>(status)
                 : kUnknownStatus),
      reason(std::move(reason)) {}

std::string_view status_name(std::int32_t status) {
  if (status >= 0 && status < static_cast<std::int32_t>(kStatusNames.size())) {
    return kStatusNames[status];
  }
  return "Unknown";
}

ExportError missing_field_error(std::string_view field) {
  return ExportError(napi_invalid_arg, "Missing field `" + std::string(field) + "`");
}

// The error is taken by value and returned, so its status and cause pass through and only the
// reason grows.
ExportError with_field_context(ExportError error, std::string_view type_name,
                               std::string_view field) {
  error.reason += " on ";
  error.reason += type_name;
  error.reason += '.';
  error.reason += field;
  return error;
}

ExportError work_error(std::string message) {
  return ExportError(napi_generic_failure, std::move(message));
}

void throw_error(napi_env env, const ExportError& error) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    if (error.status != napi_pending_exception) {
      napi_value exception;
      // napi_throw does not run while an exception is pending, so the waiting one is taken out and
      // thrown again as the same value. With napi_pending_exception as the status it is simply
      // left in place.
      if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) {
        napi_throw(env, exception);
      }
    }
    return;
  }
  if (napi_value object = error_object(env, error)) napi_throw(env, object);
}

napi_valuetype type_of(napi_env env, napi_value value) {
  // Starts as undefined so that a failed napi_typeof reads as an absent value; the status is
  // dropped.
  napi_valuetype type = napi_undefined;
  napi_typeof(env, value, &type);
  return type;
}

namespace {

ExportError conversion_error(napi_env env, napi_value value, napi_status status) {
  return ExportError(status, "Failed to convert JavaScript value `" + describe(env, value) + "` into a string");
}

}  // namespace

// The returned view points into arg, either its fixed buffer or its spill string, so arg must stay
// in place and not be read into again while the view is in use.
Result<std::string_view> to_text(napi_env env, napi_value value, StringArg& arg) {
  std::string_view text;
  if (napi_status status = read_utf8(env, value, arg.buffer_, arg.spill_, text); status != napi_ok)
    return std::unexpected(conversion_error(env, value, status));
  return text;
}

Result<std::string> to_string(napi_env env, napi_value value) {
  std::string text;
  if (napi_status status = read_utf8(env, value, text); status != napi_ok)
    return std::unexpected(conversion_error(env, value, status));
  return text;
}

Result<std::vector<std::string>> to_string_list(napi_env env, napi_value value) {
  std::uint32_t length = 0;
  napi_status status = napi_get_array_length(env, value, &length);
  if (status != napi_ok) {
    return std::unexpected(ExportError(status, "Failed to get Array length"));
  }
  std::vector<std::string> list;
  list.reserve(length);
  // The length is taken once, before the loop. A hole in the array reads as undefined and so fails
  // the conversion, and the first failing element ends the whole list.
  for (std::uint32_t i = 0; i < length; ++i) {
    napi_value element;
    status = napi_get_element(env, value, i, &element);
    if (status != napi_ok) {
      return std::unexpected(
          ExportError(status, "Failed to get element with index `" + std::to_string(i) + "`"));
    }
    Result<std::string> text = to_string(env, element);
    if (!text) return std::unexpected(std::move(text.error()));
    list.push_back(std::move(*text));
  }
  return list;
}

Result<napi_value> make_boolean(napi_env env, bool value) {
  napi_value result;
  napi_status status = napi_get_boolean(env, value, &result);
  if (status != napi_ok) return std::unexpected(result_error(status, "boolean"));
  return result;
}

Result<napi_value> make_int32(napi_env env, std::int32_t value) {
  napi_value result;
  napi_status status = napi_create_int32(env, value, &result);
  if (status != napi_ok) return std::unexpected(result_error(status, "32-bit integer"));
  return result;
}

Result<napi_value> make_string(napi_env env, std::string_view value) {
  // ASCII text (every printed range) is the same string read as Latin-1,
  // which Node-API copies without decoding.
  const bool ascii = std::ranges::all_of(value, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  napi_value result;
  // Bytes from 0x80 up must take the UTF-8 call: read as Latin-1, the two bytes of `é` would turn
  // into two characters.
  napi_status status = ascii ? napi_create_string_latin1(env, value.data(), value.size(), &result)
                             : napi_create_string_utf8(env, value.data(), value.size(), &result);
  if (status != napi_ok) return std::unexpected(result_error(status, "string"));
  return result;
}

}  // namespace zul::addon
