#include "zul/common/text_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "zul/text/utf8.h"

namespace zul::common {

namespace {

std::unexpected<std::error_code> os_error() { return std::unexpected(std::error_code(errno, std::generic_category())); }

class FileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "zul-file"; }
  std::string message(int value) const override {
    switch (static_cast<FileError>(value)) {
      case FileError::NotRegular: return "not a regular file";
      case FileError::TooLarge: return "file larger than 256 MiB";
      case FileError::NotUtf8: return "not valid UTF-8";
      case FileError::ReadOnly: return "the file is read-only";
    }
    return "unknown file error";
  }
};

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// Temporary files that exist now, for the signal handlers of the command: a
// fixed table that a handler can walk without locks or allocation.
struct PendingFile {
  std::atomic<bool> claimed{false};
  std::atomic<bool> live{false};  // `path` names a file to remove
  char path[PATH_MAX];
};
PendingFile pending_files[16];
static_assert(std::atomic<bool>::is_always_lock_free);

int claim_slot() {
  for (int i = 0; i < static_cast<int>(std::size(pending_files)); ++i) {
    if (!pending_files[i].claimed.exchange(true)) return i;
  }
  return -1;  // more at once than any run makes: the file is only not covered by the handlers
}

void release_slot(int slot) {
  if (slot < 0) return;
  pending_files[slot].live = false;
  pending_files[slot].claimed = false;
}

// A name that no other run picks at the same moment; one that is taken
// anyway (or planted) is refused by the exclusive creation and another is tried.
std::string fresh_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = (std::uint64_t{static_cast<std::uint32_t>(::getpid())} << 32) ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  char out[17];
  std::snprintf(out, sizeof out, "%012llx", static_cast<unsigned long long>((x ^ (x >> 31)) & 0xFFFFFFFFFFFFull));
  return out;
}

// The size of a regular file opened for reading.
std::expected<std::size_t, std::error_code> regular_file_size(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return os_error();
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(info.st_mode)) return std::unexpected(make_error_code(FileError::NotRegular));
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > kMaxTextFileSize) return std::unexpected(make_error_code(FileError::TooLarge));
  return size;
}

// Without O_NONBLOCK, opening a FIFO waits for a writer.
int open_for_reading(int directory_fd, const char* relative_path) {
  return ::openat(directory_fd, relative_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// The rest of an open file into `text`, the first read asking for `want`
// bytes: a byte more than the size, so that a short read is the end of the
// file. Only a file that grew since (or that tells no size, as some system
// files do) fills the buffer and takes more reads, up to the cap.
std::expected<void, std::error_code> read_open_file(int fd, std::size_t want, std::string& text) {
  text.clear();
  std::size_t length = 0;
  for (;;) {
    if (length == text.size()) {
      if (length > kMaxTextFileSize) return std::unexpected(make_error_code(FileError::TooLarge));
      text.resize_and_overwrite(std::min(want, kMaxTextFileSize + 1), [](char*, std::size_t n) { return n; });
      want = std::max(2 * text.size(), std::size_t{16} << 10);
    }
    const ssize_t n = ::read(fd, text.data() + length, text.size() - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    length += static_cast<std::size_t>(n);
    if (length < text.size()) break;
  }
  text.resize(length);
  if (!text::is_utf8(text)) return std::unexpected(make_error_code(FileError::NotUtf8));
  return {};
}

// Below this a file is read: a mapping costs more than copying a few pages.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;
// How much of a mapped file is held at once while it is checked.
constexpr std::size_t kCheckPiece = std::size_t{4} << 20;
std::atomic<bool> mapping_allowed{false};

class Mapping {
 public:
  Mapping(void* base, std::size_t length) : base_(base), length_(length) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { ::munmap(base_, length_); }

 private:
  void* base_;
  std::size_t length_;
};

}  // namespace

const std::error_category& file_category() {
  static const FileCategory category;
  return category;
}

std::expected<std::string, std::error_code> read_text_file(const std::filesystem::path& path) {
  return read_text_file_at(AT_FDCWD, path.c_str());
}

std::expected<std::string, std::error_code> read_text_file_at(int directory_fd, const char* relative_path) {
  std::string text;
  if (auto read = read_text_file_into(directory_fd, relative_path, false, text); !read) {
    return std::unexpected(read.error());
  }
  return text;
}

std::expected<void, std::error_code> read_text_file_into(int directory_fd, const char* relative_path,
                                                         bool listed_regular, std::string& text) {
  const int fd = open_for_reading(directory_fd, relative_path);
  if (fd < 0) return os_error();
  const FdCloser closer{fd};
  // A listed file is not asked for its size: the buffer kept from earlier
  // reads is offered, which holds a walk's small files at once.
  std::size_t want = std::max(text.capacity(), std::size_t{16} << 10);
  if (!listed_regular) {
    const auto size = regular_file_size(fd);
    if (!size) return std::unexpected(size.error());
    want = std::max(text.capacity(), *size + 1);
  }
  return read_open_file(fd, want, text);
}

SharedText::SharedText(std::string text) {
  auto owned = std::make_shared<const std::string>(std::move(text));
  view_ = *owned;
  owner_ = std::move(owned);
}

std::expected<SharedText, std::error_code> read_shared_text_file(const std::filesystem::path& path) {
  const int fd = open_for_reading(AT_FDCWD, path.c_str());
  if (fd < 0) return os_error();
  const FdCloser closer{fd};
  const auto size = regular_file_size(fd);
  if (!size) return std::unexpected(size.error());
  if (*size < kMapFrom || !mapping_allowed.load(std::memory_order_relaxed)) {
    std::string text;
    if (auto read = read_open_file(fd, *size + 1, text); !read) return std::unexpected(read.error());
    return SharedText(std::move(text));
  }
  // The file's pages, then one page of zeros: the NUL after the text lies in
  // the zeros the system puts after the end of a file in its last page, or
  // in that page of zeros.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = (*size + page - 1) / page * page + page;
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return os_error();
  auto mapping = std::make_shared<const Mapping>(base, length);
  if (::mmap(base, *size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) return os_error();
  SharedText shared(std::move(mapping), std::string_view(static_cast<const char*>(base), *size));
  // Pieces that begin where a character begins: the text is UTF-8 exactly
  // when each piece is.
  const std::string_view text = shared.view();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.size(), at + kCheckPiece);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    const std::string_view piece = text.substr(at, end - at);
    if (!text::is_utf8(piece)) return std::unexpected(make_error_code(FileError::NotUtf8));
    shared.release(piece);
    at = end;
  }
  return shared;
}

void allow_file_mapping(bool allowed) { mapping_allowed.store(allowed, std::memory_order_relaxed); }

void SharedText::release(std::string_view part) const {
  if (!mapped_) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(part.data()) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(part.data()) + part.size()) / page * page;
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

std::expected<StagedFile, std::error_code> StagedFile::write(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    if (auto resolved = std::filesystem::canonical(path, ec); !ec) target = std::move(resolved);
  }
  std::optional<struct stat> old;
  if (struct stat info {}; ::stat(target.c_str(), &info) == 0) {
    old = info;
  } else if (errno != ENOENT) {
    return os_error();
  }
  if (old) {
    // A write in place would not go through either; a rename would, and
    // would silently put a writable file where a protected one was.
    if ((old->st_mode & 0222) == 0) return std::unexpected(make_error_code(FileError::ReadOnly));
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os_error();
  }

  const std::filesystem::path parent = target.parent_path();
  const std::string prefix = "." + target.filename().native() + ".";
  const int slot = claim_slot();
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = (parent.empty() ? std::filesystem::path(".") : parent) / (prefix + fresh_suffix() + ".tmp");
    // Published before it exists: a signal between the creation and the
    // publishing would leave it behind.
    const bool covered = slot >= 0 && temp.native().size() < PATH_MAX;
    if (covered) {
      std::memcpy(pending_files[slot].path, temp.c_str(), temp.native().size() + 1);
      pending_files[slot].live = true;
    }
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? old->st_mode & 0777 : 0666);
    if (fd < 0) {
      const int error = errno;
      if (covered) pending_files[slot].live = false;
      if (error != EEXIST || attempt == 100) {
        release_slot(slot);
        return std::unexpected(std::error_code(error, std::generic_category()));
      }
    }
  }
  StagedFile staged(std::move(target), std::move(temp), slot);
  const auto fail = [&] {
    const auto error = os_error();
    ::close(fd);
    return error;
  };
  if (old) {
    // The owner first: changing it clears the set-user and set-group bits.
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) (void)::fchown(fd, old->st_uid, old->st_gid);
    if (::fchmod(fd, old->st_mode & 07777) != 0) return fail();
  }
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  // A full disk may only show when the data reaches it.
  if (::fsync(fd) != 0) return fail();
  if (::close(fd) != 0) return os_error();
  return staged;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), slot_(other.slot_) {
  other.temp_.clear();
  other.slot_ = -1;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() noexcept {
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  temp_.clear();
  release_slot(slot_);
  slot_ = -1;
}

std::expected<void, std::error_code> StagedFile::commit() && {
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const auto error = os_error();
    discard();
    return error;
  }
  temp_.clear();
  release_slot(slot_);
  slot_ = -1;
  return {};
}

void remove_pending_temporary_files() noexcept {
  for (auto& file : pending_files) {
    if (file.live.load()) ::unlink(file.path);
  }
}

}  // namespace zul::common
