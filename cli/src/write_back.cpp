/*
 * Puts changed engine ranges into the `engines` object of a JSON tree, either a record passed in
 * directly or the one a key names under a lockfile's `packages`. For a lockfile, the text is
 * parsed, edited as a tree, rendered again and staged beside the file. The lockfile itself changes
 * only when the caller commits the returned StagedFile; dropping it removes the temporary file.
 */
#include "zul/cli/write_back.h"

#include <algorithm>

#include "zul/project/project_files.h"
#include "zul/common/text_file.h"
#include "zul/json/document.h"

namespace zul::cli {

namespace {

using json::tree::Object;
using json::tree::Value;

// Returns a pointer into the object, so writes through it edit the tree; with a repeated key, the
// first one wins.
Value* member(Object& object, std::string_view key) {
  auto it = std::find_if(object.begin(), object.end(), [&](const auto& m) { return m.key == key; });
  return it == object.end() ? nullptr : &it->value;
}

}  // namespace

void set_engines_in_json(Value& value, const std::vector<engine::Change>& changes) {
  auto* object = std::get_if<Object>(&value.data);
  if (changes.empty() || object == nullptr) return;
  Value* engines = member(*object, "engines");
  if (engines == nullptr) {
    object->push_back({"engines", Value{Object{}}});
    // Taken after the push, so it points at the stored element.
    engines = &object->back().value;
  } else if (std::holds_alternative<std::nullptr_t>(engines->data)) {
    // null reads as no engines; writing nothing would leave the file at odds
    // with the lockfile and with what the run reports.
    engines->data = Object{};
  }
  auto* entries = std::get_if<Object>(&engines->data);
  // An array or a string is left as it stands.
  if (entries == nullptr) return;
  for (const auto& change : changes) {
    const std::string_view name = engine::engine_name(change.engine);
    // An engine already listed keeps its position; a new one goes last.
    if (Value* existing = member(*entries, name)) existing->data = change.to;
    else entries->push_back({std::string(name), Value{change.to}});
  }
}

// True means the entry was found, even if `changes` is empty.
bool set_engines_in_lockfile(Value& document, std::string_view key, const std::vector<engine::Change>& changes) {
  auto* object = std::get_if<Object>(&document.data);
  if (object == nullptr) return false;
  Value* packages = member(*object, "packages");
  auto* entries = packages ? std::get_if<Object>(&packages->data) : nullptr;
  Value* entry = entries ? member(*entries, key) : nullptr;
  if (entry == nullptr) return false;
  set_engines_in_json(*entry, changes);
  return true;
}

std::expected<std::optional<common::StagedFile>, RunError> rewrite_lockfile(const std::filesystem::path& path,
                                                                            std::string_view text, std::string_view key,
                                                                            const std::vector<engine::Change>& changes) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(RunError{parsed.error().message(), {}});
  Value document = json::to_tree(*parsed->root());
  // Tested before staging, so an absent key creates no temporary file and is not an error.
  if (!set_engines_in_lockfile(document, key, changes)) return std::nullopt;
  const std::string rendered = project::render_with_detected_indent(document, text);
  auto staged = common::StagedFile::write(path, rendered);
  if (!staged) return std::unexpected(os_error("failed to write lockfile", staged.error()));
  return std::move(*staged);
}

}  // namespace zul::cli
