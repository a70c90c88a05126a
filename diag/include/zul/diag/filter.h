#pragma once
// Event filters written as directives: comma-separated `target=level` or a
// bare `level`. A target directive covers that target and every target below
// it on a `::` boundary; the most specific one decides, a bare level covers
// the rest, and an event that no directive covers is off.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zul/diag/diag.h"

namespace zul::diag {

// Used when the environment gives no usable directives.
inline constexpr std::string_view kDefaultDirective = "mevo_zul=debug";
// The conventional log-filter variable.
inline constexpr const char* kFilterVariable = "SPDLOG_LEVEL";

class Filter {
 public:
  // The error names the first directive that does not parse.
  static std::expected<Filter, std::string> parse(std::string_view directives);
  // The directives of `value` when present, valid UTF-8 and all parsing;
  // otherwise kDefaultDirective.
  static Filter from_env_value(std::optional<std::string_view> value);

  bool enabled(std::string_view target, Level level) const;

 private:
  struct Directive {
    std::string target;  // empty: a bare level
    std::optional<Level> min;  // nothing: off
  };
  std::vector<Directive> directives_;
};

}  // namespace zul::diag
