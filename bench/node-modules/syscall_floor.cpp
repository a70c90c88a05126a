// The least the node_modules scan can cost on this machine: the same walk
// over ./node_modules with the same system calls per folder and file (open,
// list and close each folder; open, read and close each package.json; one
// failing open per subfolder without one), and nothing else: no parsing, no
// model, no output. Arguments are ignored, so that it can stand in for zul:
//
//   ZUL=<this program> node bench/zul-json.mjs node-modules 20000
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Folder { Modules, Scope, Package };

char text[1 << 16];

void read_file(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  while (::read(fd, text, sizeof text) == static_cast<ssize_t>(sizeof text)) {
  }
  ::close(fd);
}

void walk(int parent, const char* name, Folder folder, bool follow) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return;
  std::vector<char> listing(32 << 10);
  std::size_t filled = 0;
  for (;;) {
    if (listing.size() - filled < (4 << 10)) listing.resize(2 * listing.size());
    const ssize_t n = ::getdents64(fd, listing.data() + filled, listing.size() - filled);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (folder == Folder::Package) read_file(fd, "package.json");
  std::string candidate;
  for (std::size_t at = 0; at < filled;) {
    const auto* entry = reinterpret_cast<const dirent64*>(listing.data() + at);
    at += entry->d_reclen;
    const std::string_view entry_name = entry->d_name;
    if (entry_name.starts_with('.')) continue;
    bool directory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      directory = ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    if (!directory) continue;
    if (folder == Folder::Package && entry_name != "node_modules") {
      candidate.assign(entry_name).append("/package.json");
      read_file(fd, candidate.c_str());
    } else if (folder == Folder::Package) {
      walk(fd, entry->d_name, Folder::Modules, false);
    } else if (folder == Folder::Modules && entry_name.starts_with('@')) {
      walk(fd, entry->d_name, Folder::Scope, false);
    } else {
      walk(fd, entry->d_name, Folder::Package, false);
    }
  }
  ::close(fd);
}

}  // namespace

int main() { walk(AT_FDCWD, "node_modules", Folder::Modules, true); }
