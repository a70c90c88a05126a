/*
 * Parses comma-separated `target=level` directives and decides from them whether an event passes.
 * Parsing is all or nothing: one bad piece refuses the whole text, and from_env_value then uses
 * the default directive. When several directives cover a target, the longest one decides alone.
 */
#include "zul/diag/filter.h"

#include <fmt/format.h>

#include "zul/text/utf8.h"

namespace zul::diag {

namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Folds ASCII capitals in `a` only, so `b` must already be lower case, as the literals and level
// names passed here are.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// A level name (`min` set) or "off" (`min` empty); false on an unknown word.
// spdlog's own spellings are accepted too; nothing is emitted above error, so
// "critical" admits nothing.
bool parse_level(std::string_view s, std::optional<Level>& min) {
  if (iequals(s, "off") || iequals(s, "critical")) {
    min.reset();
    return true;
  }
  if (iequals(s, "warning")) s = "warn";
  if (iequals(s, "err")) s = "error";
  for (Level l : {Level::Trace, Level::Debug, Level::Info, Level::Warn, Level::Error}) {
    if (iequals(s, level_name(l))) {
      min = l;
      return true;
    }
  }
  return false;
}

// `target` is `directive` or lies below it on a `::` boundary.
bool covers(std::string_view directive, std::string_view target) {
  if (directive.empty()) return true;
  if (!target.starts_with(directive)) return false;
  // "mevo_zul" covers "mevo_zul::compute" but not "mevo_zulx", where the remainder is "x".
  return target.size() == directive.size() || target.substr(directive.size()).starts_with("::");
}

}  // namespace

std::expected<Filter, std::string> Filter::parse(std::string_view directives) {
  Filter filter;
  std::size_t pos = 0;
  // The last piece sets `comma` to the size and so `pos` to size + 1, which ends the loop; `pos`
  // equal to the size is still a valid start for substr and gives an empty piece.
  while (pos <= directives.size()) {
    auto comma = directives.find(',', pos);
    if (comma == std::string_view::npos) comma = directives.size();
    const std::string_view piece = trim(directives.substr(pos, comma - pos));
    pos = comma + 1;
    if (piece.empty()) continue;

    std::string_view target;
    // Without `=` the whole piece is a level and the target stays empty, which covers every
    // target.
    std::string_view level_text = piece;
    if (const auto eq = piece.find('='); eq != std::string_view::npos) {
      target = trim(piece.substr(0, eq));
      level_text = trim(piece.substr(eq + 1));
      if (target.empty() || target.find_first_of(" \t=") != std::string_view::npos) {
        return std::unexpected(fmt::format("invalid filter directive `{}`", piece));
      }
    }
    std::optional<Level> min;
    if (!parse_level(level_text, min)) {
      return std::unexpected(fmt::format("invalid filter directive `{}`", piece));
    }
    filter.directives_.push_back(Directive{std::string(target), min});
  }
  return filter;
}

Filter Filter::from_env_value(std::optional<std::string_view> value) {
  if (value && text::is_utf8(*value)) {
    if (auto parsed = parse(*value)) return std::move(*parsed);
  }
  // Dereferenced unchecked, so kDefaultDirective must itself parse.
  return *parse(kDefaultDirective);
}

bool Filter::enabled(std::string_view target, Level level) const {
  const Directive* best = nullptr;
  for (const Directive& d : directives_) {
    // With `>=` the later of two equal targets wins: "a=debug,a=off" turns `a` off.
    if (covers(d.target, target) && (best == nullptr || d.target.size() >= best->target.size())) {
      best = &d;
    }
  }
  // An empty `min` means off, and no shorter directive is consulted:
  // "mevo_zul=debug,mevo_zul::compute=off" silences compute even for errors.
  return best != nullptr && best->min && level >= *best->min;
}

}  // namespace zul::diag
