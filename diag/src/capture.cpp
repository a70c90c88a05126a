/*
 * Turns each borrowed event into a CapturedEvent that owns its strings, kept in arrival order, so
 * it stays readable after the caller's buffers are gone.
 */
#include "zul/diag/capture.h"

namespace zul::diag {

void CaptureSubscriber::event(const Event& event) {
  CapturedEvent captured{std::string(event.target), event.level, std::string(event.message), {}};
  captured.fields.reserve(event.fields.size());
  // Values are kept as text: the number 18 becomes "18".
  for (const Field& f : event.fields) captured.fields.emplace_back(std::string(f.name), f.value_text());
  events_.push_back(std::move(captured));
}

std::vector<std::string> CaptureSubscriber::messages(std::string_view target) const {
  std::vector<std::string> out;
  for (const CapturedEvent& e : events_) {
    if (e.target == target) out.push_back(e.message);
  }
  return out;
}

}  // namespace zul::diag
