#pragma once
// What every harness shares: the libFuzzer entry point it defines and the
// check that turns a broken property into a crash with its details.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace zul::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Aborts, so that libFuzzer keeps the input and the replay driver fails.
[[noreturn]] inline void fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n%s\n", file, line, what, detail.c_str());
  std::abort();
}

}  // namespace zul::fuzz

// CHECK(condition, detail): detail is only built when the check fails.
#define ZUL_FUZZ_CHECK(condition, detail) \
  do {                                    \
    if (!(condition)) ::zul::fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)
