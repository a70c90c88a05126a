// Reads the lockfile named on the command line, parses it once and drains its
// entries, then prints the file size, the resident memory after reading the
// file and the peak resident memory of the process, in bytes, as JSON.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "zul/npm_lock/npm_lock.h"

namespace {

long resident_bytes() {
  std::ifstream status("/proc/self/statm");
  long pages = 0, resident = 0;
  status >> pages >> resident;
  return resident * 4096;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string text;
  {
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    text = out.str();
  }
  const std::size_t size = text.size();
  const long before = resident_bytes();
  auto lock = zul::npm_lock::parse_npm_lockfile(std::move(text));
  if (!lock) {
    std::fprintf(stderr, "%s\n", lock.error().message().c_str());
    return 1;
  }
  const std::size_t entries = zul::common::collect_entries(*lock).size();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("{\"file_bytes\": %zu, \"entries\": %zu, \"resident_after_read\": %ld, \"peak_resident\": %ld}\n", size,
              entries, before, usage.ru_maxrss * 1024);
  return 0;
}
