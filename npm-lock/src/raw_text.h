#pragma once
// The records of an npm lockfile model as one text, for comparing two models
// (the scan's and the strict reader's) in tests and fuzzing.

#include <string>
#include <variant>

#include "zul/npm_lock/npm_lock.h"

namespace zul::npm_lock::detail {

inline std::string raw_text(const std::optional<std::string_view>& t) {
  return t ? "\"" + std::string(*t) + "\"" : "-";
}

inline std::string raw_text(const NpmLockEntries& map) {
  std::string out;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const NpmLockEntry& e = it->second;
    out += "[" + std::string(it->first) + "|" + std::string(map.package_name(it)) + "] v=" + raw_text(e.version()) +
           " r=" + raw_text(e.resolved()) + " l=" + (e.link() ? (*e.link() ? "t" : "f") : "-") +
           (e.optional() ? " optional" : "") + " e=";
    if (!e.engines()) {
      out += "-";
    } else if (e.engines()->is_map()) {
      for (const auto& [k, v] : e.engines()->map()) out += k + ":" + v + ",";
    } else {
      out += "[";
      for (const auto& s : e.engines()->list()) out += s + ",";
      out += "]";
    }
    out += '\n';
    if (map.find(it->first) != it) out += "not found by key\n";
  }
  return out;
}

// Every record, in order, with each map's kind, its key's package name and
// whether the key finds it.
inline std::string raw_text(const NpmLock::Raw& raw) {
  struct Show {
    std::string operator()(const NpmLockV1Raw& r) const { return "V1\ndependencies\n" + raw_text(r.dependencies); }
    std::string operator()(const NpmLockV2Raw& r) const {
      return "V2\ndependencies\n" + raw_text(r.dependencies) +
             (r.packages ? "packages\n" + raw_text(*r.packages) : "none\n");
    }
    std::string operator()(const NpmLockV3Raw& r) const { return "V3\npackages\n" + raw_text(r.packages); }
  };
  return std::visit(Show{}, raw);
}

}  // namespace zul::npm_lock::detail
