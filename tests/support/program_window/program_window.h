#pragma once

#include <functional>
#include <memory>

#include "app/main_window.h"
#include "search/search_client.h"
#include "search/settings.h"

namespace support {

// The main window with the search logic bound to it, started as the program starts it:
// handlers bound, the created event run, the window shown and exposed.
struct ProgramWindow
{
    std::unique_ptr<app::MainWindow> window;
    std::unique_ptr<search::SearchClient> client;

    // False when the window did not get exposed in time.
    bool Open(const search::Settings& settings, search::Text& counterPage);
    // Closes the window, then joins the workers; safe to call when nothing is open.
    void Close();
    // Runs the event loop until every worker is done and its results are shown; false when
    // `deadlineMs` passed first.
    bool Settle(int deadlineMs);
};

// Runs the event loop until `condition` holds, checking it every millisecond; false when
// `deadlineMs` passed first. Unlike QTest::qWaitFor it never sleeps outside the event loop, so a
// meter of event-loop gaps sees only the program's own work.
bool WaitWithEventLoop(const std::function<bool()>& condition, int deadlineMs);

} // namespace support
