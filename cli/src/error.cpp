/*
 * Builds error texts from a message and its causes, in the order added, joined by colons.
 */
#include "zul/cli/error.h"

namespace zul::cli {

std::string RunError::full_text() const {
  std::string out = message;
  for (const auto& cause : causes) {
    out += ": ";
    out += cause;
  }
  return out;
}

RunError os_error(std::string context, const std::error_code& ec) { return {std::move(context), {ec.message()}}; }

void add_cause(RunError& error, std::string cause) {
  const std::string& last = error.causes.empty() ? error.message : error.causes.back();
  // A message "a: b" already ends in the cause "b", so nothing is added.
  if (last.ends_with(": " + cause)) return;
  error.causes.push_back(std::move(cause));
}

}  // namespace zul::cli
