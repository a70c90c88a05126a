#pragma once
// The most restrictive range per engine over the project's own `engines` and
// every installed package's `engines`, and the changes against what the
// project declares.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zul/common/engines.h"
#include "zul/semver/range.h"

namespace zul::engine {

enum class Engine { Node = 0, Npm = 1, Yarn = 2 };

// "node", "npm", "yarn".
std::string_view engine_name(Engine engine);

// Borrowed by the computation for the time of the call.
struct ComputeInput {
  // In the order the producer yielded them; an empty name is the root package.
  std::vector<common::PackageEngines> package_engines;
  // The engines to compute, in order (one given twice counts once, where it
  // comes first); empty means Node, Npm, Yarn.
  std::vector<Engine> engines;
  // The `engines` object of the project's package.json, when it has one.
  const common::Engines::Map* root_engines = nullptr;
  semver::Precision precision = semver::Precision::Patch;
};

struct Change {
  Engine engine;
  std::string from;  // as declared in package.json, or "*"
  std::string to;
  friend bool operator==(const Change&, const Change&) = default;
};

// A package whose range shares no version with the range built from the
// packages handled before it; the range so far stays as it was.
struct Conflict {
  Engine engine;
  std::string package;
  std::string range;  // as the package writes it
  std::string with;   // the range so far, at patch precision
  friend bool operator==(const Conflict&, const Conflict&) = default;
};

// A text that the project declares for an engine and that is not a range
// (a sentence telling users of that engine to go away, an empty text): it is
// kept as written, so no change is recorded for that engine.
struct KeptDeclaration {
  Engine engine;
  std::string text;
  friend bool operator==(const KeptDeclaration&, const KeptDeclaration&) = default;
};

struct ComputeResult {
  std::vector<Change> changes;  // at most one per listed engine, in list order
  std::unordered_map<Engine, std::string> computed;  // no defined order
  std::vector<Conflict> conflicts;  // per engine in list order, packages in the order handled
  std::vector<KeptDeclaration> kept;  // in engine list order
};

// The range text one `engines` value gives for an engine: a map's value under
// the engine's name, or the first list text naming the engine with every
// occurrence of the name removed and the rest trimmed.
std::optional<std::string> engine_range_of_package(const common::Engines& engines, Engine engine);

// Never fails: ranges that do not parse are skipped. The entries are
// handled by package name (ties in the order given), so that the answer does
// not depend on the order a lockfile model yields them in.
ComputeResult compute_engine_ranges(const ComputeInput& input);

// Whether the project's own text for an engine is a range it can be held
// to: one that parses and is not empty.
bool is_declared_range(std::string_view text);

}  // namespace zul::engine
