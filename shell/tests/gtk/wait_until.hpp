#pragma once
// Waiting for a condition on the display or in the page, with a time limit.
#include <chrono>
#include <thread>

namespace corvina::testing {

// Checks `condition` every `interval` until it holds or `timeout` has passed; answers whether it held.
template <class Condition>
bool wait_until(Condition&& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// Whether `condition` holds at every check, every `interval`, for `span`: for what the screen shows, where one
// capture taken while the window repaints can show a part of it missing.
template <class Condition>
bool holds_for(Condition&& condition, std::chrono::milliseconds span,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    do {
        if (!condition()) return false;
        std::this_thread::sleep_for(interval);
    } while (std::chrono::steady_clock::now() < deadline);
    return true;
}

} // namespace corvina::testing
