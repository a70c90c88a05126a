#include "zul/npm_lock/npm_lock.h"

#include <array>
#include <bit>
#include <functional>
#include <stdexcept>

#include "zul/common/lock_path.h"
#include "zul/common/read_engines.h"
#include "zul/json/read.h"

namespace zul::npm_lock {

namespace {

constexpr std::array<json::Field, 4> kEntryFields{{{"version"}, {"engines"}, {"resolved"}, {"link"}}};
constexpr json::Record kEntry{"NpmLockEntry", kEntryFields};

class EntryIterator final : public common::EntryIterator {
 public:
  explicit EntryIterator(const NpmLockEntries& map) : it_(map.begin()), end_(map.end()), remaining_(map.size()) {}

  std::optional<common::PackageEngines> next() override {
    while (it_ != end_) {
      const auto& [key, entry] = *it_++;
      --remaining_;
      if (entry.engines) return common::PackageEngines{common::package_name_from_lock_path(key), &*entry.engines};
    }
    return std::nullopt;
  }

  std::pair<std::size_t, std::optional<std::size_t>> size_hint() const override { return {0, remaining_}; }

 private:
  NpmLockEntries::const_iterator it_, end_;
  std::size_t remaining_;
};

// The member of an object that a repeated key leaves in place: the last one.
std::optional<json::Value> last_member(json::Value object, std::string_view key) {
  std::optional<json::Value> found;
  for (json::Member m : object.members())
    if (m.name() == key) found = m.value;
  return found;
}

}  // namespace

void NpmLockEntries::reserve(std::size_t n) {
  items_.reserve(n);
  if (slots_.size() < 2 * n) rehash(std::bit_ceil(2 * n));
}

std::size_t NpmLockEntries::slot_of(std::string_view key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = std::hash<std::string_view>{}(key) & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = slots_[i];
    if (at == 0 || items_[at - 1].first == key) return i;
  }
}

void NpmLockEntries::rehash(std::size_t slots) {
  slots_.assign(slots, 0);
  for (std::size_t i = 0; i < items_.size(); ++i) slots_[slot_of(items_[i].first)] = static_cast<std::uint32_t>(i + 1);
}

NpmLockEntry& NpmLockEntries::operator[](std::string_view key) {
  if (slots_.size() < 2 * (items_.size() + 1)) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
  std::uint32_t& at = slots_[slot_of(key)];
  if (at == 0) {
    items_.emplace_back(key, NpmLockEntry{});
    at = static_cast<std::uint32_t>(items_.size());
  }
  return items_[at - 1].second;
}

NpmLockEntries::const_iterator NpmLockEntries::find(std::string_view key) const {
  if (slots_.empty()) return end();
  const std::uint32_t at = slots_[slot_of(key)];
  return at == 0 ? end() : begin() + (at - 1);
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
  explicit Converter(NpmLock& lock) : lock_(lock), text_(*lock.text_) {}

  std::string_view keep(std::string_view s) {
    if (s.data() >= text_.data() && s.data() <= text_.data() + text_.size()) return s;
    return lock_.unescaped_.emplace_back(s);
  }

  json::Result<std::optional<std::string_view>> optional_text(json::Value v) {
    if (v.is_null()) return std::nullopt;
    auto s = json::read_string(v);
    if (!s) return std::unexpected(std::move(s.error()));
    return keep(*s);
  }

  // Fills the record in place: a repeated key's later record replaces it.
  json::Result<void> entry(json::Value v, NpmLockEntry& out) {
    out = NpmLockEntry{};
    return json::read_record(v, kEntry, [&](std::size_t field, json::Value value) -> json::Result<void> {
      switch (field) {
        case 0:
        case 2: {
          auto s = optional_text(value);
          if (!s) return std::unexpected(std::move(s.error()));
          (field == 0 ? out.version : out.resolved) = *s;
          return {};
        }
        case 1: {
          auto e = common::read_engines(value);
          if (!e) return std::unexpected(std::move(e.error()));
          out.engines = std::move(*e);
          return {};
        }
        default: {
          auto b = json::read_optional(value, json::read_bool);
          if (!b) return std::unexpected(std::move(b.error()));
          out.link = *b;
          return {};
        }
      }
    });
  }

  // A map field into `out`: empty when the key is absent.
  json::Result<void> map_field(json::Value root, std::string_view key, NpmLockEntries& out) {
    std::optional<json::Value> v = last_member(root, key);
    if (!v) return {};
    if (v->is_object()) out.reserve(v->size());
    return json::read_map(*v, [&](json::Member m) { return entry(m.value, out[keep(m.name())]); });
  }

 private:
  NpmLock& lock_;
  std::string_view text_;
};

std::unique_ptr<common::EntryIterator> NpmLock::entries() const { return npm_lock_entries(*this); }

std::unique_ptr<common::EntryIterator> npm_lock_entries(const NpmLock& lock) {
  struct Choose {
    const NpmLockEntries& operator()(const NpmLockV1Raw& r) const { return r.dependencies; }
    const NpmLockEntries& operator()(const NpmLockV2Raw& r) const { return r.packages ? *r.packages : r.dependencies; }
    const NpmLockEntries& operator()(const NpmLockV3Raw& r) const { return r.packages; }
  };
  return std::make_unique<EntryIterator>(std::visit(Choose{}, lock.raw()));
}

std::expected<NpmLock, NpmLockError> parse_npm_lockfile(std::string text) {
  auto fail = [](auto variant) { return std::unexpected(NpmLockError{std::move(variant)}); };
  NpmLock lock;
  lock.text_ = std::make_shared<const std::string>(std::move(text));
  auto doc = json::parse(*lock.text_);
  if (!doc) return fail(NpmLockError::Json{std::move(doc.error())});
  json::Value root = *doc->root();

  std::optional<json::Value> version = root.is_object() ? last_member(root, "lockfileVersion") : std::nullopt;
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
    if (r && packages && !packages->is_null()) r = convert.map_field(root, "packages", raw.packages.emplace());
  } else {
    auto& raw = lock.raw_.emplace<NpmLockV3Raw>(NpmLockV3Raw{3, NpmLockEntries{}});
    r = convert.map_field(root, "packages", raw.packages);
  }
  if (!r) return fail(NpmLockError::Json{std::move(r.error())});
  return lock;
}

std::string NpmLockError::message() const {
  if (auto* e = std::get_if<Json>(&value)) return "invalid JSON: " + e->source.message();
  if (std::holds_alternative<MissingVersion>(value)) return "missing lockfileVersion field";
  return "unsupported npm lockfile version: " + std::to_string(std::get<UnsupportedVersion>(value).version);
}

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
