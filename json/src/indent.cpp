/*
 * Guesses a text's indentation unit by a vote: each non-empty line's leading run of spaces or tabs
 * is compared in width with the line before it, and the most frequent change becomes the unit's
 * length. Text whose depth does not change yields an empty unit.
 */
#include "zul/json/indent.h"

#include <cstddef>
#include <map>

namespace zul::json {

std::string detect_indent(std::string_view text) {
  // Uses per step size; ordered so that equal uses resolve to the smaller step.
  std::map<std::size_t, std::size_t> uses;
  // Points into the map, whose nodes stay put when later steps are inserted. It is null until the
  // first change of depth, so unindented lines at the top cast no vote.
  std::size_t* last_step = nullptr;
  std::size_t previous = 0;
  std::size_t space_lines = 0;
  std::size_t tab_lines = 0;

  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (line.empty()) continue;

    const char lead = line.front();
    std::size_t indent = 0;
    if (lead == ' ' || lead == '\t') {
      indent = line.find_first_not_of(lead);
      if (indent == std::string_view::npos) indent = line.size();
      ++(lead == ' ' ? space_lines : tab_lines);
    }

    if (indent != previous) {
      const std::size_t step = indent > previous ? indent - previous : previous - indent;
      last_step = &uses[step];
      ++*last_step;
    } else if (last_step != nullptr) {
      ++*last_step;
    }
    previous = indent;
  }

  std::size_t unit = 0;
  std::size_t most = 0;
  for (const auto& [step, count] : uses) {
    if (count > most) {
      most = count;
      unit = step;
    }
  }
  return std::string(unit, tab_lines > space_lines ? '\t' : ' ');
}

}  // namespace zul::json
