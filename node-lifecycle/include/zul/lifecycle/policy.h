#pragma once
// The lifecycle gates of the `node` range and the majors each one admits.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "zul/lifecycle/data.h"

namespace zul::lifecycle {

enum class NodePolicy : std::uint8_t { Any, Stable, Supported, Lts, Maintenance };

// "any", "stable", "supported", "lts", "maintenance".
std::string_view policy_text(NodePolicy policy);
std::optional<NodePolicy> parse_node_policy(std::string_view text);

bool policy_admits(NodePolicy policy, LifecycleStatus status);

// The keys (ascending) of the majors whose stored status the policy admits;
// statuses must already be those of the run's day.
std::vector<std::uint32_t> majors_allowed_by_policy(const std::map<std::uint32_t, MajorInfo>& majors,
                                                    NodePolicy policy);

}  // namespace zul::lifecycle
