#pragma once
// An owned, editable JSON value whose objects keep their members in order:
// the form in which documents are edited and written back.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zul/json/document.h"

namespace zul::json::tree {

struct Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

struct Value {
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>
      data;
};

struct Member {
  std::string key;
  Value value;
};

}  // namespace zul::json::tree

namespace zul::json {

// An owned copy of `value`. A key repeated in one object is kept once, at
// its first position, with its last value.
tree::Value to_tree(Value value);

}  // namespace zul::json
