/*
 * Builds strings from the inside out: engines and dependency maps become fragments, which the last
 * overload joins into one line per package or importer. Keyed data passes through a std::map
 * first, so insertion order never shows in the result.
 */
#pragma once
// The records of a pnpm lockfile model as one text, sorted by key, for
// comparing two models (the scan's and the YAML reader's) in tests and
// fuzzing.

#include <map>
#include <string>
#include <variant>

#include "zul/pnpm/lock.h"

namespace zul::pnpm::detail {

// A null pointer gives "-", which stays distinct from an empty map "{}" and an empty list "[]".
inline std::string raw_text(const common::Engines* e) {
  if (e == nullptr) return "-";
  std::string out;
  if (e->is_map()) {
    std::map<std::string, std::string> sorted(e->map().begin(), e->map().end());
    for (const auto& [k, v] : sorted) out += k + ":" + v + ",";
    return "{" + out + "}";
  }
  // Lists keep their order, so the same items reordered give a different text.
  for (const auto& s : e->list()) out += s + ",";
  return "[" + out + "]";
}

// A plain "a" at 1.0 and an object "b" at 2.0 without a specifier give "a=1.0 b={-|2.0} ".
inline std::string raw_text(const PnpmImporter::Deps& deps) {
  std::map<std::string, std::string> sorted;
  for (const auto& [name, dep] : deps) {
    if (const auto* s = std::get_if<std::string>(&dep.value)) {
      sorted[std::string(name)] = *s;
    } else {
      const auto& o = std::get<ImporterDep::Object>(dep.value);
      sorted[std::string(name)] = "{" + o.specifier.value_or("-") + "|" + o.version + "}";
    }
  }
  std::string out;
  for (const auto& [k, v] : sorted) out += k + "=" + v + " ";
  return out;
}

// Every record, sorted by key.
inline std::string raw_text(PnpmDialect dialect, const PnpmLockRaw& raw) {
  // The prefixes keep a package and an importer with the same key apart, and put importers first.
  std::map<std::string, std::string> lines;
  for (const auto& [key, snapshot] : raw.packages)
    lines["p " + std::string(key)] = raw_text(snapshot.engines) + (snapshot.optional ? " optional" : "");
  for (const auto& [key, importer] : raw.importers) {
    lines["i " + std::string(key)] = raw_text(importer.dependencies) + "/ " + raw_text(importer.devDependencies) + "/ " +
                                     raw_text(importer.optionalDependencies);
  }
  std::string out = "dialect " + std::to_string(static_cast<int>(dialect)) + "\n";
  for (const auto& [k, v] : lines) out += k + " " + v + "\n";
  return out;
}

}  // namespace zul::pnpm::detail
