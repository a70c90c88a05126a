// The package-lock.json reader, and a pass over the engines it yields.

#include "drain.h"
#include "fuzz.h"
#include "zul/npm_lock/npm_lock.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lock = npm_lock::parse_npm_lockfile(std::string(fuzz::as_text(data, size)));
  if (!lock) {
    ZUL_FUZZ_CHECK(!lock.error().message().empty(), lock.error().debug());
    return 0;
  }
  fuzz::drain(*lock);
  return 0;
}
