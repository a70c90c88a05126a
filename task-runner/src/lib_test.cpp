/*
 * Runs TaskRunner through one fixed scenario and compares the exact bytes it writes in each output
 * mode, then runs spinner mode on a pseudo-terminal. The byte tests share every_kind_of_step and
 * pass it to capture, which hands the runner a temporary file in place of a terminal. The terminal
 * test collects the raw output of a forked child and replays it through screen_after, so its row
 * checks concern what a user would see, not which escape codes were used.
 */
#include "zul/task_runner/task_runner.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zul::task_runner {
namespace {

// Runs `body` with a runner writing into a temporary file and returns what
// it wrote.
template <typename F>
std::string capture(OutputMode mode, F body) {
  // mkstemp fills in the six X's in place, so this has to be a writable array. The file is
  // unlinked right after opening and lives on through the descriptor, so no name stays behind.
  char path[] = "/tmp/zul-task-runner-XXXXXX";
  int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  ::unlink(path);
  {
    // The inner scope destroys the runner before the file is read back, so anything written during
    // its teardown is captured too.
    TaskRunner runner(mode, fd);
    body(runner);
  }
  // The runner's writes leave the file offset at the end; without the rewind the first read would
  // return 0 and the result would be empty.
  std::string out;
  ::lseek(fd, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

void every_kind_of_step(const TaskRunner& runner) {
  runner.finish_ok(runner.start_step("Reading package.json..."), "Read package.json");
  runner.finish_skipped(runner.start_step("Enabling engine-strict in .npmrc..."),
                        "Enabling engine-strict in .npmrc", "already enabled");
  runner.finish_failed(runner.start_step("Detecting lockfile..."), "Detecting lockfile");
  // The handle needs a name: a discarded temporary would be destroyed before the warning is
  // written, and the step would no longer be open at that point.
  auto dropped = runner.start_step("Parsing lockfile...");
  runner.write_line("  warning: x\n");
}

TEST(TaskRunner, LinesOfEachMode) {
  ::setenv("NO_COLOR", "1", 1);
  // The dropped step contributes its start line but no end line, and in Plain only the failure
  // keeps a mark.
  const std::pair<OutputMode, std::string> cases[] = {
      {OutputMode::Marked,
       "  ▸ Reading package.json...\n  ✓ Read package.json\n"
       "  ▸ Enabling engine-strict in .npmrc...\n"
       "  ⊘ Enabling engine-strict in .npmrc [skipped: already enabled]\n"
       "  ▸ Detecting lockfile...\n  ✗ Detecting lockfile\n"
       "  ▸ Parsing lockfile...\n  warning: x\n"},
      {OutputMode::Plain,
       "  Reading package.json...\n  Read package.json\n"
       "  Enabling engine-strict in .npmrc...\n"
       "  Enabling engine-strict in .npmrc [skipped: already enabled]\n"
       "  Detecting lockfile...\n  ✗ Detecting lockfile\n"
       "  Parsing lockfile...\n  warning: x\n"},
      // Not a terminal: no animation, each end line once.
      {OutputMode::Spinner,
       "  ✓ Read package.json\n"
       "  ⊘ Enabling engine-strict in .npmrc [skipped: already enabled]\n"
       "  ✗ Detecting lockfile\n  warning: x\n"},
      {OutputMode::Silent, ""},
  };
  for (const auto& [mode, expected] : cases) {
    EXPECT_EQ(capture(mode, every_kind_of_step), expected) << static_cast<int>(mode);
  }
  ::unsetenv("NO_COLOR");
}

TEST(TaskRunner, MarksAreStyledWhenColoursAreOn) {
  ::setenv("CLICOLOR_FORCE", "1", 1);
  EXPECT_EQ(capture(OutputMode::Marked, every_kind_of_step),
            "  \x1b[2m▸\x1b[0m Reading package.json...\n"
            "  \x1b[32m✓\x1b[0m Read package.json\n"
            "  \x1b[2m▸\x1b[0m Enabling engine-strict in .npmrc...\n"
            "  \x1b[33m⊘\x1b[0m Enabling engine-strict in .npmrc \x1b[2m[skipped: already enabled]\x1b[0m\n"
            "  \x1b[2m▸\x1b[0m Detecting lockfile...\n"
            "  \x1b[31m✗\x1b[0m Detecting lockfile\n"
            "  \x1b[2m▸\x1b[0m Parsing lockfile...\n  warning: x\n");
  // Plain lines carry no style except the failure mark.
  auto plain = capture(OutputMode::Plain, every_kind_of_step);
  EXPECT_NE(plain.find("  \x1b[31m✗\x1b[0m Detecting lockfile\n"), std::string::npos);
  // The match runs from the indent to the line feed, so a style code anywhere in the line would
  // make it fail.
  EXPECT_NE(plain.find("  Enabling engine-strict in .npmrc [skipped: already enabled]\n"), std::string::npos);
  ::unsetenv("CLICOLOR_FORCE");
}

// Both the pseudo-terminal and screen_after use this width; if they differed, the replayed rows
// would wrap elsewhere than the runner expects.
constexpr unsigned short kColumns = 40;

// The screen a terminal of kColumns columns shows after `bytes`: enough of a
// terminal for the runner's own output (carriage return, line feed, cursor
// up, erase below, lines that wrap).
std::vector<std::string> screen_after(const std::string& bytes) {
  // `row` stays below rows.size() throughout: moving down adds a row when needed, cursor up stops
  // at 0, and an erase keeps the current row.
  std::vector<std::string> rows(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      column = 0;  // the runner only ever rewrites whole rows after \r
      continue;
    }
    if (c == '\n') {
      column = 0;
      if (++row == rows.size()) rows.emplace_back();
      continue;
    }
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Reads ESC [ number letter: for "\x1b[2A", n becomes 2 and j stops at 'A'. Sequences such
      // as "\x1b[0m" have no effect on the rows.
      std::size_t j = i + 2;
      std::size_t n = 0;
      while (j < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[j]))) n = n * 10 + (bytes[j++] - '0');
      // A missing or zero count moves up one row. If the bytes end inside the sequence, bytes[j]
      // is the string's terminating null and matches neither letter.
      if (bytes[j] == 'A') row -= std::min(row, n ? n : 1);
      // Clears the whole current row, which equals a terminal's erase from the cursor only when
      // the cursor is at column 0.
      if (bytes[j] == 'J') {
        rows.resize(row + 1);
        rows[row].clear();
      }
      i = j;
      continue;
    }
    // UTF-8 continuation bytes (10xxxxxx) take no column of their own, so the three bytes of "✓"
    // count as one.
    const bool starts_char = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // The wrap waits for the next character: a line of exactly 40 columns followed by a line feed
    // takes one row, not two.
    if (starts_char && column == kColumns) {
      column = 0;
      if (++row == rows.size()) rows.emplace_back();
    }
    if (starts_char) ++column;
    // Text is appended, not placed at `column`, so a row rewritten without an erase would show the
    // old and new text joined.
    rows[row] += c;
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(TaskRunner, SpinnerAnimatesOnATerminalAndKeepsFinishedLines) {
  int master = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = kColumns;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("NO_COLOR", "1", 1);
    using namespace std::chrono_literals;
    {
      // _exit runs no destructors, so this inner scope is what ends the dropped step and the
      // runner, the step first because it was declared later.
      TaskRunner runner(OutputMode::Spinner);
      auto computing = runner.start_step("Computing engine constraints...");
      std::this_thread::sleep_for(500ms);
      runner.finish_failed(runner.start_step("Refreshing lifecycle cache..."), "Refreshing lifecycle cache");
      runner.write_line("  warning: a line long enough to wrap on a narrow terminal\n");
      std::this_thread::sleep_for(300ms);
      runner.finish_ok(std::move(computing), "Computed engine constraints");
      auto dropped = runner.start_step("Updating lockfile...");
      std::this_thread::sleep_for(200ms);
    }
    ::_exit(0);
  }
  std::string out;
  char buf[4096];
  // The output is drained before waitpid, since a child blocked on a full terminal buffer would
  // never exit. Five seconds of silence also end the loop.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has gone
    out.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));

  // Frames advance while the first step is open: several different braille
  // frames appear before its end line.
  auto before_end = out.substr(0, out.find("Computed engine constraints"));
  std::set<std::string> frames;
  // The prefix E2 A0 covers U+2800 to U+283F, and each match is one three-byte character, hence
  // the step of 3.
  for (std::size_t at = 0; (at = before_end.find("\xE2\xA0", at)) != std::string::npos; at += 3) {
    frames.insert(before_end.substr(at, 3));
  }
  EXPECT_GE(frames.size(), 4u);

  auto screen = screen_after(out);
  // Two end lines, two rows for the 58-column warning (40 + 18) and one for the dropped step. The
  // assertion also guards the indexing below.
  ASSERT_EQ(screen.size(), 5u) << out;
  // This step ended after the other one but started first, so its end line is expected on the
  // upper row.
  EXPECT_EQ(screen[0], "  ✓ Computed engine constraints");
  EXPECT_EQ(screen[1], "  ✗ Refreshing lifecycle cache");
  // A line written while a spinner runs survives its redraws, wrapped as it is.
  EXPECT_EQ(screen[2], "  warning: a line long enough to wrap on");
  EXPECT_EQ(screen[3], " a narrow terminal");
  // The dropped step stops with its running text and no mark.
  EXPECT_EQ(screen[4].substr(0, 2), "  ");
  // Bytes 2 to 4, the size of one braille frame, go unchecked because the last frame shown depends
  // on timing.
  EXPECT_EQ(screen[4].substr(5), " Updating lockfile...");
}

}  // namespace
}  // namespace zul::task_runner
