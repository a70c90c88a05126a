/*
 * Reads package.json into a PackageJson and words the errors of the project code.
 * read_package_json gives the JSON reader a table of field names and gets back each known field by
 * its index, which a switch turns into the matching member. assign handles null in one place, and
 * workspaces has its own reader because it may be a list or an object. ProjectError then puts such
 * a failure, a read failure or a missing lockfile into text.
 */
#include "zul/project/package_json.h"

#include <array>

#include "zul/text/utf8.h"

namespace zul::project {

namespace {

// A field's position is its number in the switch of read_package_json, and also its place when the
// document is an array: ["n", "1.0.0"] sets name and version. A reorder here must be made there
// too, and changes what the array form means.
constexpr std::array<json::Field, 7> kFields{{{"name"},
                                             {"version"},
                                             {"engines"},
                                             {"dependencies"},
                                             {"devDependencies"},
                                             {"optionalDependencies"},
                                             {"workspaces"}}};

// Index 0 is packages; the reader below treats any other index as nohoist.
constexpr std::array<json::Field, 2> kWorkspaceFields{{{"packages"}, {"nohoist"}}};

// Tries the list form first, then the object form. If both fail, their own errors give way to one
// that says no variant matched.
json::Result<WorkspacesField> read_workspaces(json::Value v) {
  return json::read_untagged<WorkspacesField>(
      v, "WorkspacesField",
      [](json::Value x) -> json::Result<WorkspacesField> {
        auto list = json::read_string_list(x);
        if (!list) return std::unexpected(std::move(list.error()));
        return WorkspacesField{std::move(*list)};
      },
      [](json::Value x) -> json::Result<WorkspacesField> {
        // Only the object form: an array is the other variant's.
        if (!x.is_object()) return std::unexpected(json::invalid_type(x, "struct WorkspacesObject"));
        WorkspacesField::Object object;
        auto r = json::read_record(x, {"WorkspacesObject", kWorkspaceFields},
                                   [&](std::size_t field, json::Value value) -> json::Result<void> {
                                     auto list = json::read_string_list(value);
                                     if (!list) return std::unexpected(std::move(list.error()));
                                     (field == 0 ? object.packages : object.nohoist) = std::move(*list);
                                     return {};
                                   });
        if (!r) return std::unexpected(std::move(r.error()));
        return WorkspacesField{std::move(object)};
      });
}

// Fills one optional member. A null leaves it empty and is not an error, while a value of the
// wrong type stops the whole read. T comes from the member, so the reader must yield something a T
// can be built from.
template <class T, class F>
json::Result<void> assign(std::optional<T>& field, json::Value v, F&& reader) {
  auto r = json::read_optional(v, reader);
  if (!r) return std::unexpected(std::move(r.error()));
  if (*r) field.emplace(std::move(**r));
  return {};
}

}  // namespace

json::Result<PackageJson> read_package_json(json::Value root) {
  PackageJson out;
  auto text = [](json::Value v) -> json::Result<std::string> {
    auto s = json::read_string(v);
    if (!s) return std::unexpected(std::move(s.error()));
    // Copies the characters, so the PackageJson owns its strings.
    return std::string(*s);
  };
  auto r = json::read_record(root, {"PackageJson", kFields},
                             [&](std::size_t field, json::Value v) -> json::Result<void> {
                               switch (field) {
                                 case 0: return assign(out.name, v, text);
                                 case 1: return assign(out.version, v, text);
                                 // Uses the map type of Engines in place of the default one, to
                                 // match the member it fills.
                                 case 2: return assign(out.engines, v, json::read_string_map<common::Engines::Map>);
                                 case 3: return assign(out.dependencies, v, json::read_string_map<>);
                                 case 4: return assign(out.devDependencies, v, json::read_string_map<>);
                                 case 5: return assign(out.optionalDependencies, v, json::read_string_map<>);
                                 // Index 6, workspaces; a field added to the table without its own
                                 // case would land here.
                                 default: return assign(out.workspaces, v, read_workspaces);
                               }
                             });
  if (!r) return std::unexpected(std::move(r.error()));
  return out;
}

json::Result<PackageJson> parse_package_json(const std::string& text) { return json::read(text, read_package_json); }

std::string ProjectError::message() const {
  // Paths may hold bytes that are not UTF-8; a 0xFF byte is shown as U+FFFD, so the message stays
  // printable.
  auto display = [](const std::filesystem::path& p) { return text::utf8_lossy(p.native()); };
  if (auto* e = std::get_if<NoLockfile>(&value)) return "no lockfile found starting from " + display(e->start);
  if (auto* e = std::get_if<Io>(&value)) return "failed to read " + display(e->path) + ": " + e->source.message();
  // Relies on this being the last alternative left; with a fourth kind of error, std::get would
  // throw here.
  return "failed to parse package.json: " + std::get<PackageJsonParse>(value).source.message();
}

std::optional<std::string> ProjectError::cause() const {
  if (auto* e = std::get_if<Io>(&value)) return e->source.message();
  if (auto* e = std::get_if<PackageJsonParse>(&value)) return e->source.message();
  // A missing lockfile has no underlying error to report.
  return std::nullopt;
}

}  // namespace zul::project
