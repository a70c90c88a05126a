/*
 * Loads a package.json as typed fields plus its whole document tree, and prepares new contents for
 * that file and for .npmrc. The writers hand back a StagedFile, so the caller must commit it
 * before the target changes. The indentation found at load travels with the file and shapes the
 * unsorted rewrite.
 */
#include "zul/project/project_files.h"

#include <utility>

#include "zul/project/key_order.h"
#include "zul/common/text_file.h"
#include "zul/json/read.h"
#include "zul/json/indent.h"
#include "zul/json/writer.h"

namespace zul::project {
namespace fs = std::filesystem;

std::expected<PackageJsonFile, ProjectError> load_package_json(const fs::path& path) {
  auto text = common::read_text_file(path);
  if (!text) return std::unexpected(ProjectError::io(path, text.error()));
  std::string indent = json::detect_indent(*text);
  // One read of the text serves both the typed fields and the document.
  auto file = json::read(*text, [&](json::Value root) -> json::Result<PackageJsonFile> {
    auto manifest = read_package_json(root);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    return PackageJsonFile{path, std::move(indent), std::move(*manifest), json::to_tree(root)};
  });
  if (!file) return std::unexpected(ProjectError::package_json_parse(std::move(file.error())));
  return std::move(*file);
}

std::expected<common::StagedFile, std::error_code> write_package_json(const PackageJsonFile& file, bool sort) {
  // The sorted rendering takes no indent, so a tab-indented file comes out with two spaces when
  // sort is set.
  const std::string text = sort ? render_sorted_package(file.document)
                                : json::render_pretty(file.document, file.indent, json::ExponentSign::Bare);
  return common::StagedFile::write(file.path, text);
}

std::string render_with_detected_indent(const json::tree::Value& value, std::string_view text) {
  return json::render_pretty(value, json::detect_indent(text), json::ExponentSign::Bare);
}

std::expected<std::optional<common::StagedFile>, std::error_code> ensure_npmrc_line(const fs::path& directory,
                                                                                   std::string_view line) {
  const fs::path path = directory / ".npmrc";
  std::string text;
  // Only a missing file counts as empty text; any other read error stops here, or the existing
  // settings would be replaced by this one line.
  if (auto read = common::read_text_file(path)) {
    text = std::move(*read);
  } else if (read.error() != std::errc::no_such_file_or_directory) {
    return std::unexpected(read.error());
  }
  // A substring match is enough, so "# engine-strict=true" already counts as holding
  // "engine-strict=true".
  if (text.find(line) != std::string::npos) return std::nullopt;
  // Without this, "a=1" with no final line feed would run into the new line.
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  text += line;
  text += '\n';
  auto staged = common::StagedFile::write(path, text);
  if (!staged) return std::unexpected(staged.error());
  return std::move(*staged);
}

}  // namespace zul::project
