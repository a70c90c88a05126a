/*
 * Gates a computed node range by a Node.js lifecycle policy and then raises the npm range to
 * match. apply_lifecycle_policy runs the plain computation, lets rewrite_node replace the node
 * entry, and has couple_npm_floor derive a minimum npm from that entry; the steps edit one
 * PolicyResult, so their order matters. A range is handled as a union of intervals: each is cut
 * down to the allowed majors, and what is left is printed again as text. Lists of allowed majors
 * are searched by bisection and must be ascending.
 */
#include "zul/engine/lifecycle.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "zul/diag/diag.h"
#include "zul/json/document.h"

namespace zul::engine {

namespace {

constexpr std::string_view kTarget = "mevo_zul::lifecycle";

using lifecycle::LifecycleData;
using lifecycle::NodePolicy;
using semver::BoundOp;
using semver::Interval;
using semver::Precision;
using semver::Range;
using semver::Version;

// Majors in a Version are 64 bits wide, the keys of the lifecycle table 32. Majors are compared
// with this limit before narrowing; otherwise 5000000000 would wrap to 705032704 and could match a
// wrong major.
constexpr std::uint64_t kMaxMajor = std::numeric_limits<std::uint32_t>::max();

std::string_view policy_debug_name(NodePolicy policy) {
  switch (policy) {
    case NodePolicy::Any: return "Any";
    case NodePolicy::Stable: return "Stable";
    case NodePolicy::Supported: return "Supported";
    case NodePolicy::Lts: return "Lts";
    case NodePolicy::Maintenance: return "Maintenance";
  }
  return "";
}

Version major_start(std::uint64_t major) { return Version{major, 0, 0, {}, {}}; }

Interval open_from(Version lower, BoundOp op) { return Interval{std::move(lower), op, std::nullopt, std::nullopt}; }

Interval whole_major(std::uint64_t major) {
  return Interval{major_start(major), BoundOp::Ge, major_start(major + 1), BoundOp::Lt};
}

// The pieces of an open-ended interval that does not start at 0.0.0.
Range open_ended_pieces(const Interval& d, std::span<const std::uint32_t> allowed, NodePolicy policy) {
  const std::uint64_t x = d.lower.major;
  if (x > kMaxMajor) return {};
  if (policy == NodePolicy::Any || policy == NodePolicy::Stable) {
    // These two policies keep the range open instead of listing majors. With 16 18 20 21 22 24
    // allowed, >=18.5.0 stays as it is because 18 is allowed, >=19.0.0 moves up to >=20.0.0, and a
    // major above 24 leaves nothing.
    const auto m = std::lower_bound(allowed.begin(), allowed.end(), static_cast<std::uint32_t>(x));
    if (m == allowed.end()) return {};
    if (*m == x) return Range{d};
    return Range{open_from(major_start(*m), BoundOp::Ge)};
  }
  Range pieces = allowed_major_pieces(allowed, static_cast<std::uint32_t>(x), policy);
  // Never admit versions below the interval's own lower bound.
  if (!pieces.empty() && pieces[0].lower.major == x) {
    // For >=20.5.0 the piece ^20.0.0 becomes >=20.5.0 <21.0.0. Pieces ascend, so no later one can
    // have major x.
    pieces[0].lower = d.lower;
    pieces[0].lower_op = d.lower_op;
  }
  return pieces;
}

Range pieces_of(const Interval& d, std::span<const std::uint32_t> allowed, NodePolicy policy, bool whole) {
  // Must come before the test for a missing upper bound, which a whole range also lacks. Here "*"
  // is split into majors even under Any and Stable, where another open range would stay in one
  // piece.
  if (whole) return allowed_major_pieces(allowed, 0, policy);
  if (!d.upper) return open_ended_pieces(d, allowed, policy);
  // Only the pieces on allowed majors, however many majors d spans.
  return semver::split_interval_on_majors(d, allowed);
}

bool same_pieces(const Range& a, const Range& b) {
  // The sizes go first because std::equal reads as many elements of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// No root and no entry for the engine look the same to callers. The view points into the root map
// and must not outlive it.
std::optional<std::string_view> declared_range(const ComputeInput& input, Engine engine) {
  if (input.root_engines == nullptr) return std::nullopt;
  const auto it = input.root_engines->find(engine_name(engine));
  if (it == input.root_engines->end()) return std::nullopt;
  return std::string_view(it->second);
}

// Gates the computed `node` range; fails only when it does not parse.
std::expected<void, InvalidSemverRange> rewrite_node(const ComputeInput& input, const PolicyContext& context,
                                                     PolicyResult& report) {
  const auto node = report.result.computed.find(Engine::Node);
  if (node == report.result.computed.end()) return {};
  const std::string computed = node->second;

  diag::debug(kTarget, {{"policy", policy_debug_name(context.policy)}},
              "Rewriting node range under policy gate: {}", computed);
  auto rewrite = rewrite_node_range(computed, context.data, context.policy, input.precision, context.allow_eol);
  if (!rewrite) return std::unexpected(InvalidSemverRange{std::move(rewrite.error())});

  for (const std::string& d : rewrite->dropped_disjuncts) {
    diag::debug(kTarget, {}, "Dropped disjunct (no allowed majors): {}", d);
  }
  for (const auto& [from, to] : rewrite->bumped_disjuncts) {
    diag::debug(kTarget, {}, "Bumped disjunct: {} → {}", from, to);
  }
  for (const EolWarning& w : rewrite->warnings) {
    diag::debug(kTarget, {{"major", w.major}}, "EOL warning emitted for major {} (eol on {})", w.major,
                lifecycle::format_date(w.since));
  }
  // rewrite_node_range sets either the flag or the text, so the dereference below is valid.
  if (rewrite->unsatisfiable) {
    diag::debug(kTarget, {}, "Policy rewrite is unsatisfiable — no allowed majors intersect input");
  } else {
    diag::debug(kTarget, {}, "Rewritten node range: {}", *rewrite->rewritten);
  }

  // The moves empty the lists, so they follow the logging that reads them.
  report.warnings = std::move(rewrite->warnings);
  report.dropped_disjuncts = std::move(rewrite->dropped_disjuncts);
  report.bumped_disjuncts = std::move(rewrite->bumped_disjuncts);
  report.unsatisfiable = rewrite->unsatisfiable;

  // An unsatisfiable rewrite leaves the computed node range in place and is told by the flag. An
  // unchanged text needs no new record, as the computation has already recorded what it changed.
  if (rewrite->rewritten && *rewrite->rewritten != computed) {
    node->second = *rewrite->rewritten;
    record_change(report.result, Engine::Node, declared_range(input, Engine::Node).value_or("*"),
                  *rewrite->rewritten);
  }
  return {};
}

// Raises npm to the lowest version that goes with the node range. Runs after rewrite_node, so that
// majors removed by the policy do not lower the floor.
void couple_npm_floor(const ComputeInput& input, const PolicyContext& context, PolicyResult& report) {
  ComputeResult& result = report.result;
  const bool npm_listed = input.engines.empty() ||
                          std::find(input.engines.begin(), input.engines.end(), Engine::Npm) != input.engines.end();
  const auto node = result.computed.find(Engine::Node);
  if (!npm_listed || !context.npm_coupling || node == result.computed.end()) return;

  const std::optional<Version> floor = npm_floor_from_node_range(node->second, context.data);
  if (!floor) return;

  std::optional<std::string> current;
  if (const auto npm = result.computed.find(Engine::Npm); npm != result.computed.end()) current = npm->second;
  NpmBump bump = npm_floor_decision(current, *floor);
  diag::debug(kTarget, {{"apply", bump.applied}}, "npm floor derived from node range: target {} (declared: {})",
              floor->to_string(), current ? "Some(" + json::debug_quote(*current) + ")" : "None");

  std::string next;
  // The whole range is replaced by one open interval: "^9 || >=10" with floor 10.2.4 becomes
  // ">=10.2.4".
  if (bump.applied) {
    Version lower = *floor;
    lower.build.clear();  // as reading ">={floor}" would
    next = semver::format_range(Range{open_from(std::move(lower), BoundOp::Ge)}, context.npm_precision);
    diag::debug(kTarget, {}, "Bumping engines.npm floor to: {}", next);
  } else {
    next = current.value_or("*");
  }

  const std::optional<std::string_view> declared = declared_range(input, Engine::Npm);
  bool same_as_declared = false;
  // Both texts are printed at patch precision to compare their meaning: ">=10" and ">=10.0.0"
  // agree. A text that does not parse never counts as the same.
  if (declared) {
    const auto declared_parsed = semver::parse_range(*declared);
    const auto next_parsed = semver::parse_range(next);
    same_as_declared = declared_parsed && next_parsed &&
                       semver::format_range(*declared_parsed, Precision::Patch) ==
                           semver::format_range(*next_parsed, Precision::Patch);
  }
  if (same_as_declared) {
    // The project's own spelling wins, and a change that the computation recorded for the spelling
    // is withdrawn.
    result.computed.insert_or_assign(Engine::Npm, std::string(*declared));
    std::erase_if(result.changes, [](const Change& c) { return c.engine == Engine::Npm; });
  } else {
    // Has to read next before the following line moves it away.
    record_change(result, Engine::Npm, declared.value_or("*"), next);
    result.computed.insert_or_assign(Engine::Npm, std::move(next));
  }
  report.npm_bump = std::move(bump);
}

}  // namespace

// Under Supported the highest allowed major stays open, so 20 22 24 gives ^20 || ^22 || >=24; the
// other policies bound each piece. A lower_major above the whole list gives an empty range.
Range allowed_major_pieces(std::span<const std::uint32_t> allowed, std::uint32_t lower_major, NodePolicy policy) {
  const auto first = std::lower_bound(allowed.begin(), allowed.end(), lower_major);
  Range pieces;
  for (auto it = first; it != allowed.end(); ++it) {
    const bool last = std::next(it) == allowed.end();
    pieces.push_back(last && policy == NodePolicy::Supported ? open_from(major_start(*it), BoundOp::Ge)
                                                             : whole_major(*it));
  }
  return pieces;
}

std::expected<NodeRewrite, std::string> rewrite_node_range(std::string_view range, const LifecycleData& data,
                                                           NodePolicy policy, Precision precision,
                                                           bool allow_eol) {
  auto parsed = semver::parse_range(range);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const std::vector<std::uint32_t> allowed = lifecycle::majors_allowed_by_policy(data.majors, policy);

  NodeRewrite out;
  Range kept;
  for (const Interval& d : *parsed) {
    const bool whole = !d.upper && d.lower_op == BoundOp::Ge && d.lower.major == 0 && d.lower.minor == 0 &&
                       d.lower.patch == 0;
    Range pieces = pieces_of(d, allowed, policy, whole);
    if (pieces.empty()) {
      out.dropped_disjuncts.push_back(semver::format_range(Range{d}, precision));
      continue;
    }
    // Splitting the interval without a policy shows what it held; equal pieces mean that nothing
    // was lost, and nothing is reported. With 20 22 24 allowed under Supported, >=24.1.0 passes
    // unreported, while >=18 <23 is reported as cut to ^20 || ^22. A whole range with pieces left
    // is reported regardless.
    if (whole || !same_pieces(pieces, semver::split_interval_by_major(d))) {
      out.bumped_disjuncts.emplace_back(semver::format_range(Range{d}, precision),
                                        semver::format_range(pieces, precision));
    }
    for (Interval& piece : pieces) kept.push_back(std::move(piece));
  }

  if (kept.empty()) {
    out.unsatisfiable = true;
    return out;
  }
  if (!allow_eol) {
    // Looks at the major where a piece starts, not at those an open piece runs through: >=18.5.0
    // under Stable can warn of 18 but not of 21. Two pieces on one major, as in ^18.1.0 ||
    // ^18.2.0, give one warning.
    for (const Interval& piece : kept) {
      const std::uint64_t m = piece.lower.major;
      if (m > kMaxMajor) continue;
      const auto major = data.majors.find(static_cast<std::uint32_t>(m));
      if (major == data.majors.end() || major->second.status != lifecycle::LifecycleStatus::EndOfLife) continue;
      const bool warned = std::any_of(out.warnings.begin(), out.warnings.end(),
                                      [&](const EolWarning& w) { return w.major == m; });
      if (!warned) out.warnings.push_back(EolWarning{static_cast<std::uint32_t>(m), major->second.end});
    }
  }
  out.rewritten = semver::format_range(kept, precision);
  return out;
}

// Takes one npm version per interval and returns the lowest. A lower bound that is a listed
// release gives that release's npm; otherwise the lowest npm of its major is used. The operator is
// ignored. A major not in the table is passed over, so "*", which starts at 0, gives nothing
// unless the table has major 0.
std::optional<Version> npm_floor_from_node_range(std::string_view node_range, const LifecycleData& data) {
  const auto parsed = semver::parse_range(node_range);
  if (!parsed) return std::nullopt;
  const Version* floor = nullptr;
  for (const Interval& i : *parsed) {
    if (i.lower.major > kMaxMajor) continue;
    const auto major = data.majors.find(static_cast<std::uint32_t>(i.lower.major));
    if (major == data.majors.end()) continue;
    const auto& releases = major->second.releases;
    const auto release = std::find_if(releases.begin(), releases.end(),
                                      [&](const lifecycle::ReleaseEntry& r) { return r.version == i.lower; });
    const Version& candidate = release != releases.end() ? release->npm : major->second.npm_min_in_major;
    if (floor == nullptr || candidate < *floor) floor = &candidate;
  }
  if (floor == nullptr) return std::nullopt;
  return *floor;
}

NpmBump npm_floor_decision(std::optional<std::string_view> current, const Version& floor) {
  std::optional<Range> parsed;
  if (current) {
    if (auto r = semver::parse_range(*current)) parsed = std::move(*r);
  }
  // A missing, an unparseable and an empty range are treated alike, with the same reason text.
  if (!parsed || parsed->empty()) {
    return NpmBump{floor, true, fmt::format("declared npm missing; setting floor to {}", floor.to_string())};
  }
  // Relies on parse_range putting the lowest interval first. This bound alone is compared: ">=11
  // || >=9.0.0" counts as 9.0.0, and a bound equal to the floor meets it.
  const Version& lowest = (*parsed)[0].lower;
  if (lowest < floor) {
    return NpmBump{floor, true,
                   fmt::format("declared npm {} below floor {}", lowest.to_string(), floor.to_string())};
  }
  return NpmBump{floor, false,
                 fmt::format("declared npm {} already meets floor {}", lowest.to_string(), floor.to_string())};
}

void record_change(ComputeResult& result, Engine engine, std::string_view from, std::string_view to) {
  // A declaration that is not a range is the project's word: never replaced.
  if (std::any_of(result.kept.begin(), result.kept.end(), [&](const KeptDeclaration& k) { return k.engine == engine; })) {
    return;
  }
  const auto existing = std::find_if(result.changes.begin(), result.changes.end(),
                                     [&](const Change& c) { return c.engine == engine; });
  if (existing != result.changes.end()) {
    // The first `from` is kept, so a change reads from its starting text to the latest result. The
    // entry stays even if both become equal.
    existing->to = std::string(to);
  } else if (from != to) {
    result.changes.push_back(Change{engine, std::string(from), std::string(to)});
  }
}

std::expected<PolicyResult, InvalidSemverRange> apply_lifecycle_policy(const ComputeInput& input,
                                                                       const PolicyContext& context) {
  PolicyResult report;
  report.result = compute_engine_ranges(input);
  report.policy = context.policy;
  report.data_fetched_at = context.data.fetched_at;
  // An error here discards the computed result as well. The npm step comes later because it reads
  // the node entry.
  if (auto rewritten = rewrite_node(input, context, report); !rewritten) {
    return std::unexpected(std::move(rewritten.error()));
  }
  couple_npm_floor(input, context, report);
  return report;
}

}  // namespace zul::engine
