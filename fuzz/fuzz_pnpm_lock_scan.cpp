// The scan of pnpm-lock.yaml texts against the YAML reader alone: for every
// text the same dialect and records, or the same error.

#include "fuzz.h"
#include "raw_text.h"
#include "scan.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  auto read = pnpm::detail::read_pnpm_lockfile(text, true);
  auto strict = pnpm::detail::read_pnpm_lockfile(text, false);
  ZUL_FUZZ_CHECK(read.has_value() == strict.has_value(),
                 read ? "only the YAML reader fails: " + strict.error().debug()
                      : "only the read with the scan fails: " + read.error().debug());
  if (read) {
    const std::string a = pnpm::detail::raw_text(read->dialect, read->raw);
    const std::string b = pnpm::detail::raw_text(strict->dialect, strict->raw);
    ZUL_FUZZ_CHECK(a == b, "scanned:\n" + a + "YAML reader:\n" + b);
  } else {
    ZUL_FUZZ_CHECK(read.error().debug() == strict.error().debug(),
                   read.error().debug() + "\n" + strict.error().debug());
  }
  return 0;
}
