/*
 * Turns the text of a yarn.lock into a list of packages and an index from descriptor to list
 * position. parse_yarn_lock picks the form by searching for marker texts. The classic form is
 * scanned line by line, with push_lock_entry closing each collected entry; the YAML form is
 * parsed, collected, sorted by key and then listed. In both, a position is the list size just
 * before the entry is appended, so the list must not be reordered afterwards.
 */
#include "zul/yarn/yarn_lock.h"

#include <algorithm>

#include "zul/json/document.h"
#include "zul/semver/white_space.h"
#include "zul/yaml/read.h"

namespace zul::yarn {

namespace {

using yaml::Kind;
using yaml::Node;

template <class T>
using Result = std::expected<T, yaml::Error>;

using semver::trim_white_space_end;
constexpr auto trim = semver::trim_white_space;

// Every double quote at the start and every one at the end goes.
std::string_view unquote(std::string_view s) {
  while (s.starts_with('"')) s.remove_prefix(1);
  while (s.ends_with('"')) s.remove_suffix(1);
  return s;
}

// Trimming has to come first, because unquote looks at the very ends: with a space after the
// closing quote, that quote would stay.
std::string_view clean(std::string_view s) { return unquote(trim(s)); }

// The three collected parts belong to the header read last and are handed over at the next header
// or at the end of the text. Lines that fit no rule are passed over, so this form has no error
// result.
YarnLock parse_text_form(std::string_view text) {
  YarnLock lock;
  std::vector<std::string> descriptors;
  std::optional<std::string> version;
  DependencyPairs dependencies;
  bool in_dependencies = false;

  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    // A # starts a comment in the first column alone; an indented one goes through the rules
    // below.
    if (trim(line).empty() || line.starts_with('#')) continue;
    if (line.starts_with(' ') || line.starts_with('\t')) {
      // The prefix is ten characters long, so the value starts at index 10. A line such as "
      // version: 1.0.0" does not match and leaves the version unset.
      if (line.size() >= 10 && line.starts_with("  version ")) {
        version = std::string(clean(line.substr(10)));
        in_dependencies = false;
      } else if (trim_white_space_end(line) == "  dependencies:") {
        in_dependencies = true;
      } else if (in_dependencies && line.starts_with("    ")) {
        std::string_view pair = trim(line);
        // Splitting at the first space keeps a range with spaces whole: "c" ">= 1 < 2" gives c and
        // >= 1 < 2.
        if (std::size_t space = pair.find(' '); space != std::string_view::npos) {
          dependencies.emplace_back(clean(pair.substr(0, space)), clean(pair.substr(space + 1)));
        }
      } else {
        // Another block's title ends the dependencies, which keeps its own four-space members out
        // of them.
        in_dependencies = false;
      }
      continue;
    }
    // At the first header this lists nothing, but it clears whatever indented lines before it have
    // left.
    push_lock_entry(lock, descriptors, version, dependencies);
    std::string_view header = trim_white_space_end(line);
    if (header.ends_with(':')) header.remove_suffix(1);
    for (std::size_t from = 0;;) {
      std::size_t comma = header.find(", ", from);
      descriptors.emplace_back(clean(header.substr(from, comma == std::string_view::npos ? comma : comma - from)));
      if (comma == std::string_view::npos) break;
      from = comma + 2;
    }
    in_dependencies = false;
  }
  // No header follows the last entry, so it is closed here.
  push_lock_entry(lock, descriptors, version, dependencies);
  return lock;
}

Result<YamlScalar> read_scalar(Node node) {
  switch (node.kind()) {
    case Kind::String:
      return YamlScalar{std::string(node.text())};
    case Kind::Int:
      return YamlScalar{node.as_int()};
    case Kind::Float:
      return YamlScalar{node.as_float()};
    default:
      return std::unexpected(yaml::untagged_mismatch(node, "YamlScalar"));
  }
}

Result<BerryLockEntry> read_berry_entry(Node node) {
  BerryLockEntry entry;
  auto read = yaml::read_pairs(node, "struct BerryLockEntry", [&](std::string_view key, Node value) -> Result<void> {
    // A null version or dependencies counts as absent. A null range inside dependencies is not
    // skipped and reaches read_scalar.
    if (value.is_null()) return {};
    if (key == "version") {
      auto scalar = read_scalar(value);
      if (!scalar) return std::unexpected(std::move(scalar.error()));
      entry.version = std::move(*scalar);
    } else if (key == "dependencies") {
      auto& deps = entry.dependencies.emplace();
      return yaml::read_pairs(value, "a map", [&](std::string_view name, Node range) -> Result<void> {
        auto scalar = read_scalar(range);
        if (!scalar) return std::unexpected(std::move(scalar.error()));
        deps.insert_or_assign(std::string(name), std::move(*scalar));
        return {};
      });
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return entry;
}

Result<YarnLock> parse_yaml_form(std::string_view text) {
  auto doc = yaml::parse(text);
  if (!doc) return std::unexpected(std::move(doc.error()));
  std::vector<std::pair<std::string_view, BerryLockEntry>> entries;
  auto read = yaml::read_pairs(doc->root(), "a map", [&](std::string_view key, Node value) -> Result<void> {
    auto entry = read_berry_entry(value);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // The key is kept as a view after the callback returns, so the text behind it must last until
    // the loop below has copied it.
    entries.emplace_back(key, std::move(*entry));
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Byte order of the keys fixes the positions and decides which entry is the later one when a
  // descriptor repeats, whatever the order in the file.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  YarnLock lock;
  lock.berry = true;
  for (auto& [key, entry] : entries) {
    // Skipped entries have still been read, so a wrong shape in them fails the whole parse.
    // Skipping before the position is taken leaves no gaps.
    if (key == "__metadata" || !entry.version) continue;
    std::size_t position = lock.package_list.size();
    DependencyPairs pairs;
    if (entry.dependencies) {
      pairs = berry_dependency_pairs(*entry.dependencies);
      // The pairs come out of an unordered map, so sorting makes their order repeatable.
      std::sort(pairs.begin(), pairs.end());
    }
    std::string_view first = trim(key.substr(0, key.find(", ")));
    lock.package_list.push_back(
        {std::string(package_name_from_descriptor(first)), yaml_scalar_to_string(*entry.version), std::move(pairs)});
    for (std::size_t from = 0;;) {
      std::size_t comma = key.find(", ", from);
      lock.descriptor_index.insert_or_assign(
          std::string(trim(key.substr(from, comma == std::string_view::npos ? comma : comma - from))), position);
      if (comma == std::string_view::npos) break;
      from = comma + 2;
    }
  }
  return lock;
}

}  // namespace

std::expected<YarnLock, YarnLockError> parse_yarn_lock(std::string_view text) {
  // The markers may stand anywhere, even in a comment, and this one is tested first, so a text
  // with both is read as the classic form.
  if (text.find("# yarn lockfile v1") != std::string_view::npos) return parse_text_form(text);
  if (text.find("__metadata") == std::string_view::npos) {
    return std::unexpected(YarnLockError{YarnLockError::UnknownFormat{}});
  }
  auto lock = parse_yaml_form(text);
  if (!lock) return std::unexpected(YarnLockError{YarnLockError::Yaml{std::move(lock.error())}});
  return std::move(*lock);
}

std::string_view package_name_from_descriptor(std::string_view descriptor) {
  // A leading @ belongs to the scope, so the search starts after it: in @babel/core@^7.0.0 it
  // finds index 11 and the name is @babel/core.
  std::size_t at = descriptor.starts_with('@') ? descriptor.find('@', 1) : descriptor.find('@');
  return at == std::string_view::npos ? descriptor : descriptor.substr(0, at);
}

void push_lock_entry(YarnLock& lock, std::vector<std::string>& descriptors,
                     std::optional<std::string>& version, DependencyPairs& dependencies) {
  if (version && !descriptors.empty()) {
    std::size_t position = lock.package_list.size();
    // The name is copied from the first descriptor here, before the loop below moves the
    // descriptors away.
    lock.package_list.push_back(
        {std::string(package_name_from_descriptor(descriptors.front())), std::move(*version), std::move(dependencies)});
    for (auto& descriptor : descriptors) lock.descriptor_index.insert_or_assign(std::move(descriptor), position);
  }
  descriptors.clear();
  version.reset();
  dependencies.clear();
}

// A float loses its original spelling: an unquoted 1.0 becomes "1", while a quoted one is a string
// and stays "1.0".
std::string yaml_scalar_to_string(const YamlScalar& scalar) {
  struct Visitor {
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(std::int64_t number) const { return std::to_string(number); }
    std::string operator()(double number) const { return yaml::plain_float_text(number); }
  };
  return std::visit(Visitor{}, scalar.value);
}

DependencyPairs berry_dependency_pairs(const std::unordered_map<std::string, YamlScalar>& dependencies) {
  DependencyPairs pairs;
  pairs.reserve(dependencies.size());
  for (const auto& [name, range] : dependencies) pairs.emplace_back(name, yaml_scalar_to_string(range));
  return pairs;
}

std::string YarnLockError::message() const {
  if (const auto* e = std::get_if<Yaml>(&value)) {
    return "failed to parse berry yarn.lock as YAML: " + e->error.message();
  }
  return "unrecognized yarn.lock format (missing '# yarn lockfile v1' header and '__metadata' block)";
}

std::optional<std::string> YarnLockError::cause() const {
  if (const auto* e = std::get_if<Yaml>(&value)) return e->error.message();
  return std::nullopt;
}

std::string YarnLockError::debug() const {
  if (const auto* e = std::get_if<Yaml>(&value)) return "Yaml(" + json::debug_quote(e->error.message()) + ")";
  return "UnknownFormat";
}

}  // namespace zul::yarn
