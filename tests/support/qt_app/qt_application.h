#pragma once

#include <chrono>
#include <functional>

// Linking this file gives the test binary one QApplication for all of its tests.
namespace apptest {
void EnsureApplication();

// Waits, without running the event loop, until `condition` holds or `limit` passes: for a
// worker that must be seen blocked on the UI thread.
bool WaitWithoutEvents(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));
} // namespace apptest
