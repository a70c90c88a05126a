/*
 * Reads a pnpm lockfile's text into a model and walks the packages of that model with their
 * engines. Unless told not to, it tries the scan on the whole text, then on the part after the
 * last separator line; failing that, it parses that part as a YAML tree, checks version and
 * repeated keys, and lets Reader fill the model. Both routes fill the same PnpmLockRaw, whose keys
 * view the kept text, so the text goes into the model before reading starts. For major 9 the
 * optional flags are settled last, once packages and snapshots are both in.
 */
#include "zul/pnpm/lock.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "zul/diag/diag.h"
#include "zul/json/document.h"
#include "zul/yaml/read.h"
#include "scan.h"

namespace zul::pnpm {

namespace {

using yaml::Error;
using yaml::Kind;
using yaml::Node;

template <class T>
using Result = std::expected<T, Error>;

constexpr std::string_view kTarget = "mevo_zul::lockfile";

// What reading the version of a well-formed document gave: the version
// text, or the failure, placed in the text where it has a place (a missing
// version has none).
struct Probe {
  // Both members empty stand for a null document or a mapping without the key; read_pnpm_lockfile
  // reports that as MissingVersion.
  std::optional<std::string> version;
  std::optional<Error> error;
};

// The version key's value as text: numbers in their shortest positional
// form, texts as written.
Probe version_value(Node value) {
  // An integer goes through double as well, so 7 and 7.0 both give "7", while the quoted '7.0'
  // stays "7.0".
  switch (value.kind()) {
    case Kind::Int:
      return {yaml::plain_float_text(static_cast<double>(value.as_int())), std::nullopt};
    case Kind::Float:
      return {yaml::plain_float_text(value.as_float()), std::nullopt};
    case Kind::String:
      return {std::string(value.text()), std::nullopt};
    default:
      // Null, booleans, sequences and mappings end here. The error is shown only when a repeated
      // key stands later in the document; without one the caller reports MissingVersion instead.
      return {std::nullopt, yaml::untagged_mismatch(value, "VersionValue")};
  }
}

// The version key is "lockfileVersion" or, spelled another way,
// "lockfile_version"; both spellings at once are a repeated field.
Probe probe_version(Node root) {
  if (root.is_null()) return {};
  if (root.kind() != Kind::Mapping) return {std::nullopt, yaml::invalid_type(root, "struct PnpmVersionProbe")};
  std::optional<Node> found;
  for (std::size_t i = 0; i < root.size(); ++i) {
    Node key = root.key(i);
    // A key that is itself a sequence or mapping fails the probe, even when the version was found
    // before it.
    if (!key.is_scalar()) return {std::nullopt, yaml::invalid_type(key, "a string")};
    if (key.text() == "lockfileVersion" || key.text() == "lockfile_version") {
      if (found) return {std::nullopt, yaml::duplicate_field(key, "lockfileVersion")};
      found = root.value(i);
    }
  }
  if (!found) return {};
  return version_value(*found);
}

// A value buffered whole before its form is chosen: only scalars typed as
// text are texts.
bool is_text(Node node) { return node.kind() == Kind::String; }

// A flag; null counts as false.
Result<void> read_flag(Node node, bool& flag) {
  if (node.is_null()) {
    flag = false;
    return {};
  }
  if (node.kind() != Kind::Bool) return std::unexpected(yaml::invalid_type(node, "a boolean"));
  flag = node.as_bool();
  return {};
}

// Accepts a map of texts or a list of texts. On null the pointer keeps its value, which is none
// because read_raw empties the record first. A single member of another kind, such as `node: 18`,
// refuses the value as a whole, with the error placed at the whole node. Interning waits until the
// value is complete, so a half-read one does not reach the pool.
Result<void> read_engines(Node node, common::EnginesPool& pool, const common::Engines*& engines) {
  if (node.is_null()) return {};
  if (node.kind() == Kind::Mapping) {
    common::Engines::Map map;
    map.reserve(node.size());
    bool all_text = true;
    for (std::size_t i = 0; i < node.size() && all_text; ++i) {
      all_text = is_text(node.key(i)) && is_text(node.value(i));
      if (all_text) map.emplace(node.key(i).text(), node.value(i).text());
    }
    if (all_text) {
      engines = pool.intern(common::Engines{std::move(map)});
      return {};
    }
  } else if (node.kind() == Kind::Sequence) {
    common::Engines::List list;
    list.reserve(node.size());
    bool all_text = true;
    for (std::size_t i = 0; i < node.size() && all_text; ++i) {
      all_text = is_text(node.item(i));
      if (all_text) list.emplace_back(node.item(i).text());
    }
    if (all_text) {
      engines = pool.intern(common::Engines{std::move(list)});
      return {};
    }
  }
  return std::unexpected(yaml::untagged_mismatch(node, "Engines"));
}

// Gives nothing, rather than an error, when the mapping does not fit: a key that is no scalar, a
// version or specifier that is not text, or no version. read_importer_dep then reports the
// mismatch for the whole value. Other keys are passed over.
std::optional<ImporterDep::Object> importer_dep_object(Node node) {
  ImporterDep::Object object;
  bool has_version = false;
  for (std::size_t i = 0; i < node.size(); ++i) {
    Node key = node.key(i), value = node.value(i);
    if (!key.is_scalar()) return std::nullopt;
    if (key.text() == "version") {
      if (!is_text(value)) return std::nullopt;
      object.version = value.text();
      has_version = true;
    } else if (key.text() == "specifier") {
      // A null specifier counts as an absent one; a null version does not and refuses the object.
      if (value.is_null()) continue;
      if (!is_text(value)) return std::nullopt;
      object.specifier = std::string(value.text());
    }
  }
  if (!has_version) return std::nullopt;
  return object;
}

// The form follows from the value's shape, not from the dialect: text gives the short form, a
// mapping with a version the object form.
Result<ImporterDep> read_importer_dep(Node node) {
  if (is_text(node)) return ImporterDep{std::string(node.text())};
  if (node.kind() == Kind::Mapping) {
    if (auto object = importer_dep_object(node)) return ImporterDep{std::move(*object)};
  }
  return std::unexpected(yaml::untagged_mismatch(node, "ImporterDep"));
}

// Borrows the model's records through iterators, so the model must outlive the walk and its
// packages must not grow meanwhile.
class Entries : public common::EntryIterator {
 public:
  explicit Entries(const PnpmLockRaw& raw)
      : at_(raw.packages.begin()), end_(raw.packages.end()), left_(raw.packages.size()) {}

  std::optional<common::PackageEngines> next() override {
    while (at_ != end_) {
      // Stepping on and lowering the count come before the checks, so a skipped record is counted
      // off too. A package without engines drops out first, and so an optional one without engines
      // leaves no debug line.
      const auto& [key, snapshot] = *at_++;
      --left_;
      auto item = pnpm_package_name(key, snapshot);
      if (!item) continue;
      if (snapshot.optional) {
        diag::debug(kTarget, {{"package", item->name}, {"key", key}}, "Optional package left out");
        continue;
      }
      return item;
    }
    return std::nullopt;
  }

  // The lower bound is 0 because the records left may all be skipped; the upper bound is the
  // number not yet visited.
  std::pair<std::size_t, std::optional<std::size_t>> size_hint() const override { return {0, left_}; }

 private:
  PnpmPackages::const_iterator at_, end_;
  std::size_t left_;
};

}  // namespace

// Reads the records into a model that keeps the text their keys view.
class Reader {
 public:
  // The pool works on the model's own deque, since the records' engines pointers must still hold
  // after the Reader is gone.
  Reader(PnpmLock& lock, std::string_view document) : lock_(lock), document_(document), pool_(lock.raw.engines) {}

  // Walks the top-level keys in the order they stand and passes over unknown ones. The dialect
  // must be set beforehand, as it decides whether `snapshots` is read. That section may precede
  // `packages`, so its flags are only collected here and applied after the walk.
  Result<void> read_raw(Node root) {
    return yaml::read_pairs(root, "struct PnpmLockRaw", [&](std::string_view key, Node value) {
      if (key == "packages") {
        if (value.kind() == Kind::Mapping) lock_.raw.packages.reserve(value.size());
        return yaml::read_pairs(value, "a map", [&](std::string_view key, Node entry) {
          // The reference points into a vector and holds until the next package is added;
          // read_snapshot adds none. The reset makes a key text met again start from an empty
          // record.
          PnpmPackageSnapshot& snapshot = lock_.raw.packages.emplace(keep(key)).first.second;
          snapshot = {};
          return read_snapshot(entry, snapshot);
        });
      }
      if (key == "importers") {
        return read_section(value, lock_.raw.importers,
                            [&](Node entry, PnpmImporter& importer) { return read_importer(entry, importer); });
      }
      if (key == "snapshots" && lock_.dialect == PnpmDialect::V9) return read_snapshots(value);
      return Result<void>{};
    });
  }

  // The `optional` of every major 9 snapshot, in the order read.
  std::vector<PnpmSnapshotFlag> snapshots;

 private:
  // A key as the model keeps it: a view into the text where it stands
  // there as read, else into a copy kept beside the text.
  std::string_view keep(std::string_view key) {
    // A view outside the document would point at storage that goes away with the parsed tree, so
    // such a key is copied. The copies live in a deque because appending to it leaves the earlier
    // strings, and the views into them, in place.
    if (key.data() >= document_.data() && key.data() + key.size() <= document_.data() + document_.size()) return key;
    return lock_.kept_.emplace_back(key);
  }

  // Reads the entries of a map section straight into their slots; a later
  // key with the same text replaces the earlier entry.
  template <class Map, class ReadEntry>
  Result<void> read_section(Node node, Map& map, ReadEntry read_entry) {
    // The size is asked only of a mapping; for other kinds read_pairs decides between accepting
    // and refusing.
    if (node.kind() == Kind::Mapping) map.reserve(node.size());
    return yaml::read_pairs(node, "a map", [&](std::string_view key, Node entry) {
      auto& slot = map[keep(key)];
      slot = {};
      return read_entry(entry, slot);
    });
  }

  Result<void> read_deps(Node node, PnpmImporter::Deps& deps) {
    return yaml::read_pairs(node, "a map", [&](std::string_view name, Node value) -> Result<void> {
      auto dep = read_importer_dep(value);
      if (!dep) return std::unexpected(std::move(dep.error()));
      deps.insert_or_assign(keep(name), std::move(*dep));
      return {};
    });
  }

  Result<void> read_importer(Node node, PnpmImporter& importer) {
    return yaml::read_pairs(node, "struct PnpmImporter", [&](std::string_view key, Node value) {
      if (key == "dependencies") return read_deps(value, importer.dependencies);
      if (key == "devDependencies") return read_deps(value, importer.devDependencies);
      if (key == "optionalDependencies") return read_deps(value, importer.optionalDependencies);
      return Result<void>{};
    });
  }

  // Fields absent from the node keep the defaults the caller has just set: no engines, not
  // optional.
  Result<void> read_snapshot(Node node, PnpmPackageSnapshot& snapshot) {
    return yaml::read_pairs(node, "struct PnpmPackageSnapshot", [&](std::string_view key, Node value) {
      if (key == "engines") return read_engines(value, pool_, snapshot.engines);
      if (key == "optional") return read_flag(value, snapshot.optional);
      return Result<void>{};
    });
  }

  Result<void> read_snapshots(Node node) {
    if (node.kind() == Kind::Mapping) snapshots.reserve(node.size());
    return yaml::read_pairs(node, "a map", [&](std::string_view key, Node entry) {
      // The flag starts false, so a snapshot that does not mention `optional` counts against its
      // package being optional. The reference stays good while the entry is read, because nothing
      // is appended in between.
      PnpmSnapshotFlag& flag = snapshots.emplace_back(PnpmSnapshotFlag{keep(key)});
      return yaml::read_pairs(entry, "struct PnpmSnapshot", [&](std::string_view field, Node value) {
        return field == "optional" ? read_flag(value, flag.optional) : Result<void>{};
      });
    });
  }

  PnpmLock& lock_;
  std::string_view document_;
  common::EnginesPool pool_;
};


// Trims everything but digits and dots from both ends, then takes the number before the first dot.
// "ver 9.0-rc" becomes "9.0", then "9", which is V9. Only the ends are trimmed: "5a.1" leaves the
// major "5a" and is refused.
std::optional<PnpmDialect> detail::dialect_of(std::string_view version) {
  auto keep = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  std::size_t first = 0, last = version.size();
  while (first < last && !keep(version[first])) ++first;
  while (last > first && !keep(version[last - 1])) --last;
  std::string_view trimmed = version.substr(first, last - first);
  std::string_view major = trimmed.substr(0, trimmed.find('.'));
  std::uint64_t number = 0;
  auto [end, ec] = std::from_chars(major.data(), major.data() + major.size(), number);
  // Refuses an empty major (".9"), a number too large for 64 bits and one followed by other
  // characters: from_chars stops at the "a" of "5a", short of the end.
  if (major.empty() || ec != std::errc() || end != major.data() + major.size()) return std::nullopt;
  switch (number) {
    case 5:
      return PnpmDialect::V5;
    case 6:
      return PnpmDialect::V6;
    case 9:
      return PnpmDialect::V9;
    default:
      return std::nullopt;
  }
}

std::expected<PnpmLock, PnpmLockError> parse_pnpm_lockfile(common::SharedText text) {
  return detail::read_pnpm_lockfile(std::move(text), true);
}

std::expected<PnpmLock, PnpmLockError> detail::read_pnpm_lockfile(common::SharedText text, bool scan_first) {
  PnpmLock lock;
  // The views below must come from the text the model holds, not from the parameter, which is
  // moved from here.
  lock.text_ = std::move(text);
  const std::string_view whole = lock.text_.view();
  // Succeeds only when the scan reads the document and its version is supported. Otherwise the
  // partly filled records are thrown away, so that the tree reading starts empty and produces the
  // error itself, an unsupported version included.
  auto scan = [&](std::string_view document) {
    SnapshotFlags snapshots(lock.raw.packages);
    if (std::optional<std::string> version = scan_pnpm_document(document, lock.raw, snapshots)) {
      if (std::optional<PnpmDialect> dialect = dialect_of(*version)) {
        lock.dialect = *dialect;
        // Before major 9 the flags on the `packages` entries are final.
        if (lock.dialect == PnpmDialect::V9) snapshots.settle();
        return true;
      }
    }
    lock.raw = {};
    return false;
  };
  // The scan refuses every line that starts with a dash: a text that it
  // reads whole holds no separator line.
  if (scan_first && scan(whole)) return lock;

  // A plain search for the last separator line; it knows nothing of YAML.
  std::string_view document = whole;
  for (const char* at = whole.data(); const void* hit = ::memmem(at, whole.data() + whole.size() - at, "\n---", 4);) {
    at = static_cast<const char*>(hit) + 1;
    document = whole.substr(static_cast<std::size_t>(at - whole.data()) + 3);
  }
  // Equal sizes mean no separator was found, and that text has already been tried.
  if (scan_first && document.size() != whole.size() && scan(document)) return lock;

  // The document is read once. A reader that goes through it in order meets
  // the first repeated key and the version's own failure in the order of the
  // text: the earlier one is the error (a key repeated is refused as it is
  // read, before it counts as the version's second spelling). A well-formed document whose version
  // cannot be read has no version; broken YAML is a YAML error.
  auto doc = yaml::parse_keeping_duplicates(document);
  if (!doc) return std::unexpected(PnpmLockError{PnpmLockError::Yaml{std::move(doc.error())}});
  Probe probe = probe_version(doc->root());
  const std::optional<yaml::Error>& duplicate = doc->duplicate_key();
  auto place = [](const yaml::Error& e) { return std::pair(e.line, e.column); };
  // Positions compare by line, then column. The `<=` matters when the same version spelling is
  // repeated: both errors then sit on the second key, and the repeated key wins.
  if (duplicate && (!probe.error || place(*duplicate) <= place(*probe.error))) {
    return std::unexpected(PnpmLockError{PnpmLockError::Yaml{*duplicate}});
  }
  if (!probe.version) {
    // Getting here with a repeated key means the probe's error stands before it, so probe.error
    // holds a value.
    if (duplicate) return std::unexpected(PnpmLockError{PnpmLockError::Yaml{std::move(*probe.error)}});
    return std::unexpected(PnpmLockError{PnpmLockError::MissingVersion{}});
  }
  std::optional<std::string>& version = probe.version;
  std::optional<PnpmDialect> dialect = detail::dialect_of(*version);
  if (!dialect) {
    return std::unexpected(PnpmLockError{PnpmLockError::UnsupportedVersion{std::move(*version)}});
  }
  // Must precede read_raw, which looks at the dialect to decide on `snapshots`.
  lock.dialect = *dialect;
  Reader reader(lock, document);
  if (auto read = reader.read_raw(doc->root()); !read) {
    return std::unexpected(PnpmLockError{PnpmLockError::Yaml{std::move(read.error())}});
  }
  if (lock.dialect == PnpmDialect::V9) mark_optional_packages(lock.raw, reader.snapshots);
  return lock;
}

std::uint32_t PnpmPackages::hash_of(std::string_view key) {
  // Folds the upper half into the lower, since slots are picked by low bits only. A hash of
  // 0x0000000500000003 becomes 3 ^ 5 = 6.
  const std::uint64_t h = std::hash<std::string_view>{}(key);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Linear probing with wrap-around. The table must not be empty: find checks for that and emplace
// grows first. The loop ends because at least half the slots are free, and as records are not
// removed, the first free slot proves the key absent.
std::size_t PnpmPackages::probe(std::string_view key, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot.index == 0 || (slot.hash == hash && items_[slot.index - 1].first == key)) return i;
  }
}

PnpmPackages::const_iterator PnpmPackages::find(std::string_view key) const {
  if (slots_.empty()) return end();
  const Slot slot = slots_[probe(key, hash_of(key))];
  return slot.index == 0 ? end() : begin() + (slot.index - 1);
}

const PnpmPackageSnapshot& PnpmPackages::at(std::string_view key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("PnpmPackages::at");
  return it->second;
}

std::pair<PnpmPackages::value_type&, bool> PnpmPackages::emplace(std::string_view key, std::uint32_t hash) {
  // Counts the new record before looking for the key, which keeps the table at most half full: 64
  // slots take 32 records, and the 33rd (66 > 64) doubles them. Growing must come before the
  // probe, as it moves the slots.
  if (2 * (items_.size() + 1) > slots_.size()) grow();
  Slot& slot = slots_[probe(key, hash)];
  if (slot.index != 0) return {items_[slot.index - 1], false};
  items_.emplace_back(key, PnpmPackageSnapshot{});
  // The size after the append is the record's position plus one, as 0 marks a free slot.
  slot = {static_cast<std::uint32_t>(items_.size()), hash};
  return {items_.back(), true};
}

void PnpmPackages::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
  const std::size_t mask = slots_.size() - 1;
  // The keys are known to differ, so each slot goes to the first free place by its stored hash,
  // without comparing keys or touching the records.
  for (const Slot slot : old) {
    if (slot.index == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].index != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::optional<bool> SnapshotFlags::note(std::string_view key, bool optional) {
  const std::size_t peers = key.find('(');
  const std::string_view base = key.substr(0, peers);
  // pnpm writes the snapshots in the order of their packages.
  const auto& items = packages_.items_;
  // Tries the record of the snapshot before, then the one after it, and only then the hash table.
  std::size_t index = last_;
  if (index < items.size() && items[index].first != base) ++index;
  if (index >= items.size() || items[index].first != base) {
    auto it = packages_.find(base);
    if (it == packages_.end()) return std::nullopt;
    index = static_cast<std::size_t>(it - packages_.begin());
  }
  last_ = index;
  // The next snapshot's package key, far back in the text: ask for it now.
  if (index + 1 < items.size()) __builtin_prefetch(items[index + 1].first.data());
  if (seen_.size() <= index) seen_.resize(packages_.size());
  std::uint8_t& seen = seen_[index];
  seen |= optional ? 1 : 2;
  if (peers != std::string_view::npos) return std::nullopt;
  const bool again = (seen & 4) != 0;
  seen |= 4;
  return again;
}

void SnapshotFlags::settle() {
  // Optional once one snapshot says so, unless another does not.
  for (std::size_t i = 0; i < seen_.size(); ++i) {
    // With the own-key bit masked off, 0 means no snapshot and leaves the flag alone, 1 means
    // optional ones only, and 2 or 3 mean at least one that is not. The result overrides the flag
    // from the `packages` entry.
    if ((seen_[i] & 3) != 0) packages_.items_[i].second.optional = (seen_[i] & 3) == 1;
  }
}

void mark_optional_packages(PnpmLockRaw& raw, std::span<const PnpmSnapshotFlag> snapshots) {
  SnapshotFlags flags(raw.packages);
  for (const PnpmSnapshotFlag& s : snapshots) flags.note(s.key, s.optional);
  flags.settle();
}

std::unique_ptr<common::EntryIterator> pnpm_lock_entries(const PnpmLock& lock) {
  return std::make_unique<Entries>(lock.raw);
}

std::unique_ptr<common::EntryIterator> PnpmLock::entries() const { return pnpm_lock_entries(*this); }

std::optional<common::PackageEngines> pnpm_package_name(std::string_view key,
                                                        const PnpmPackageSnapshot& snapshot) {
  if (snapshot.engines == nullptr) return std::nullopt;
  std::string_view k = key.starts_with('/') ? key.substr(1) : key;
  // Without this cut the search from the end would stop at the '@' of a peer.
  std::string_view base = k.substr(0, k.find('('));
  std::string_view name = k;
  // An '@' at position 0 opens a scope rather than a version, so "@scope/pkg/1.2.3" goes on to the
  // slash rule.
  if (std::size_t at = base.rfind('@'); at != std::string_view::npos && at > 0) {
    name = k.substr(0, at);
  } else if (std::size_t slash = k.rfind('/'); slash != std::string_view::npos) {
    name = k.substr(0, slash);
  }
  return common::PackageEngines{name, snapshot.engines};
}

std::string PnpmLockError::message() const {
  struct Visitor {
    std::string operator()(const Yaml& e) const { return "invalid YAML: " + e.error.message(); }
    std::string operator()(const MissingVersion&) const { return "missing lockfileVersion field"; }
    std::string operator()(const UnsupportedVersion& e) const {
      return "unsupported pnpm lockfile version: " + e.version;
    }
  };
  return std::visit(Visitor{}, value);
}

// Only Yaml wraps another error; the other two kinds are complete in themselves.
std::optional<std::string> PnpmLockError::cause() const {
  if (const auto* e = std::get_if<Yaml>(&value)) return e->error.message();
  return std::nullopt;
}

std::string PnpmLockError::debug() const {
  struct Visitor {
    std::string operator()(const Yaml& e) const { return "Yaml(" + json::debug_quote(e.error.message()) + ")"; }
    std::string operator()(const MissingVersion&) const { return "MissingVersion"; }
    std::string operator()(const UnsupportedVersion& e) const {
      return "UnsupportedVersion(\"" + e.version + "\")";
    }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace zul::pnpm
