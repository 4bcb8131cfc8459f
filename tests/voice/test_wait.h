// Polls a condition until it holds or a generous deadline passes, for tests of background workers.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vocarel::testing {

inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace vocarel::testing
