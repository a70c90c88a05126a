/*
 * Pins down which directive texts are accepted, which directive wins for a target, and what is
 * used when the environment value is missing or unusable. The first test is a table of single
 * questions, each put to a freshly parsed filter.
 */
#include "zul/diag/filter.h"

#include <gtest/gtest.h>

namespace {

using zul::diag::Filter;
using zul::diag::Level;

struct Case {
  std::string_view directives;
  std::string_view target;
  Level level;
  bool enabled;
};

TEST(Filter, DirectivesSelectByMostSpecificTarget) {
  // Rows that differ in one detail belong together. "mevo_zulx" shares the prefix but not the `::`
  // boundary, and listing `off` first shows that target length outranks position. " mevo_zul =
  // DEBUG , " exercises trimming, case folding and an empty last piece at once.
  const Case cases[] = {
      {"mevo_zul=debug", "mevo_zul", Level::Debug, true},
      {"mevo_zul=debug", "mevo_zul::compute", Level::Debug, true},
      {"mevo_zul=debug", "mevo_zul::compute", Level::Trace, false},
      {"mevo_zul=debug", "mevo_zulx", Level::Debug, false},
      {"mevo_zul=debug", "mevo_zulx::compute", Level::Debug, false},
      {"mevo_zul=debug", "other", Level::Error, false},
      {"mevo_zul::compute=debug", "mevo_zul::lifecycle", Level::Debug, false},
      {"debug", "anything::at::all", Level::Debug, true},
      {"info", "mevo_zul::compute", Level::Debug, false},
      {"info,mevo_zul::compute=trace", "mevo_zul::compute", Level::Debug, true},
      {"mevo_zul=debug,mevo_zul::compute=off", "mevo_zul::compute", Level::Error, false},
      {"mevo_zul=debug,mevo_zul::compute=off", "mevo_zul::lifecycle", Level::Debug, true},
      {"mevo_zul::compute=off,mevo_zul=debug", "mevo_zul::compute::x", Level::Debug, false},
      {" mevo_zul = DEBUG , ", "mevo_zul::compute", Level::Debug, true},
      {"", "mevo_zul", Level::Error, false},
      {"warning", "mevo_zul", Level::Warn, true},
      {"warning", "mevo_zul", Level::Debug, false},
      {"err", "mevo_zul", Level::Error, true},
      {"critical", "mevo_zul", Level::Error, false},
  };
  for (const Case& c : cases) {
    auto filter = Filter::parse(c.directives);
    // Must stop here on failure, since the next line dereferences the filter. The empty text
    // passes too: it gives a filter without directives, which admits nothing.
    ASSERT_TRUE(filter.has_value()) << c.directives;
    EXPECT_EQ(filter->enabled(c.target, c.level), c.enabled) << c.directives << " / " << c.target;
  }
}

TEST(Filter, MalformedDirectivesAreRefused) {
  // A word without `=` is read as a level, so "debug,mevo_zul" fails on its second piece.
  // "a=b=debug" splits at the first `=`, leaving "b=debug" as an unknown level.
  for (std::string_view bad : {"verbose", "mevo_zul=loud", "=debug", "mevo_zul=", "a b=debug",
                               "debug,mevo_zul", "a=b=debug"}) {
    EXPECT_FALSE(Filter::parse(bad).has_value()) << bad;
  }
  // The message quotes the offending piece, not the whole text.
  EXPECT_EQ(Filter::parse("ok=debug,mevo_zul=loud").error(), "invalid filter directive `mevo_zul=loud`");
}

TEST(Filter, EnvironmentFallsBackToDefaultDirective) {
  // The last two begin with a valid trace directive; refusing Trace below proves that it is
  // dropped with the rest.
  const std::optional<std::string_view> fallbacks[] = {
      std::nullopt, "mevo_zul=trace,nonsense", "mevo_zul=trace,\xff\xfe"};
  for (const auto& value : fallbacks) {
    const Filter f = Filter::from_env_value(value);
    EXPECT_TRUE(f.enabled("mevo_zul::compute", Level::Debug));
    EXPECT_FALSE(f.enabled("mevo_zul::compute", Level::Trace));
    EXPECT_FALSE(f.enabled("other", Level::Error));
  }
  const Filter custom = Filter::from_env_value("mevo_zul::lifecycle=trace");
  EXPECT_TRUE(custom.enabled("mevo_zul::lifecycle", Level::Trace));
  // A usable value replaces the default instead of adding to it, so compute is no longer admitted.
  EXPECT_FALSE(custom.enabled("mevo_zul::compute", Level::Debug));
}

}  // namespace
