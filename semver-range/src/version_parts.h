#pragma once
// Pieces of the strict version parse that the range reader reuses.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zul/semver/version.h"

namespace zul::semver {

// Reads a pre-release (the text after "-", without build metadata) into out,
// so a reader that already holds the three numbers need not re-read them.
std::expected<void, std::string> parse_prerelease(std::string_view text, std::vector<PreId>& out);

}  // namespace zul::semver
