/*
 * Checks the colour decision for several environments, the exact escape codes of one painted label
 * and the column width of short texts. The colour test changes the process environment and needs
 * standard output redirected.
 */
#include "zul/term/term.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zul::term {
namespace {

// An empty optional means the variable is unset, which is distinct from set to an empty string.
struct EnvCase {
  std::optional<std::string> force, no_color, clicolor, term;
  bool expected;  // when standard output is not a terminal
};

void set_or_unset(const char* name, const std::optional<std::string>& v) {
  if (v) ::setenv(name, v->c_str(), 1);
  else ::unsetenv(name);
}

TEST(Colours, FollowTheEnvironmentAndTheTerminal) {
  // On a terminal the first row, with all four variables unset, would give true instead of the
  // expected false.
  ASSERT_FALSE(::isatty(STDOUT_FILENO)) << "run with standard output redirected";
  const EnvCase cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"1", std::nullopt, std::nullopt, std::nullopt, true},
      {"1", "1", "0", "dumb", true},  // forcing beats every switch-off
      {"0", std::nullopt, std::nullopt, std::nullopt, false},
      {std::nullopt, "1", std::nullopt, std::nullopt, false},
      {std::nullopt, "", "1", std::nullopt, false},
  };
  // Every round sets or unsets all four variables, so nothing leaks in from the previous row or
  // the caller's environment.
  for (const auto& c : cases) {
    set_or_unset("CLICOLOR_FORCE", c.force);
    set_or_unset("NO_COLOR", c.no_color);
    set_or_unset("CLICOLOR", c.clicolor);
    set_or_unset("TERM", c.term);
    EXPECT_EQ(colours_enabled(), c.expected) << c.force.value_or("-") << " " << c.no_color.value_or("-");
    EXPECT_EQ(paint("x", bold_red()) == "x", !c.expected);
  }
  ::setenv("CLICOLOR_FORCE", "1", 1);
  EXPECT_EQ(paint("error:", bold_red()), "\x1b[1m\x1b[31merror:\x1b[0m");
  ::unsetenv("CLICOLOR_FORCE");
}

TEST(DisplayWidth, CountsTerminalColumns) {
  // "a\xFF" "b" is split because a hex escape would take the b as another digit.
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {">=18.0.0", 8},
      {"→", 1},
      {"✓ done", 6},
      {"e\xCC\x81", 1},          // e + combining acute accent
      {"日本", 4},
      {"\xF0\x9F\x98\x80", 2},   // emoji
      {"a\xFF" "b", 3},          // a stray byte counts one column
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(display_width(text), width) << text;
}

}  // namespace
}  // namespace zul::term
