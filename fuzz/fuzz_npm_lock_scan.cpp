// The scan of package-lock.json texts against the strict reader alone: for
// every text the same records, or the same error.

#include "fuzz.h"
#include "raw_text.h"
#include "scan.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  auto read = npm_lock::parse_npm_lockfile(text);
  auto strict = npm_lock::detail::read_npm_lockfile_strictly(text);
  ZUL_FUZZ_CHECK(read.has_value() == strict.has_value(),
                 read ? "only the strict reader fails: " + strict.error().debug()
                      : "only the read with the scan fails: " + read.error().debug());
  if (read) {
    const std::string a = npm_lock::detail::raw_text(read->raw());
    const std::string b = npm_lock::detail::raw_text(strict->raw());
    ZUL_FUZZ_CHECK(a == b, "scanned:\n" + a + "strict:\n" + b);
  } else {
    ZUL_FUZZ_CHECK(read.error().debug() == strict.error().debug(),
                   read.error().debug() + "\n" + strict.error().debug());
  }
  return 0;
}
