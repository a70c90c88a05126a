#pragma once
// Reading a whole file as UTF-8 text and replacing whole files, failures as
// the operating system's error or one of the errors below.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace zul::common {

// The largest file that is read: more than any project file needs, and what
// the JSON reader takes.
inline constexpr std::size_t kMaxTextFileSize = std::size_t{1} << 28;

enum class FileError {
  NotRegular = 1,  // a FIFO, a device, a socket (once links are followed)
  TooLarge,        // larger than kMaxTextFileSize
  NotUtf8,
  ReadOnly,  // a file to replace that has no write permission at all
};
const std::error_category& file_category();
inline std::error_code make_error_code(FileError e) { return {static_cast<int>(e), file_category()}; }

// The file's bytes, or the error of opening or reading it. Only a regular
// file is read (a directory fails as the system's "is a directory"); opening
// never blocks, so a FIFO fails at once.
std::expected<std::string, std::error_code> read_text_file(const std::filesystem::path& path);
// The same for a path relative to an open directory (a walk reads many files
// without the system resolving their whole paths again).
std::expected<std::string, std::error_code> read_text_file_at(int directory_fd, const char* relative_path);
// The same into `text`, whose storage is kept from call to call. With
// `listed_regular` (a directory listing has just reported the file as a
// regular one) the file's type and size are not asked for: the size is found
// by reading, the errors are those of reading.
std::expected<void, std::error_code> read_text_file_into(int directory_fd, const char* relative_path,
                                                         bool listed_regular, std::string& text);

// Text that is read only and that copies share: a string taken over, or a
// file mapped read-only. A NUL follows it that is not part of it, so a reader
// may stop at it instead of checking the end.
//
// A mapped file is held only as far as it is being read: a reader that is
// done with a part gives its pages back (`release`), and the system reads
// them again from the file if they are touched later.
class SharedText {
 public:
  SharedText() : SharedText(std::string()) {}
  // A text in memory is taken as it is.
  SharedText(std::string text);  // NOLINT(google-explicit-constructor)
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT(google-explicit-constructor)

  std::string_view view() const { return view_; }

  // Gives back the whole pages within `part` (of this text) when the text is
  // a mapped file; the bytes stay readable. Nothing for a text in memory.
  void release(std::string_view part) const;

 private:
  friend std::expected<SharedText, std::error_code> read_shared_text_file(const std::filesystem::path& path);
  SharedText(std::shared_ptr<const void> owner, std::string_view view)
      : owner_(std::move(owner)), view_(view), mapped_(true) {}

  std::shared_ptr<const void> owner_;
  std::string_view view_;
  bool mapped_ = false;
};

// read_text_file for a file that is only read, such as a lockfile of tens of
// megabytes: where allowed, a large one is mapped, not copied, and checked a
// piece at a time, each piece released once checked. The same checks and
// errors.
std::expected<SharedText, std::error_code> read_shared_text_file(const std::filesystem::path& path);

// Whether read_shared_text_file maps large files; not at first. A mapped
// file that another program cuts short in place while it is read ends the
// process (SIGBUS): the native command, a process of its own, allows it; a
// library inside somebody else's process does not.
void allow_file_mapping(bool allowed);

// The new text of one file, written and flushed to a temporary file beside
// it; `commit` renames it over the file. So several files can be made ready
// before the first of them changes, and a failure before the renames leaves
// every file as it was. The temporary file has a fresh name, is created
// exclusively and never through a link; it is removed unless committed.
//
// The replacement stands in for writing the file in place: a symbolic link at
// the path is followed (the file it names is replaced, the link stays; a
// dangling link is itself replaced), the permission bits and, where the
// system allows it, the owner of the old file are kept, and a file that
// cannot be written, or that has no write permission for anyone, is refused.
class StagedFile {
 public:
  static std::expected<StagedFile, std::error_code> write(const std::filesystem::path& path, std::string_view text);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  std::expected<void, std::error_code> commit() &&;

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path temp, int slot)
      : target_(std::move(target)), temp_(std::move(temp)), slot_(slot) {}
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temp_;  // empty once committed or removed
  int slot_;                    // its entry in the table of pending files, or -1 when the table was full
};

// Removes every temporary file that is neither committed nor removed yet.
// Async-signal-safe: for the native command's handlers of SIGINT and SIGTERM
// (a library host keeps its own signal handling).
void remove_pending_temporary_files() noexcept;

}  // namespace zul::common

template <>
struct std::is_error_code_enum<zul::common::FileError> : std::true_type {};
