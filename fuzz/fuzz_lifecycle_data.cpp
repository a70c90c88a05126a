// The release table reader: a table that reads takes a status for any day,
// and its dates print and read back as themselves.

#include <chrono>

#include "fuzz.h"
#include "zul/lifecycle/reader.h"

using namespace zul;

namespace {

void check_date(const lifecycle::Date& d) {
  const std::string text = lifecycle::format_date(d);
  auto back = lifecycle::parse_date(text);
  ZUL_FUZZ_CHECK(back && *back == d, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = lifecycle::parse_lifecycle_data(std::string(fuzz::as_text(data, size)));
  if (!table) {
    ZUL_FUZZ_CHECK(!table.error().message().empty(), table.error().debug());
    return 0;
  }
  for (const auto& [major, info] : table->majors) {
    check_date(info.start);
    check_date(info.end);
    for (const auto& release : info.releases) check_date(release.date);
  }
  using namespace std::chrono;
  for (lifecycle::Date today : {lifecycle::Date{year{2026}, December, day{26}}, lifecycle::Date{year{1970}, January, day{1}}})
    lifecycle::refresh_lifecycle_statuses(*table, today);
  return 0;
}
