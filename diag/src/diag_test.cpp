/*
 * Checks that messages are formatted only when a subscriber wants them, that captured events keep
 * their content and order, and how scoped and process-wide subscribers share the work.
 * CaptureSubscriber stands in for real output, and Probe makes formatting countable. The
 * process-wide slot cannot be emptied again, so the test that fills it comes last.
 */
#include "zul/diag/diag.h"

#include <gtest/gtest.h>

#include "zul/diag/capture.h"
#include "zul/diag/stderr_subscriber.h"

namespace {

using zul::diag::CapturedEvent;
using zul::diag::CaptureSubscriber;
using zul::diag::Level;
using zul::diag::ScopedSubscriber;

// Counts how often it is formatted.
struct Probe {
  // Points outside the probe because the formatter receives it as const.
  int* formatted;
};

}  // namespace

template <>
struct fmt::formatter<Probe> : fmt::formatter<std::string_view> {
  auto format(const Probe& p, format_context& ctx) const {
    ++*p.formatted;
    return fmt::formatter<std::string_view>::format("probe", ctx);
  }
};

namespace {

TEST(Diag, EventWithoutSubscriberFormatsNothing) {
  int formatted = 0;
  // Holds only while neither a scoped nor a process-wide subscriber is set.
  EXPECT_FALSE(zul::diag::enabled("mevo_zul::compute", Level::Debug));
  zul::diag::debug("mevo_zul::compute", {{"engine", "node"}}, "value {}", Probe{&formatted});
  EXPECT_EQ(formatted, 0);

  CaptureSubscriber capture;
  {
    ScopedSubscriber scope(capture);
    zul::diag::debug("mevo_zul::compute", {}, "value {}", Probe{&formatted});
  }
  EXPECT_EQ(formatted, 1);
  // The scope has ended, so the count stays at 1 although `capture` itself still exists.
  zul::diag::debug("mevo_zul::compute", {}, "value {}", Probe{&formatted});
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(capture.events().size(), 1u);
}

TEST(Diag, CaptureRecordsTargetMessageFieldsInOrder) {
  CaptureSubscriber outer;
  CaptureSubscriber inner;
  ScopedSubscriber outer_scope(outer);
  zul::diag::debug("a::b", {{"engine", "node"}, {"major", std::uint32_t{18}}, {"apply", true}},
                   "Compare: {} and {}", "*", ">=16");
  {
    ScopedSubscriber inner_scope(inner);
    // Goes to `inner` alone: the innermost scope replaces the outer one, so "c" is absent from
    // `expected`.
    zul::diag::event("c", Level::Info, {}, "inner");
  }
  zul::diag::debug("a", {{"package", std::string("<root>")}}, "second");

  const std::vector<CapturedEvent> expected = {
      {"a::b", Level::Debug, "Compare: * and >=16", {{"engine", "node"}, {"major", "18"}, {"apply", "true"}}},
      {"a", Level::Debug, "second", {{"package", "<root>"}}},
  };
  EXPECT_EQ(outer.events(), expected);
  ASSERT_EQ(inner.events().size(), 1u);
  EXPECT_EQ(inner.events()[0].message, "inner");
  EXPECT_EQ(outer.messages("a"), std::vector<std::string>{"second"});
}

// Everything about the process-wide slot in one test: it can be filled once.
TEST(Diag, ProcessWideSubscriberIsInstalledOnce) {
  auto first = std::make_unique<CaptureSubscriber>();
  // Stays valid after the move, because a successful install leaves the subscriber alive until the
  // process ends.
  CaptureSubscriber* seen = first.get();
  EXPECT_TRUE(zul::diag::install_global(std::move(first)));
  EXPECT_FALSE(zul::diag::install_global(std::make_unique<CaptureSubscriber>()));
  // The slot is already taken, so the later event still lands in `seen`.
  EXPECT_FALSE(zul::diag::install_stderr_subscriber());

  zul::diag::debug("mevo_zul::lifecycle", {}, "kept");
  ASSERT_EQ(seen->events().size(), 1u);
  EXPECT_EQ(seen->events()[0].message, "kept");

  // A scoped subscriber takes precedence on its thread while it lives.
  CaptureSubscriber scoped;
  {
    ScopedSubscriber scope(scoped);
    zul::diag::debug("mevo_zul::lifecycle", {}, "scoped");
  }
  EXPECT_EQ(scoped.events().size(), 1u);
  // Still 1: the scoped subscriber received the event instead of the process-wide one, not in
  // addition to it.
  EXPECT_EQ(seen->events().size(), 1u);
}

}  // namespace
