// Range parsing and printing: whatever parses prints at every precision into
// a text that parses again, and at patch precision the printed range allows
// exactly the versions the range allows (pre-release rule included, as a user
// sees it). A version that parses prints into the same version.

#include "fuzz.h"
#include "range_probes.h"
#include "zul/semver/range.h"
#include "zul/semver/version.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  if (auto v = semver::Version::parse(text)) {
    auto again = semver::Version::parse(v->to_string());
    ZUL_FUZZ_CHECK(again && *again == *v && again->to_string() == v->to_string(), v->to_string());
  }

  auto range = semver::parse_range(text);
  if (!range) {
    ZUL_FUZZ_CHECK(!range.error().empty(), std::string(text));
    return 0;
  }
  const auto probes = fuzz::probes({&*range});
  for (semver::Precision p : {semver::Precision::Patch, semver::Precision::Minor, semver::Precision::Major}) {
    const std::string printed = semver::format_range(*range, p);
    auto back = semver::parse_range(printed);
    ZUL_FUZZ_CHECK(back, "printed " + printed + ": " + back.error());
    if (p != semver::Precision::Patch) continue;
    for (const semver::Version& v : probes) {
      ZUL_FUZZ_CHECK(semver::range_contains(*range, v) == semver::range_contains(*back, v),
                     "range " + std::string(text) + " printed " + printed + " differ at " + v.to_string());
    }
  }
  return 0;
}
