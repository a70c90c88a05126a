/*
 * Collects the engines of the workspace packages a pnpm lockfile lists, reading each one's
 * package.json below a given directory. Members come out in path order, absent manifests are
 * recorded by path, and the first other failure ends the read. The result is then walked through
 * an iterator that borrows from it.
 */
#include "zul/project/workspace_members.h"

#include <algorithm>

#include "zul/common/text_file.h"
#include "zul/project/package_json.h"
#include "zul/text/utf8.h"

namespace zul::project {

namespace {

// Holds iterators into the members vector, and each entry points at a member's engines, so the
// WorkspaceMembers must outlive both and stay unmodified meanwhile.
class Entries : public common::EntryIterator {
 public:
  explicit Entries(const std::vector<WorkspaceMembers::Member>& members)
      : at_(members.begin()), end_(members.end()) {}

  std::optional<common::PackageEngines> next() override {
    if (at_ == end_) return std::nullopt;
    const WorkspaceMembers::Member& member = *at_++;
    return common::PackageEngines{member.path, &member.engines};
  }

  std::pair<std::size_t, std::optional<std::size_t>> size_hint() const override {
    return {0, static_cast<std::size_t>(end_ - at_)};
  }

 private:
  std::vector<WorkspaceMembers::Member>::const_iterator at_, end_;
};

}  // namespace

std::unique_ptr<common::EntryIterator> WorkspaceMembers::entries() const { return std::make_unique<Entries>(members); }

std::expected<WorkspaceMembers, WorkspaceMemberError> read_workspace_members(const pnpm::PnpmLock& lock,
                                                                            const std::filesystem::path& dir,
                                                                            std::string_view own) {
  std::vector<std::string_view> paths;
  for (const auto& [path, importer] : lock.raw.importers) {
    if (path != "." && path != own) paths.push_back(path);
  }
  // Sorting makes the order of members, and which failure is reported first, independent of how
  // the importers are stored.
  std::sort(paths.begin(), paths.end());

  WorkspaceMembers out;
  for (std::string_view path : paths) {
    std::filesystem::path file = dir / path / "package.json";
    auto text = common::read_text_file(file);
    if (!text) {
      // not_a_directory arises when a parent in the path is a plain file; there too no manifest
      // exists, so the member is recorded and the loop goes on.
      if (text.error() == std::errc::no_such_file_or_directory || text.error() == std::errc::not_a_directory) {
        out.missing.emplace_back(path);
        continue;
      }
      return std::unexpected(WorkspaceMemberError{std::move(file), WorkspaceMemberError::Io{text.error()}});
    }
    auto manifest = parse_package_json(*text);
    if (!manifest) {
      return std::unexpected(
          WorkspaceMemberError{std::move(file), WorkspaceMemberError::Parse{std::move(manifest.error())}});
    }
    // A manifest without engines is left out of both lists: it was found, but has nothing to
    // check.
    if (manifest->engines) out.members.push_back({std::string(path), common::Engines{std::move(*manifest->engines)}});
  }
  return out;
}

std::string WorkspaceMemberError::message() const {
  // A native path may hold bytes that are not UTF-8, so it is converted for display.
  const std::string shown = text::utf8_lossy(path.native());
  return (std::holds_alternative<Io>(value) ? "failed to read " : "failed to parse ") + shown;
}

std::optional<std::string> WorkspaceMemberError::cause() const {
  if (const auto* io = std::get_if<Io>(&value)) return io->source.message();
  // Anything other than Io must be Parse here, since std::get throws on another alternative.
  return std::get<Parse>(value).source.message();
}

}  // namespace zul::project
