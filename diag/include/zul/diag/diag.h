#pragma once
// Structured debug events: a target, a message and named fields, handed to
// the installed subscriber. With no subscriber an event costs one relaxed
// atomic load: nothing is formatted and nothing is allocated.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

namespace zul::diag {

// Most verbose first; a filter admits an event whose level is at or above it.
enum class Level { Trace, Debug, Info, Warn, Error };

std::string_view level_name(Level level);  // "trace" ... "error"

// One named field; values borrow, so building a field list never allocates.
struct Field {
  using Value = std::variant<std::string_view, std::uint64_t, bool>;

  Field(std::string_view n, std::string_view v) : name(n), value(v) {}
  Field(std::string_view n, const std::string& v) : name(n), value(std::string_view(v)) {}
  Field(std::string_view n, const char* v) : name(n), value(std::string_view(v)) {}
  Field(std::string_view n, bool v) : name(n), value(v) {}
  Field(std::string_view n, std::uint64_t v) : name(n), value(v) {}
  Field(std::string_view n, std::uint32_t v) : name(n), value(std::uint64_t{v}) {}

  std::string_view name;
  Value value;

  // The value as text: strings as they are, numbers in decimal, "true"/"false".
  std::string value_text() const;
};

struct Event {
  std::string_view target;
  Level level;
  std::string_view message;
  std::span<const Field> fields;
};

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  virtual bool enabled(std::string_view target, Level level) const = 0;
  virtual void event(const Event& event) = 0;
};

namespace detail {
// Number of installed subscribers (process-wide plus scoped ones).
inline std::atomic<int> active_subscribers{0};
bool dispatch_enabled(std::string_view target, Level level);
void dispatch(std::string_view target, Level level, std::string_view message,
              std::initializer_list<Field> fields);
}  // namespace detail

// Whether an event of this target and level would reach a subscriber.
inline bool enabled(std::string_view target, Level level) {
  return detail::active_subscribers.load(std::memory_order_relaxed) != 0 &&
         detail::dispatch_enabled(target, level);
}

// Emits one event; the message is formatted only when it will be seen.
template <typename... Args>
void event(std::string_view target, Level level, std::initializer_list<Field> fields,
           fmt::format_string<Args...> message, Args&&... args) {
  if (!enabled(target, level)) return;
  detail::dispatch(target, level, fmt::format(message, std::forward<Args>(args)...), fields);
}

template <typename... Args>
void debug(std::string_view target, std::initializer_list<Field> fields,
           fmt::format_string<Args...> message, Args&&... args) {
  event(target, Level::Debug, fields, message, std::forward<Args>(args)...);
}

// Installs the process-wide subscriber unless one is installed already; the
// first one stays for the life of the process. Returns whether this call
// installed it.
bool install_global(std::unique_ptr<Subscriber> subscriber);

// Routes this thread's events to `subscriber` (borrowed) while in scope,
// in front of the process-wide one. Meant for tests.
class ScopedSubscriber {
 public:
  explicit ScopedSubscriber(Subscriber& subscriber);
  ~ScopedSubscriber();
  ScopedSubscriber(const ScopedSubscriber&) = delete;
  ScopedSubscriber& operator=(const ScopedSubscriber&) = delete;

 private:
  Subscriber* previous_;
};

}  // namespace zul::diag
