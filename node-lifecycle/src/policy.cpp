/*
 * Turns policies into texts and back and picks the majors a policy admits. Both tables are indexed
 * by the enums' numeric values, so NodePolicy, kPolicyTexts and the rows of kAdmits must keep the
 * same order, and the columns must follow LifecycleStatus. majors_allowed_by_policy asks
 * policy_admits about each stored status.
 */
#include "zul/lifecycle/policy.h"

#include <array>

namespace zul::lifecycle {

namespace {

constexpr std::array<std::string_view, 5> kPolicyTexts{"any", "stable", "supported", "lts", "maintenance"};

// One row per policy: the statuses it admits, indexed by LifecycleStatus.
//                                       pending current active maint  eol
constexpr bool kAdmits[5][5] = {
    /* Any         */ {true, true, true, true, true},
    /* Stable      */ {false, true, true, true, true},
    /* Supported   */ {false, true, true, true, false},
    /* Lts         */ {false, false, true, true, false},
    /* Maintenance */ {false, false, false, true, false},
};

}  // namespace

std::string_view policy_text(NodePolicy policy) { return kPolicyTexts[static_cast<std::size_t>(policy)]; }

std::optional<NodePolicy> parse_node_policy(std::string_view text) {
  for (std::size_t i = 0; i < kPolicyTexts.size(); ++i) {
    if (kPolicyTexts[i] == text) return static_cast<NodePolicy>(i);
  }
  return std::nullopt;
}

bool policy_admits(NodePolicy policy, LifecycleStatus status) {
  return kAdmits[static_cast<std::size_t>(policy)][static_cast<std::size_t>(status)];
}

std::vector<std::uint32_t> majors_allowed_by_policy(const std::map<std::uint32_t, MajorInfo>& majors,
                                                    NodePolicy policy) {
  std::vector<std::uint32_t> allowed;
  // The map iterates by key, so the result is ascending without a sort; with no admitted major it
  // is empty.
  for (const auto& [key, info] : majors) {
    if (policy_admits(policy, info.status)) allowed.push_back(key);
  }
  return allowed;
}

}  // namespace zul::lifecycle
