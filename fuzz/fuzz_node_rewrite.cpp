// The lifecycle rewrite of a `node` range over the built-in release table:
// the first byte picks the policy, the precision and whether end-of-life
// majors may stay; the rest is the range. A rewritten range parses, and at
// patch precision allows no version the range does not.

#include <chrono>

#include "fuzz.h"
#include "range_probes.h"
#include "zul/engine/lifecycle.h"
#include "zul/lifecycle/load.h"

using namespace zul;

namespace {

const lifecycle::LifecycleData& table() {
  static const lifecycle::LifecycleData data = [] {
    lifecycle::LifecycleData copy = lifecycle::load_builtin_lifecycle_data();
    using namespace std::chrono;
    lifecycle::refresh_lifecycle_statuses(copy, lifecycle::Date{year{2026}, December, day{26}});
    return copy;
  }();
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto policy = static_cast<lifecycle::NodePolicy>(data[0] % 5);
  const auto precision = static_cast<semver::Precision>((data[0] / 5) % 3);
  const bool allow_eol = (data[0] / 15) % 2;
  const std::string_view range = fuzz::as_text(data + 1, size - 1);

  auto rewrite = engine::rewrite_node_range(range, table(), policy, precision, allow_eol);
  if (!rewrite) return 0;
  ZUL_FUZZ_CHECK(rewrite->unsatisfiable == !rewrite->rewritten, std::string(range));
  if (!rewrite->rewritten) return 0;
  auto rewritten = semver::parse_range(*rewrite->rewritten);
  ZUL_FUZZ_CHECK(rewritten, *rewrite->rewritten + ": " + rewritten.error());
  if (precision != semver::Precision::Patch) return 0;
  auto original = semver::parse_range(range);
  ZUL_FUZZ_CHECK(original, std::string(range));
  for (const semver::Version& v : fuzz::probes({&*original, &*rewritten}))
    ZUL_FUZZ_CHECK(!semver::range_contains(*rewritten, v) || semver::range_contains(*original, v),
                   std::string(range) + " rewritten as " + *rewrite->rewritten + " holds " + v.to_string());
  return 0;
}
