#pragma once
// A subscriber that records every event, for tests.

#include <string>
#include <utility>
#include <vector>

#include "zul/diag/diag.h"

namespace zul::diag {

struct CapturedEvent {
  std::string target;
  Level level;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;  // name, value text

  friend bool operator==(const CapturedEvent&, const CapturedEvent&) = default;
};

class CaptureSubscriber : public Subscriber {
 public:
  bool enabled(std::string_view, Level) const override { return true; }
  void event(const Event& event) override;

  const std::vector<CapturedEvent>& events() const { return events_; }
  // The messages of the events of one target, in order.
  std::vector<std::string> messages(std::string_view target) const;
  void clear() { events_.clear(); }

 private:
  std::vector<CapturedEvent> events_;
};

}  // namespace zul::diag
