#pragma once
// The members of a pnpm workspace: their engines live only in their own
// package.json files, which the lockfile's importers name.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "zul/common/engines.h"
#include "zul/json/document.h"
#include "zul/pnpm/lock.h"

namespace zul::project {

// The members' engines, each named by its importer path ("packages/server").
class WorkspaceMembers : public common::Lockfile {
 public:
  struct Member {
    std::string path;  // the importer path, relative to the lockfile's folder
    common::Engines engines;
  };

  std::unique_ptr<common::EntryIterator> entries() const override;

  std::vector<Member> members;       // those whose package.json declares engines
  std::vector<std::string> missing;  // importer paths without a package.json
};

// A member's package.json that exists but does not read.
struct WorkspaceMemberError {
  struct Io {
    std::error_code source;
  };
  struct Parse {
    json::Error source;
  };
  std::filesystem::path path;  // the package.json, as the caller named it
  std::variant<Io, Parse> value;

  // "failed to read {}", "failed to parse {}"; the cause is the system's or
  // the JSON reader's error.
  std::string message() const;
  std::optional<std::string> cause() const;
};

// Reads `dir`/importer/package.json for every importer of `lock` other than
// "." and `own` (the importer of the project being computed, whose engines
// come from its own package.json), in the order of the importer paths.
std::expected<WorkspaceMembers, WorkspaceMemberError> read_workspace_members(const pnpm::PnpmLock& lock,
                                                                            const std::filesystem::path& dir,
                                                                            std::string_view own);

}  // namespace zul::project
