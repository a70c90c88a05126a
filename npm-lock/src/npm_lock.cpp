/*
 * Builds the lockfile model from text and walks it for the engines that bind an install.
 * parse_npm_lockfile tries the scanner first and falls back to the strict reader, which parses a
 * JSON document, picks the raw record by version and lets Converter fill the maps. A map is built
 * in a fixed order: reserve, append for each member, then one index call, after which find works.
 * The model owns what its records point to: the kept text, the decoded texts and the interned
 * engines.
 */
#include "zul/npm_lock/npm_lock.h"

#include <array>
#include <functional>
#include <stdexcept>

#include "zul/common/lock_path.h"
#include "zul/common/read_engines.h"
#include "zul/diag/diag.h"
#include "zul/json/read.h"
#include "scan.h"

namespace zul::npm_lock {

// On a 64-bit target three pointers take 24 bytes, four 32-bit numbers 16 and the flags 3; that is
// 43, padded to 48. One more pointer would break the limit.
static_assert(sizeof(NpmLockEntry) <= 48, "the records are many");

namespace {

// The order matters: Converter::entry switches on a field's position here, so version is 0,
// engines 1, resolved 2, link 3 and optional 4.
constexpr std::array<json::Field, 5> kEntryFields{
    {{"version"}, {"engines"}, {"resolved"}, {"link"}, {"optional"}}};
constexpr std::string_view kTarget = "mevo_zul::lockfile";
constexpr json::Record kEntry{"NpmLockEntry", kEntryFields};

// Borrows the map and the project key from the lock, which must stay alive and in place while the
// iterator is in use.
class EntryIterator final : public common::EntryIterator {
 public:
  EntryIterator(const NpmLockEntries& map, std::string_view project_key)
      : map_(map), it_(map.begin()), end_(map.end()), remaining_(map.size()), project_key_(project_key) {}

  std::optional<common::PackageEngines> next() override {
    while (it_ != end_) {
      const auto at = it_++;
      --remaining_;
      // With the default project key "", this skips the root record of `packages`. Records without
      // engines go here as well, so the message below appears just for optional ones that declare
      // some.
      if (!at->second.engines() || at->first == project_key_) continue;
      const std::string_view name = map_.package_name(at);
      if (at->second.optional()) {
        diag::debug(kTarget, {{"package", name}, {"key", at->first}}, "Optional package left out");
        continue;
      }
      return common::PackageEngines{name, at->second.engines()};
    }
    return std::nullopt;
  }

  // Any record still ahead may be skipped, so the lower bound is 0 and the count of unvisited
  // records is only an upper bound.
  std::pair<std::size_t, std::optional<std::size_t>> size_hint() const override { return {0, remaining_}; }

 private:
  const NpmLockEntries& map_;
  NpmLockEntries::const_iterator it_, end_;
  std::size_t remaining_;
  std::string_view project_key_;
};

// The member of an object that a repeated key leaves in place: the last one.
std::optional<json::Value> last_member(json::Value object, std::string_view key) {
  std::optional<json::Value> found;
  for (json::Member m : object.members())
    if (m.name() == key) found = m.value;
  return found;
}

}  // namespace

namespace {
std::uint64_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }
}  // namespace

// Linear probing that wraps at the end of the table. It stops because index makes more slots than
// records, so a free one exists; the table must not be empty.
template <class Same>
std::size_t NpmLockEntries::probe(std::uint64_t hash, Same same) const {
  for (std::size_t i = home(hash);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0 || same(slot - 1)) return i;
  }
}

void NpmLockEntries::reserve(std::size_t n) {
  items_.reserve(n);
  hashes_.reserve(n);
  // Room that is never written is never made resident; growing would copy.
  names_.reserve(16 * n);
}

// Keeps hashes_ in step with items_, position by position. The returned reference holds only until
// the next append, which may move the records.
NpmLockEntry& NpmLockEntries::append(std::string_view key) {
  hashes_.push_back(hash_of(key));
  NpmLockEntry& entry = items_.emplace_back(key, NpmLockEntry{}).second;
  const std::string_view name = common::package_name_from_lock_path(key);
  // An offset, not a pointer, since names_ may move as it grows.
  entry.name_at_ = static_cast<std::uint32_t>(names_.size());
  entry.name_size_ = static_cast<std::uint32_t>(name.size());
  names_.append(name);
  return entry;
}

// Fills the slots and folds repeated keys. For keys a, b, a there are 3 + 1 + 1 = 5 slots; the
// third record finds the first one's slot, its value moves to place 0 and place 2 is noted as
// repeated. The cleanup then leaves a, b, with the last value of a.
void NpmLockEntries::index() {
  const std::size_t n = items_.size();
  slots_.assign(n + n / 2 + 1, 0);
  // The slots are read at random; ask for them some records ahead.
  constexpr std::size_t kAhead = 16;
  std::vector<std::size_t> repeated;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&slots_[home(hashes_[i + kAhead])]);
    const std::uint64_t hash = hashes_[i];
    const std::string_view key = items_[i].first;
    std::uint32_t& slot =
        slots_[probe(hash, [&](std::size_t j) { return hashes_[j] == hash && items_[j].first == key; })];
    if (slot == 0) {
      slot = static_cast<std::uint32_t>(i + 1);
    } else {
      items_[slot - 1].second = std::move(items_[i].second);
      repeated.push_back(i);
    }
  }
  if (repeated.empty()) {
    // From here on find compares keys directly, so the hashes have no further use.
    hashes_ = {};
    return;
  }
  // Rare: drop the later places of repeated keys and index again.
  std::size_t kept = 0;
  // The repeated places were noted in ascending order, so one cursor `r` is enough to skip them
  // while the rest close up without changing order.
  for (std::size_t i = 0, r = 0; i < n; ++i) {
    if (r < repeated.size() && repeated[r] == i) {
      ++r;
      continue;
    }
    if (kept != i) {
      items_[kept] = std::move(items_[i]);
      hashes_[kept] = hashes_[i];
    }
    ++kept;
  }
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
  hashes_.resize(kept);
  // The slots still hold the old places and must be rebuilt. No key repeats now, so this second
  // pass ends at the early return.
  index();
}

NpmLockEntries::const_iterator NpmLockEntries::find(std::string_view key) const {
  // A map whose key was absent from the document is never indexed and has no slots to probe.
  if (slots_.empty()) return end();
  const std::uint32_t slot = slots_[probe(hash_of(key), [&](std::size_t j) { return items_[j].first == key; })];
  return slot == 0 ? end() : begin() + (slot - 1);
}

const NpmLockEntry& NpmLockEntries::at(std::string_view key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("NpmLockEntries::at");
  return it->second;
}

// Turns the parsed document into the raw record of its version; texts are
// borrowed from the kept text, or decoded once into the model.
class Converter {
 public:
  explicit Converter(NpmLock& lock) : lock_(lock), text_(lock.text_.view()), pool_(lock.engines_) {}

  std::string_view keep(std::string_view s) {
    // A view inside the kept text can be borrowed as it is. Other texts are copied into a deque,
    // whose elements stay put as more are added, so earlier views remain valid.
    if (s.data() >= text_.data() && s.data() <= text_.data() + text_.size()) return s;
    return lock_.unescaped_.emplace_back(s);
  }

  json::Result<std::optional<std::string_view>> optional_text(json::Value v) {
    if (v.is_null()) return std::nullopt;
    auto s = json::read_string(v);
    if (!s) return std::unexpected(std::move(s.error()));
    return keep(*s);
  }

  json::Result<void> entry(json::Value v, NpmLockEntry& out) {
    return json::read_record(v, kEntry, [&](std::size_t field, json::Value value) -> json::Result<void> {
      switch (field) {
        case 0:
        case 2: {
          auto s = optional_text(value);
          if (!s) return std::unexpected(std::move(s.error()));
          if (field == 0) NpmLockEntry::set(out.version_, out.version_size_, *s);
          else NpmLockEntry::set(out.resolved_, out.resolved_size_, *s);
          return {};
        }
        case 1: {
          auto e = common::read_engines(value);
          if (!e) return std::unexpected(std::move(e.error()));
          // Equal engines share one object in the lock; a record without a value keeps its null
          // pointer.
          if (*e) out.engines_ = pool_.intern(std::move(**e));
          return {};
        }
        // Fields 3 and 4. A null `link` stays none, whereas a null `optional` counts as false.
        default: {
          auto b = json::read_optional(value, json::read_bool);
          if (!b) return std::unexpected(std::move(b.error()));
          if (field == 3) out.link_ = *b;
          else out.optional_ = b->value_or(false);
          return {};
        }
      }
    });
  }

  // A map field into `out`: empty when the key is absent.
  json::Result<void> map_field(json::Value root, std::string_view key, NpmLockEntries& out) {
    std::optional<json::Value> v = last_member(root, key);
    if (!v) return {};
    // A value of another kind has no members to make room for; read_map below deals with it.
    if (v->is_object()) out.reserve(v->size());
    // Each record is filled before the next append, so the reference passed to entry stays valid.
    json::Result<void> r = json::read_map(*v, [&](json::Member m) { return entry(m.value, out.append(keep(m.name()))); });
    out.index();
    return r;
  }

 private:
  NpmLock& lock_;
  std::string_view text_;
  common::EnginesPool pool_;
};

std::unique_ptr<common::EntryIterator> NpmLock::entries() const { return npm_lock_entries(*this); }

std::unique_ptr<common::EntryIterator> npm_lock_entries(const NpmLock& lock) {
  struct Choose {
    const NpmLockEntries& operator()(const NpmLockV1Raw& r) const { return r.dependencies; }
    // A `packages` map that is present but empty still wins over `dependencies`.
    const NpmLockEntries& operator()(const NpmLockV2Raw& r) const { return r.packages ? *r.packages : r.dependencies; }
    const NpmLockEntries& operator()(const NpmLockV3Raw& r) const { return r.packages; }
  };
  return std::make_unique<EntryIterator>(std::visit(Choose{}, lock.raw()), lock.project_key());
}

// The strict reader: a JSON document, then the records; its errors are the
// ones reported.
std::expected<NpmLock, NpmLockError> read_strictly(NpmLock lock) {
  auto fail = [](auto variant) { return std::unexpected(NpmLockError{std::move(variant)}); };
  auto doc = json::parse(lock.text_.view());
  if (!doc) return fail(NpmLockError::Json{std::move(doc.error())});
  json::Value root = *doc->root();

  std::optional<json::Value> version = root.is_object() ? last_member(root, "lockfileVersion") : std::nullopt;
  // A version of another kind, such as the string "2", is reported as missing; the numbers 0 and 4
  // are unsupported instead.
  if (!version || version->kind() != json::Kind::Unsigned) return fail(NpmLockError::MissingVersion{});
  const std::uint64_t n = version->as_unsigned();
  if (n < 1 || n > 3) return fail(NpmLockError::UnsupportedVersion{n});

  Converter convert(lock);
  json::Result<void> r;
  if (n == 1) {
    auto& raw = lock.raw_.emplace<NpmLockV1Raw>(NpmLockV1Raw{1, NpmLockEntries{}});
    r = convert.map_field(root, "dependencies", raw.dependencies);
  } else if (n == 2) {
    auto& raw = lock.raw_.emplace<NpmLockV2Raw>(NpmLockV2Raw{2, NpmLockEntries{}, std::nullopt});
    r = convert.map_field(root, "dependencies", raw.dependencies);
    std::optional<json::Value> packages = last_member(root, "packages");
    // A null must not reach emplace: it would leave an empty map, which npm_lock_entries prefers
    // to `dependencies`. Testing `r` first keeps an earlier error from being overwritten.
    if (r && packages && !packages->is_null()) r = convert.map_field(root, "packages", raw.packages.emplace());
  } else {
    auto& raw = lock.raw_.emplace<NpmLockV3Raw>(NpmLockV3Raw{3, NpmLockEntries{}});
    r = convert.map_field(root, "packages", raw.packages);
  }
  if (!r) return fail(NpmLockError::Json{std::move(r.error())});
  return lock;
}

// Goes straight to the strict reader, without trying the scanner.
std::expected<NpmLock, NpmLockError> detail::read_npm_lockfile_strictly(common::SharedText text) {
  NpmLock lock;
  lock.text_ = std::move(text);
  return read_strictly(std::move(lock));
}

std::expected<NpmLock, NpmLockError> parse_npm_lockfile(common::SharedText text) {
  NpmLock lock;
  lock.text_ = std::move(text);
  // An empty result is not an error yet: the strict reader then goes over the whole text and
  // decides whether to accept it.
  if (auto raw = detail::scan_npm_lockfile(lock.text_, lock.engines_)) {
    lock.raw_ = std::move(*raw);
    return lock;
  }
  // The scanner was handed this pool and may have filled part of it; the strict reader starts from
  // an empty one.
  lock.engines_.clear();
  return read_strictly(std::move(lock));
}

std::string NpmLockError::message() const {
  if (auto* e = std::get_if<Json>(&value)) return "invalid JSON: " + e->source.message();
  if (std::holds_alternative<MissingVersion>(value)) return "missing lockfileVersion field";
  return "unsupported npm lockfile version: " + std::to_string(std::get<UnsupportedVersion>(value).version);
}

// Only the JSON case has an underlying error; its text also ends message().
std::optional<std::string> NpmLockError::cause() const {
  if (auto* e = std::get_if<Json>(&value)) return e->source.message();
  return std::nullopt;
}

std::string NpmLockError::debug() const {
  if (auto* e = std::get_if<Json>(&value)) return "Json(" + e->source.debug() + ")";
  if (std::holds_alternative<MissingVersion>(value)) return "MissingVersion";
  return "UnsupportedVersion(" + std::to_string(std::get<UnsupportedVersion>(value).version) + ")";
}

}  // namespace zul::npm_lock
