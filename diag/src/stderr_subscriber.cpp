#include "zul/diag/stderr_subscriber.h"

#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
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

class StderrSubscriber : public Subscriber {
 public:
  explicit StderrSubscriber(Filter filter) : filter_(std::move(filter)) {
    // The decision is the terminal's alone; TERM and colour settings play no part.
    const auto mode = ::isatty(STDERR_FILENO) ? spdlog::color_mode::always : spdlog::color_mode::never;
    auto sink = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(mode);
    logger_ = std::make_unique<spdlog::logger>("zul", std::move(sink));
    logger_->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %v", spdlog::pattern_time_type::utc));
    logger_->set_level(spdlog::level::trace);
    logger_->flush_on(spdlog::level::trace);
  }

  bool enabled(std::string_view target, Level level) const override {
    return filter_.enabled(target, level);
  }

  void event(const Event& event) override {
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), "{}: {}", event.target, event.message);
    for (const Field& f : event.fields) {
      fmt::format_to(std::back_inserter(line), " {}={}", f.name, f.value_text());
    }
    logger_->log(to_spdlog(event.level), std::string_view(line.data(), line.size()));
  }

 private:
  Filter filter_;
  std::unique_ptr<spdlog::logger> logger_;
};

}  // namespace

bool install_stderr_subscriber() {
  std::optional<std::string_view> value;
  if (const char* v = std::getenv(kFilterVariable)) value = v;
  return install_global(std::make_unique<StderrSubscriber>(Filter::from_env_value(value)));
}

}  // namespace zul::diag
