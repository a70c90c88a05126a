#pragma once
// The lifecycle pass: the engine computation, the `node` range gated by the
// Node.js release lifecycle, and the `npm` floor coupled to the `node` range.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zul/engine/compute.h"
#include "zul/lifecycle/data.h"
#include "zul/lifecycle/policy.h"
#include "zul/semver/range.h"
#include "zul/semver/version.h"

namespace zul::engine {

// An end-of-life major that stays in the rewritten range.
struct EolWarning {
  std::uint32_t major = 0;
  lifecycle::Date since;  // the major's end-of-life day
  friend bool operator==(const EolWarning&, const EolWarning&) = default;
};

struct NodeRewrite {
  std::vector<std::string> dropped_disjuncts;
  std::vector<std::pair<std::string, std::string>> bumped_disjuncts;  // from, to
  std::vector<EolWarning> warnings;  // at most one per major
  std::optional<std::string> rewritten;  // absent exactly when unsatisfiable
  bool unsatisfiable = false;
};

// One caret piece per allowed major from `lower_major` on; under Supported the
// newest one stays open towards future majors.
semver::Range allowed_major_pieces(std::span<const std::uint32_t> allowed, std::uint32_t lower_major,
                                   lifecycle::NodePolicy policy);

// Keeps the parts of a `node` range that lie on majors the policy admits;
// statuses in `data` must be those of the run's day. The error is the range
// parser's message.
std::expected<NodeRewrite, std::string> rewrite_node_range(std::string_view range,
                                                           const lifecycle::LifecycleData& data,
                                                           lifecycle::NodePolicy policy,
                                                           semver::Precision precision, bool allow_eol);

struct PolicyContext {
  const lifecycle::LifecycleData& data;  // statuses recomputed for `today`
  lifecycle::Date today;
  lifecycle::NodePolicy policy = lifecycle::NodePolicy::Supported;
  semver::Precision npm_precision = semver::Precision::Patch;
  bool allow_eol = false;
  bool npm_coupling = true;
};

struct NpmBump {
  semver::Version target;  // the npm floor
  bool applied = false;    // the floor replaced the computed npm range
  std::string reason;
};

struct PolicyResult {
  ComputeResult result;
  lifecycle::NodePolicy policy = lifecycle::NodePolicy::Supported;
  lifecycle::DateTime data_fetched_at{};
  std::vector<EolWarning> warnings;
  std::vector<std::string> dropped_disjuncts;
  std::vector<std::pair<std::string, std::string>> bumped_disjuncts;
  bool unsatisfiable = false;
  std::optional<NpmBump> npm_bump;
};

// A computed `node` range that does not parse.
struct InvalidSemverRange {
  std::string parser_message;
  std::string message() const { return "invalid semver range: " + parser_message; }
};

std::expected<PolicyResult, InvalidSemverRange> apply_lifecycle_policy(const ComputeInput& input,
                                                                       const PolicyContext& context);

// The lowest npm shipped with the lower bound of any interval of the range
// (or, for a version never released, the lowest npm of its major).
std::optional<semver::Version> npm_floor_from_node_range(std::string_view node_range,
                                                         const lifecycle::LifecycleData& data);

// Whether the computed npm range (if any) has to be raised to the floor.
NpmBump npm_floor_decision(std::optional<std::string_view> current, const semver::Version& floor);

// Replaces the `to` of the engine's first change, or appends a change when
// `from` and `to` differ; nothing for an engine whose declaration is kept.
void record_change(ComputeResult& result, Engine engine, std::string_view from, std::string_view to);

}  // namespace zul::engine
