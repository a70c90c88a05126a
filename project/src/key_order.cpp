/*
 * Puts the members of a package.json object into a fixed order and tidies the values of known keys
 * by rule. Text is parsed, turned into a tree, reordered by `sort_package_object` and printed
 * again. A table built once gives each listed key its rank and its rule; the rule changes the
 * value in place before the member is moved to its new position. One rule leads back into
 * `sort_package_object`, so a nested object can go through the same ordering as the root. The
 * helpers take their object or array by value and hand back the rearranged one.
 */
#include "zul/project/key_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zul/json/writer.h"

namespace zul::project {
namespace {

using json::tree::Array;
using json::tree::Member;
using json::tree::Object;
using json::tree::Value;

// Each rule expects either an object or an array; `apply_rule` leaves a value of another shape as
// it was.
enum class Rule : std::uint8_t {
  None,
  SortedKeys,
  DeepSortedKeys,
  SortedUniqueStrings,
  UniqueStringsInOrder,
  ListedKeysFirst,
  RootOrder,
  DevEngines,
};

constexpr std::string_view kBugsFirst[] = {"url", "email"};
constexpr std::string_view kAuthorFirst[] = {"name", "email", "url"};
constexpr std::string_view kTypeUrlFirst[] = {"type", "url"};
constexpr std::string_view kDirectoriesFirst[] = {"lib", "bin", "man", "doc", "example", "test"};
constexpr std::string_view kBinaryFirst[] = {"module_name", "module_path", "remote_path",
                                             "package_name", "host"};
constexpr std::string_view kDevEngineFirst[] = {"name", "version", "onFail"};

struct KeyRule {
  Rule rule = Rule::None;
  std::span<const std::string_view> first;  // for ListedKeysFirst
};

// One rule shared by several top-level keys.
struct RuleGroup {
  KeyRule rule;
  std::initializer_list<std::string_view> keys;
};

// Each key named here must also stand in PACKAGE_KEY_ORDER, because `KeyTable` looks it up with
// `at`, which throws for an unknown name. A key put in two groups would get the rule of the later
// one. Listed keys absent from here keep Rule::None: they are ranked but their values stay as
// read.
const RuleGroup kRuleGroups[] = {
    {{Rule::SortedKeys, {}},
     {"bin", "dependencies", "devDependencies", "peerDependencies", "optionalDependencies",
      "resolutions", "overrides", "napi", "config", "auto-changelog", "remarkConfig", "tshy",
      "jest", "engines"}},
    {{Rule::DeepSortedKeys, {}},
     {"husky", "commitlint", "nodemonConfig", "browserify", "babel", "xo", "prettier",
      "eslintConfig", "standard", "stylelint", "typescript", "typedoc", "tsdown", "ava", "mocha",
      "nyc", "c8", "tsd", "typeCoverage", "oclif", "volta"}},
    {{Rule::SortedUniqueStrings, {}},
     {"categories", "keywords", "libc", "bundledDependencies", "bundleDependencies",
      "activationEvents", "extensionPack", "extensionDependencies", "extensionKind"}},
    {{Rule::UniqueStringsInOrder, {}}, {"files"}},
    {{Rule::ListedKeysFirst, kBugsFirst}, {"bugs"}},
    {{Rule::ListedKeysFirst, kAuthorFirst}, {"author"}},
    {{Rule::ListedKeysFirst, kTypeUrlFirst}, {"repository", "funding", "donate", "sponsor"}},
    {{Rule::ListedKeysFirst, kDirectoriesFirst}, {"directories"}},
    {{Rule::ListedKeysFirst, kBinaryFirst}, {"binary"}},
    {{Rule::RootOrder, {}}, {"publishConfig"}},
    {{Rule::DevEngines, {}}, {"devEngines"}},
};

// `rank` gives a key's position in PACKAGE_KEY_ORDER and `rules` is indexed by that same position,
// so one lookup finds both: "name" has rank 1 and its rule is rules[1].
struct KeyTable {
  std::unordered_map<std::string_view, std::size_t> rank;
  std::array<KeyRule, PACKAGE_KEY_ORDER.size()> rules{};

  KeyTable() {
    rank.reserve(PACKAGE_KEY_ORDER.size());
    for (std::size_t i = 0; i < PACKAGE_KEY_ORDER.size(); ++i) rank.emplace(PACKAGE_KEY_ORDER[i], i);
    for (const RuleGroup& group : kRuleGroups) {
      for (std::string_view key : group.keys) rules[rank.at(key)] = group.rule;
    }
  }
};

// Built on the first call and shared by later ones, nested calls for `publishConfig` included.
const KeyTable& key_table() {
  static const KeyTable table;
  return table;
}

// The members ordered by `less`; already ordered objects (dependency maps
// usually are) cost one pass, others are sorted by index rather than by
// moving whole members around.
template <class Less>
Object reordered(Object object, Less less) {
  if (std::is_sorted(object.begin(), object.end(), less)) return object;
  std::vector<std::size_t> order(object.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only the indexes move here, so `less` still reads intact members; they are moved out after the
  // order is settled. Keys c, a, b give the order 1, 2, 0.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(object[a], object[b]); });
  Object out;
  out.reserve(object.size());
  for (std::size_t i : order) out.push_back(std::move(object[i]));
  return out;
}

Object sorted_by_key(Object object) {
  // Compares bytes, not letters of a language: "Z" comes before "a".
  return reordered(std::move(object), [](const Member& a, const Member& b) { return a.key < b.key; });
}

// Descends through objects held directly as member values. Arrays are not entered, so objects
// inside them keep their key order.
Object deep_sorted_by_key(Object object) {
  object = sorted_by_key(std::move(object));
  for (Member& member : object) {
    if (auto* inner = std::get_if<Object>(&member.value.data)) {
      *inner = deep_sorted_by_key(std::move(*inner));
    }
  }
  return object;
}

Object listed_keys_first(Object object, std::span<const std::string_view> first) {
  // Listed names rank by their place in the list, all others after them by key.
  auto listed_rank = [&](const Member& m) -> std::size_t {
    // A key that is not found gives the list's length, one past the last listed rank. With
    // `kBugsFirst`, "url" is 0, "email" is 1 and anything else is 2, so email, x, url becomes url,
    // email, x.
    const auto it = std::find(first.begin(), first.end(), m.key);
    return static_cast<std::size_t>(it - first.begin());
  };
  return reordered(std::move(object), [&](const Member& a, const Member& b) {
    const std::size_t ra = listed_rank(a);
    const std::size_t rb = listed_rank(b);
    if (ra != rb) return ra < rb;
    return a.key < b.key;
  });
}

// Strings only, in their order or sorted, each once.
Array unique_strings(Array array, bool sort) {
  Array strings;
  strings.reserve(array.size());
  for (Value& element : array) {
    // Elements of other types are dropped: "b", 1, "a", "b" ends as "a", "b" when sorted and as
    // "b", "a" when the order is kept.
    if (std::holds_alternative<std::string>(element.data)) strings.push_back(std::move(element));
  }
  const auto text = [](const Value& v) -> const std::string& { return std::get<std::string>(v.data); };
  if (sort) {
    std::sort(strings.begin(), strings.end(), [&](const Value& a, const Value& b) { return text(a) < text(b); });
    // `std::unique` removes neighbouring repeats only, so it relies on the sort just before.
    strings.erase(std::unique(strings.begin(), strings.end(),
                              [&](const Value& a, const Value& b) { return text(a) == text(b); }),
                  strings.end());
    return strings;
  }
  // Views into kept strings only: a kept slot is never moved again.
  std::unordered_set<std::string_view> seen;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (seen.contains(text(strings[i]))) continue;
    // Skipped when the element is already in its slot, which avoids moving a value onto itself.
    if (kept != i) strings[kept] = std::move(strings[i]);
    // The view is taken after the move, from the final slot; a short string may keep its
    // characters inside the object, so a view of the old slot could go stale. For a, a, b the last
    // element moves to slot 1 and is recorded from there.
    seen.insert(text(strings[kept]));
    ++kept;
  }
  // Cuts off the tail, which holds repeats and moved-from values.
  strings.resize(kept);
  return strings;
}

// A member's value may be a single entry or an array of entries; both get name, version and onFail
// first. Values of other shapes stay as they are, and the members themselves end up sorted by key.
Object dev_engines(Object object) {
  for (Member& member : object) {
    if (auto* inner = std::get_if<Object>(&member.value.data)) {
      *inner = listed_keys_first(std::move(*inner), kDevEngineFirst);
    } else if (auto* list = std::get_if<Array>(&member.value.data)) {
      for (Value& element : *list) {
        if (auto* entry = std::get_if<Object>(&element.data)) {
          *entry = listed_keys_first(std::move(*entry), kDevEngineFirst);
        }
      }
    }
  }
  return sorted_by_key(std::move(object));
}

// At most one of the two pointers is set, and a rule whose pointer is null does nothing: `bin`
// given as a string passes through unchanged.
void apply_rule(const KeyRule& rule, Value& value) {
  auto* object = std::get_if<Object>(&value.data);
  auto* array = std::get_if<Array>(&value.data);
  switch (rule.rule) {
    case Rule::None: break;
    case Rule::SortedKeys: if (object) *object = sorted_by_key(std::move(*object)); break;
    case Rule::DeepSortedKeys: if (object) *object = deep_sorted_by_key(std::move(*object)); break;
    case Rule::SortedUniqueStrings: if (array) *array = unique_strings(std::move(*array), true); break;
    case Rule::UniqueStringsInOrder: if (array) *array = unique_strings(std::move(*array), false); break;
    case Rule::ListedKeysFirst: if (object) *object = listed_keys_first(std::move(*object), rule.first); break;
    // Recursion: the nested object gets the full root treatment, value rules included, down to a
    // `publishConfig` inside it.
    case Rule::RootOrder: if (object) *object = sort_package_object(std::move(*object)); break;
    case Rule::DevEngines: if (object) *object = dev_engines(std::move(*object)); break;
  }
}

}  // namespace

Object sort_package_object(Object object) {
  const KeyTable& table = key_table();
  // These lists point into `object`, which must not grow or shrink until the members have been
  // moved out below.
  std::vector<std::pair<std::size_t, Member*>> listed;
  std::vector<Member*> plain;
  std::vector<Member*> underscored;
  for (Member& member : object) {
    // An exact match is needed, so "Name" counts as unlisted.
    if (const auto it = table.rank.find(member.key); it != table.rank.end()) {
      apply_rule(table.rules[it->second], member.value);
      listed.emplace_back(it->second, &member);
    } else {
      (member.key.starts_with('_') ? underscored : plain).push_back(&member);
    }
  }
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto by_key = [](const Member* a, const Member* b) { return a->key < b->key; };
  std::sort(plain.begin(), plain.end(), by_key);
  std::sort(underscored.begin(), underscored.end(), by_key);

  Object out;
  out.reserve(object.size());
  // The three groups are joined in turn: _id, zeta, version, alpha, name comes out as name,
  // version, alpha, zeta, _id.
  for (auto& [rank, member] : listed) out.push_back(std::move(*member));
  for (Member* member : plain) out.push_back(std::move(*member));
  for (Member* member : underscored) out.push_back(std::move(*member));
  return out;
}

std::expected<std::string, json::Error> sort_package_keys(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const bool marked = text.starts_with(kByteOrderMark);
  // The mark is taken off before parsing and put back in front of the sorted text.
  if (marked) text.remove_prefix(kByteOrderMark.size());
  const std::string body(text);
  auto document = json::parse(body);
  if (!document) return std::unexpected(std::move(document.error()));
  std::string sorted = render_sorted_package(json::to_tree(*document->root()));
  if (marked) sorted.insert(0, kByteOrderMark);
  return sorted;
}

std::string render_sorted_package(Value document) {
  // Any other kind of root skips the sorting and goes straight to the printer.
  if (auto* object = std::get_if<Object>(&document.data)) *object = sort_package_object(std::move(*object));
  return json::render_pretty(document, "  ", json::ExponentSign::Plus);
}

}  // namespace zul::project
