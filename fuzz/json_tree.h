/*
 * Decides whether two owned JSON trees are identical, recursing through arrays and objects in
 * step. The held alternative is compared first, so an unsigned 1 and a float 1.0 differ, and every
 * later std::get on b relies on that check.
 */
#pragma once
// Comparing owned JSON values exactly: floats by their bits, objects member
// by member in order.

#include <bit>
#include <cstdint>
#include <string>
#include <variant>

#include "zul/json/tree.h"

namespace zul::fuzz {

inline bool same(const json::tree::Value& a, const json::tree::Value& b) {
  if (a.data.index() != b.data.index()) return false;
  // Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, both of which == would get
  // wrong here.
  if (auto* x = std::get_if<double>(&a.data))
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b.data));
  if (auto* x = std::get_if<json::tree::Array>(&a.data)) {
    const auto& y = std::get<json::tree::Array>(b.data);
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!same((*x)[i], y[i])) return false;
    return true;
  }
  if (auto* x = std::get_if<json::tree::Object>(&a.data)) {
    const auto& y = std::get<json::tree::Object>(b.data);
    // Members are paired by position, so the same members in another order count as different.
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if ((*x)[i].key != y[i].key || !same((*x)[i].value, y[i].value)) return false;
    return true;
  }
  if (auto* x = std::get_if<std::string>(&a.data)) return *x == std::get<std::string>(b.data);
  if (auto* x = std::get_if<bool>(&a.data)) return *x == std::get<bool>(b.data);
  if (auto* x = std::get_if<std::uint64_t>(&a.data)) return *x == std::get<std::uint64_t>(b.data);
  if (auto* x = std::get_if<std::int64_t>(&a.data)) return *x == std::get<std::int64_t>(b.data);
  return true;  // null
}

}  // namespace zul::fuzz
