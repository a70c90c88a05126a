/*
 * Copies a parsed JSON value into a tree that owns its strings and so no longer needs the
 * document. to_tree and object_to_tree call each other, going as deep as the input is nested. A
 * repeated key keeps its first position and takes its last value.
 */
#include "zul/json/tree.h"

#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zul::json {

namespace {

tree::Object object_to_tree(Value object) {
  tree::Object out;
  out.reserve(object.size());
  // Most objects are small: a repeated key is found by scanning; large ones
  // index their keys (views into the document, which outlives this call).
  constexpr std::size_t kLinearLimit = 16;
  constexpr std::size_t kNew = std::numeric_limits<std::size_t>::max();
  const bool indexed = object.size() > kLinearLimit;
  std::unordered_map<std::string_view, std::size_t> index;
  if (indexed) index.reserve(object.size());

  for (const Member member : object.members()) {
    const std::string_view name = member.key.as_exact_string();
    std::size_t at = kNew;
    if (indexed) {
      // Stores the slot the member is about to take, which holds because a new name is pushed
      // below before the next lookup. For keys a, b, a the third finds slot 0.
      const auto [it, inserted] = index.try_emplace(name, out.size());
      if (!inserted) at = it->second;
    } else {
      for (std::size_t i = 0; i < out.size() && at == kNew; ++i) {
        if (out[i].key == name) at = i;
      }
    }
    if (at == kNew) {
      out.push_back(tree::Member{std::string(name), to_tree(member.value)});
    } else {
      out[at].value = to_tree(member.value);
    }
  }
  return out;
}

}  // namespace

tree::Value to_tree(Value value) {
  switch (value.kind()) {
    case Kind::Null: return {nullptr};
    case Kind::Bool: return {value.as_bool()};
    case Kind::Unsigned: return {value.as_unsigned()};
    case Kind::Signed: return {value.as_signed()};
    case Kind::Float: return {value.as_float()};
    case Kind::String: return {std::string(value.as_exact_string())};
    case Kind::Array: {
      tree::Array out;
      out.reserve(value.size());
      for (const Value element : value.elements()) out.push_back(to_tree(element));
      return {std::move(out)};
    }
    case Kind::Object: return {object_to_tree(value)};
  }
  return {nullptr};
}

}  // namespace zul::json
