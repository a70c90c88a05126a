// The yarn.lock reader in both forms: every descriptor names an entry that
// was read.

#include "fuzz.h"
#include "zul/yarn/yarn_lock.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lock = yarn::parse_yarn_lock(fuzz::as_text(data, size));
  if (!lock) {
    ZUL_FUZZ_CHECK(!lock.error().message().empty(), lock.error().debug());
    return 0;
  }
  for (const auto& [descriptor, at] : lock->descriptor_index) {
    ZUL_FUZZ_CHECK(at < lock->package_list.size(), descriptor);
    ZUL_FUZZ_CHECK(yarn::package_name_from_descriptor(descriptor).size() <= descriptor.size(), descriptor);
  }
  return 0;
}
