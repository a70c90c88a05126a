#pragma once
// The error of a failed run: a message and its chain of causes.

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zul::cli {

struct RunError {
  std::string message;
  std::vector<std::string> causes;  // outermost first

  // The message followed by every cause, joined by ": ".
  std::string full_text() const;
};

// `context` with the operating system's error as its cause.
RunError os_error(std::string context, const std::error_code& ec);

// Appends `cause` to the chain unless the text before it already ends with
// it: many errors name their cause in their own message too, and the line
// would say it twice.
void add_cause(RunError& error, std::string cause);

// `context` with `inner` (any error with message() and, optionally, cause())
// and its own cause as the chain.
template <typename E>
RunError with_cause(std::string context, const E& inner) {
  RunError e{std::move(context), {inner.message()}};
  if constexpr (requires { inner.cause(); }) {
    if (auto cause = inner.cause()) add_cause(e, std::move(*cause));
  }
  return e;
}

// The error of another module as the run's own, keeping its cause.
template <typename E>
RunError as_run_error(const E& inner) {
  RunError e{inner.message(), {}};
  if constexpr (requires { inner.cause(); }) {
    if (auto cause = inner.cause()) add_cause(e, std::move(*cause));
  }
  return e;
}

}  // namespace zul::cli
