#pragma once
// Semantic Versioning 2.0.0 versions with unsigned 64-bit components.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zul::semver {

// One dot-separated pre-release identifier: numeric ones compare as numbers
// (of any length) and rank below alphanumeric ones.
struct PreId {
  bool numeric = false;
  std::string text;  // the identifier as written
  friend bool operator==(const PreId&, const PreId&) = default;
};

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<PreId> pre;  // empty: no pre-release
  std::string build;       // empty: no build metadata

  // Strict parse: three numeric components without leading zeros, optional
  // "-" pre-release and "+" build, no "v", no whitespace. The error is a
  // human-readable reason.
  static std::expected<Version, std::string> parse(std::string_view text);

  bool has_pre() const { return !pre.empty(); }
  // major.minor.patch[-pre][+build]
  std::string to_string() const;
  // Appends to_string() to out.
  void append_to(std::string& out) const;

  // Full order: numbers, then pre-release precedence, then build metadata, so
  // two versions are equal only when their builds are identical too.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b);
};

// Semantic Versioning precedence: the full order without the build metadata,
// which takes no part in which versions a range holds.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

}  // namespace zul::semver
