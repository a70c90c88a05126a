#pragma once
// Progress of the command as a column of named steps on standard error.
// The runner receives finished texts; it knows nothing of what a step does.

#include <unistd.h>

#include <memory>
#include <string_view>

namespace zul::task_runner {

enum class OutputMode {
  Spinner,  // an animated line per step, replaced by its marked end line
  Marked,   // a dim "▸" line when a step starts, a marked line when it ends
  Plain,    // unmarked lines, except the "✗" of a failure
  Silent,   // nothing
};

namespace detail {
struct Group;
struct Bar;
}  // namespace detail

// One open step. Finish it with exactly one of the runner's finishing calls;
// a step dropped unfinished prints nothing more and its spinner line, if any,
// stops and keeps its running text without a mark.
class Step {
 public:
  Step(Step&&) noexcept = default;
  Step& operator=(Step&&) = delete;
  ~Step();

  OutputMode mode() const { return mode_; }

 private:
  friend class TaskRunner;
  Step(std::shared_ptr<detail::Group> group, std::shared_ptr<detail::Bar> bar, OutputMode mode);

  std::shared_ptr<detail::Group> group_;
  std::shared_ptr<detail::Bar> bar_;  // only in the Spinner mode on a terminal
  OutputMode mode_;
};

class TaskRunner {
 public:
  // Draws on `fd` (standard error unless a test says otherwise). Animation
  // happens only when `fd` is a terminal; otherwise the Spinner mode writes
  // each step's end line once, as the Marked mode does.
  explicit TaskRunner(OutputMode mode, int fd = STDERR_FILENO);
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  OutputMode mode() const { return mode_; }

  // `text` is the running text, by convention ending in "...".
  Step start_step(std::string_view text) const;
  void finish_ok(Step step, std::string_view text) const;
  void finish_skipped(Step step, std::string_view text, std::string_view reason) const;
  // The error itself is not shown here; the command prints it once at the end.
  void finish_failed(Step step, std::string_view text) const;

  // Writes a line of the command's own (`text` ends in a line feed) to the
  // runner's stream, unless Silent. While spinner lines are drawn it goes
  // into the group below them, so a redraw cannot overwrite it.
  void write_line(std::string_view text) const;

 private:
  void finish(Step step, const std::string& line) const;

  std::shared_ptr<detail::Group> group_;
  OutputMode mode_;
  int fd_;
};

}  // namespace zul::task_runner
