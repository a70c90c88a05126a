#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "zul/task_runner/task_runner.h"
#include "zul/term/term.h"

namespace zul::task_runner {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFrames = "⠁⠁⠉⠙⠚⠒⠂⠂⠒⠲⠴⠤⠄⠄⠤⠠⠠⠤⠦⠖⠒⠐⠐⠒⠓⠋⠉⠈⠈";
constexpr std::size_t kFrameBytes = 3;  // every braille pattern is three bytes in UTF-8
constexpr std::size_t kFrameCount = kFrames.size() / kFrameBytes;
constexpr auto kTick = std::chrono::milliseconds(80);
constexpr auto kMinRedrawGap = std::chrono::milliseconds(50);  // at most 20 redraws a second

// Progress output is best effort: a line that cannot be written is dropped.
void write_all(int fd, std::string_view text) { (void)term::write_all(fd, text); }

// Terminal rows that a drawn line takes: a line wider than the terminal
// wraps, and the redraw has to climb over every row of it.
std::size_t rows_of(std::string_view line, unsigned short columns) {
  std::string visible;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      while (i < line.size() && !(line[i] >= '@' && line[i] <= '~')) ++i;
      continue;
    }
    if (line[i] != '\r' && line[i] != '\n') visible += line[i];
  }
  const std::size_t width = term::display_width(visible);
  if (columns == 0 || width <= columns) return 1;
  return (width + columns - 1) / columns;
}

std::string mark_line(std::string_view mark_and_text) { return fmt::format("  {}\n", mark_and_text); }

}  // namespace

namespace detail {

struct Bar {
  std::string message;
  std::size_t frame = 0;
  bool spinning = true;  // false once finished: the line is "  {msg}"
  bool raw = false;      // a line of the command's own, drawn as it is
  bool open = true;      // false once finished or dropped: the line never changes again
  bool stop = false;
  std::condition_variable wake;
  std::thread ticker;
};

// The lines drawn by one runner. Finished lines at the top of the live
// region are left behind on the screen and forgotten; the rest is redrawn in
// place by moving the cursor back up over it.
struct Group {
  int fd;
  bool draws;
  std::mutex mu;
  std::vector<std::shared_ptr<Bar>> live;
  std::size_t on_screen = 0;  // terminal rows that the drawn lines of `live` take
  Clock::time_point last_draw{};

  void draw_locked(bool force) {
    if (!draws) return;
    auto now = Clock::now();
    if (!force && now - last_draw < kMinRedrawGap) return;
    last_draw = now;
    winsize size{};
    const unsigned short columns = ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    std::string out;
    if (on_screen > 0) out += fmt::format("\r\x1b[{}A\x1b[J", on_screen);
    std::vector<std::size_t> rows;
    rows.reserve(live.size());
    for (const auto& bar : live) {
      std::string line;
      if (bar->raw) {
        line = bar->message;
      } else if (bar->spinning) {
        auto frame = kFrames.substr(bar->frame % kFrameCount * kFrameBytes, kFrameBytes);
        line = fmt::format("  {} {}\n", term::paint(frame, term::cyan()), bar->message);
      } else {
        line = fmt::format("  {}\n", bar->message);
      }
      rows.push_back(rows_of(line, columns));
      out += "\r";
      out += line;
    }
    write_all(fd, out);
    std::size_t settled = 0;
    while (settled < live.size() && !live[settled]->open) ++settled;
    live.erase(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(settled));
    on_screen = 0;
    for (std::size_t i = settled; i < rows.size(); ++i) on_screen += rows[i];
  }

  // Ends a bar's ticker; with `final_message` the bar is drawn one last time
  // with it and no spinner, otherwise it keeps its last drawn state.
  void close(const std::shared_ptr<Bar>& bar, const std::string* final_message) {
    {
      std::lock_guard lock(mu);
      bar->stop = true;
      bar->open = false;
      if (final_message != nullptr) {
        bar->message = *final_message;
        bar->spinning = false;
        draw_locked(true);
      }
    }
    bar->wake.notify_all();
    if (bar->ticker.joinable()) bar->ticker.join();
  }
};

}  // namespace detail

Step::Step(std::shared_ptr<detail::Group> group, std::shared_ptr<detail::Bar> bar, OutputMode mode)
    : group_(std::move(group)), bar_(std::move(bar)), mode_(mode) {}

Step::~Step() {
  if (bar_) group_->close(bar_, nullptr);
}

TaskRunner::TaskRunner(OutputMode mode, int fd)
    : group_(std::make_shared<detail::Group>()), mode_(mode), fd_(fd) {
  group_->fd = fd;
  group_->draws = mode == OutputMode::Spinner && ::isatty(fd) == 1;
}

TaskRunner::~TaskRunner() = default;

Step TaskRunner::start_step(std::string_view text) const {
  switch (mode_) {
    case OutputMode::Spinner: {
      if (!group_->draws) return Step(nullptr, nullptr, mode_);
      auto bar = std::make_shared<detail::Bar>();
      bar->message = std::string(text);
      {
        std::lock_guard lock(group_->mu);
        group_->live.push_back(bar);
        group_->draw_locked(true);
      }
      // The ticker holds the group and the bar alive until it is joined.
      bar->ticker = std::thread([group = group_, raw = bar.get()] {
        std::unique_lock lock(group->mu);
        while (!raw->wake.wait_for(lock, kTick, [raw] { return raw->stop; })) {
          ++raw->frame;
          group->draw_locked(false);
        }
      });
      return Step(group_, std::move(bar), mode_);
    }
    case OutputMode::Marked:
      write_all(fd_, mark_line(fmt::format("{} {}", term::paint("▸", term::dim()), text)));
      break;
    case OutputMode::Plain:
      write_all(fd_, mark_line(text));
      break;
    case OutputMode::Silent:
      break;
  }
  return Step(nullptr, nullptr, mode_);
}

void TaskRunner::finish(Step step, const std::string& line) const {
  if (step.bar_) {
    group_->close(step.bar_, &line);
    step.bar_.reset();
  } else if (mode_ != OutputMode::Silent) {
    write_all(fd_, mark_line(line));
  }
}

void TaskRunner::finish_ok(Step step, std::string_view text) const {
  if (mode_ == OutputMode::Plain) return finish(std::move(step), std::string(text));
  finish(std::move(step), fmt::format("{} {}", term::paint("✓", term::green()), text));
}

void TaskRunner::finish_skipped(Step step, std::string_view text, std::string_view reason) const {
  auto note = fmt::format("[skipped: {}]", reason);
  if (mode_ == OutputMode::Plain) return finish(std::move(step), fmt::format("{} {}", text, note));
  finish(std::move(step),
         fmt::format("{} {} {}", term::paint("⊘", term::yellow()), text, term::paint(note, term::dim())));
}

void TaskRunner::finish_failed(Step step, std::string_view text) const {
  finish(std::move(step), fmt::format("{} {}", term::paint("✗", term::red()), text));
}

void TaskRunner::write_line(std::string_view text) const {
  if (mode_ == OutputMode::Silent) return;
  if (!group_->draws) return write_all(fd_, text);
  auto line = std::make_shared<detail::Bar>();
  line->message = std::string(text);
  line->raw = true;
  line->spinning = false;
  line->open = false;
  std::lock_guard lock(group_->mu);
  group_->live.push_back(std::move(line));
  group_->draw_locked(true);
}

}  // namespace zul::task_runner
