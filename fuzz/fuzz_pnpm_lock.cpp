// The pnpm-lock.yaml reader, and a pass over the engines it yields.

#include "drain.h"
#include "fuzz.h"
#include "zul/pnpm/lock.h"

using namespace zul;

// Rejected text must give a non-empty message; accepted text is drained, then its raw package keys
// are turned into names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lock = pnpm::parse_pnpm_lockfile(std::string(fuzz::as_text(data, size)));
  if (!lock) {
    ZUL_FUZZ_CHECK(!lock.error().message().empty(), lock.error().debug());
    return 0;
  }
  fuzz::drain(*lock);
  for (const auto& [key, snapshot] : lock->raw.packages) {
    // Keys that yield no entry are skipped; otherwise the name may not outgrow its key.
    if (auto entry = pnpm::pnpm_package_name(key, snapshot))
      ZUL_FUZZ_CHECK(entry->name.size() <= key.size(), std::string(key));
  }
  return 0;
}
