#pragma once
// The debug events of the engine passes as a CaptureSubscriber records them,
// for the tests to say which events they expect.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zul/diag/capture.h"

namespace zul::engine {

using EventFields = std::vector<std::pair<std::string, std::string>>;

// Builds the debug events of one target.
struct DebugEvents {
  std::string_view target;

  diag::CapturedEvent operator()(std::string message, EventFields fields = {}) const {
    return {std::string(target), diag::Level::Debug, std::move(message), std::move(fields)};
  }
};

}  // namespace zul::engine
