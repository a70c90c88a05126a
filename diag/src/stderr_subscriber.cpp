#include "zul/diag/stderr_subscriber.h"

#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/ansicolor_sink.h>

namespace zul::diag {

namespace {

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::debug;
}

// Writes each event in spdlog's default line format, the event's target in
// the place of the logger name: [time] [target] [level] message field=value...
class StderrSubscriber : public Subscriber {
 public:
  explicit StderrSubscriber(Filter filter)
      // The decision is the terminal's alone; TERM and colour settings play no part.
      : filter_(std::move(filter)),
        sink_(::isatty(STDERR_FILENO) ? spdlog::color_mode::always : spdlog::color_mode::never) {}

  bool enabled(std::string_view target, Level level) const override {
    return filter_.enabled(target, level);
  }

  void event(const Event& event) override {
    fmt::memory_buffer line;
    line.append(event.message);
    for (const Field& f : event.fields) {
      fmt::format_to(std::back_inserter(line), " {}={}", f.name, f.value_text());
    }
    const spdlog::details::log_msg msg(event.target, to_spdlog(event.level),
                                       std::string_view(line.data(), line.size()));
    sink_.log(msg);
    sink_.flush();
  }

 private:
  Filter filter_;
  spdlog::sinks::ansicolor_stderr_sink_mt sink_;
};

}  // namespace

bool install_stderr_subscriber() {
  std::optional<std::string_view> value;
  if (const char* v = std::getenv(kFilterVariable)) value = v;
  return install_global(std::make_unique<StderrSubscriber>(Filter::from_env_value(value)));
}

}  // namespace zul::diag
