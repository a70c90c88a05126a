/*
 * Routes each event to a single subscriber: the calling thread's scoped one if set, otherwise the
 * process-wide one, otherwise nowhere. Both kinds of installation raise a shared count of active
 * subscribers, which the end of a scope lowers again.
 */
#include "zul/diag/diag.h"

namespace zul::diag {

namespace {

// Set once and never released: events may arrive until the process ends.
std::atomic<Subscriber*> global_subscriber{nullptr};
thread_local Subscriber* scoped_subscriber = nullptr;

Subscriber* current() {
  if (scoped_subscriber != nullptr) return scoped_subscriber;
  // Pairs with the exchange in install_global, so a thread that sees the pointer also sees the
  // fully built subscriber.
  return global_subscriber.load(std::memory_order_acquire);
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "trace";
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warn: return "warn";
    case Level::Error: return "error";
  }
  return "";
}

std::string Field::value_text() const {
  if (const auto* s = std::get_if<std::string_view>(&value)) return std::string(*s);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return std::to_string(std::get<std::uint64_t>(value));
}

namespace detail {

bool dispatch_enabled(std::string_view target, Level level) {
  Subscriber* s = current();
  return s != nullptr && s->enabled(target, level);
}

void dispatch(std::string_view target, Level level, std::string_view message,
              std::initializer_list<Field> fields) {
  if (Subscriber* s = current()) {
    // The event borrows its strings and fields for this call; a subscriber that keeps them has to
    // copy.
    s->event(Event{target, level, message, std::span<const Field>(fields.begin(), fields.size())});
  }
}

}  // namespace detail

bool install_global(std::unique_ptr<Subscriber> subscriber) {
  Subscriber* expected = nullptr;
  if (!global_subscriber.compare_exchange_strong(expected, subscriber.get(),
                                                 std::memory_order_acq_rel)) {
    // The unique_ptr still owns the refused subscriber and destroys it on return.
    return false;
  }
  subscriber.release();  // lives for the rest of the process
  detail::active_subscribers.fetch_add(1, std::memory_order_relaxed);
  return true;
}

ScopedSubscriber::ScopedSubscriber(Subscriber& subscriber) : previous_(scoped_subscriber) {
  scoped_subscriber = &subscriber;
  detail::active_subscribers.fetch_add(1, std::memory_order_relaxed);
}

ScopedSubscriber::~ScopedSubscriber() {
  // Scopes on a thread must end in reverse order of opening, since each restores the one it
  // displaced.
  scoped_subscriber = previous_;
  detail::active_subscribers.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace zul::diag
