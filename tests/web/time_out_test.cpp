#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "support/http_server/http_server.h"
#include "support/web_helpers/held_answer.h"
#include "support/web_helpers/tenth_of_the_time_limits.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

// Every time-out docs/network.md's time-out table names, measured on the wire with every limit at a
// tenth of its length. The rows run side by side, so the whole table takes as long as its longest
// row: 6 s for the request object's own 60 s connect limit.
namespace {

using namespace webtest;
using support::UnansweredPort;

using Seconds = std::chrono::duration<double>;

constexpr const char* kHalfAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf";

enum class Routine { RequestObject, Socket, Page };
enum class Phase {
    Connect,    // the connection is never completed
    FirstByte,  // connected, and no byte of an answer comes
    AfterBytes, // part of the body came, then nothing
};

struct Row
{
    const char* name;
    Routine routine;
    Phase phase;
    int timeoutSeconds; // the request object's parameter
    double expected;    // seconds until the call returns, at the limits' full length
};

struct Measured
{
    double seconds = 0;
    Bytes body;
    int status = -1;
};

// The call a row makes against a place that behaves as its phase says.
Measured RunRow(const Row& row, const web::CancelToken& rescue)
{
    std::unique_ptr<UnansweredPort> unanswered;
    std::unique_ptr<HeldAnswer> held;
    std::string url;
    if (row.phase == Phase::Connect) {
        unanswered = std::make_unique<UnansweredPort>();
        url = unanswered->Url("/t");
    } else {
        held = std::make_unique<HeldAnswer>(row.phase == Phase::FirstByte ? "" : kHalfAnswer);
        url = held->Url("/t");
    }
    Measured measured;
    const auto start = std::chrono::steady_clock::now();
    switch (row.routine) {
    case Routine::RequestObject: {
        auto object = std::make_shared<web::HttpRequestObject>();
        object->SetCancelToken(rescue);
        measured.body = web::HttpRequestObjectClient(
            url, {.status = &measured.status, .timeoutSeconds = row.timeoutSeconds, .requestObject = object});
        break;
    }
    case Routine::Socket:
        measured.body = web::HttpSocketClient(url, {.cancel = rescue});
        break;
    case Routine::Page:
        measured.body = web::PageFetch(url, {.cancel = rescue});
        break;
    }
    measured.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
    return measured;
}

using TimeOuts = TenthOfTheTimeLimits;

TEST_F(TimeOuts, EveryRowOfTheTableHoldsAtATenthOfItsLength)
{
    const Row rows[] = {
        {"request object, default, connect", Routine::RequestObject, Phase::Connect, 0, 15},
        {"request object, default, no answer", Routine::RequestObject, Phase::FirstByte, 0, 15},
        {"request object, default, stall after bytes", Routine::RequestObject, Phase::AfterBytes, 0, 15},
        {"request object, 1 s, connect", Routine::RequestObject, Phase::Connect, 1, 1},
        {"request object, 1 s, stall after bytes", Routine::RequestObject, Phase::AfterBytes, 1, 1},
        {"request object, 4 s, connect", Routine::RequestObject, Phase::Connect, 4, 4},
        {"request object, 3 s, no answer", Routine::RequestObject, Phase::FirstByte, 3, 3},
        {"request object, 3 s, stall after bytes", Routine::RequestObject, Phase::AfterBytes, 3, 3},
        {"request object, own limits, connect", Routine::RequestObject, Phase::Connect, -1, 60},
        {"request object, own limits, stall after bytes", Routine::RequestObject, Phase::AfterBytes, -1, 30},
        {"socket client, connect", Routine::Socket, Phase::Connect, 0, 30},
        {"socket client, no answer", Routine::Socket, Phase::FirstByte, 0, 30},
        {"socket client, stall after bytes", Routine::Socket, Phase::AfterBytes, 0, 30},
        {"page fetch, connect", Routine::Page, Phase::Connect, 0, 30},
        {"page fetch, no answer", Routine::Page, Phase::FirstByte, 0, 30},
        {"page fetch, stall after bytes", Routine::Page, Phase::AfterBytes, 0, 30},
    };
    std::vector<web::CancelToken> rescues(std::size(rows));
    std::vector<std::future<Measured>> calls;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        calls.push_back(std::async(std::launch::async, RunRow, std::cref(rows[i]), std::cref(rescues[i])));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // A generous deadline, so that a broken time-out fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + Seconds(row.expected + 30);
        if (calls[i].wait_until(deadline) != std::future_status::ready) {
            rescues[i].Cancel();
        }
        const Measured measured = calls[i].get();
        const double expected = row.expected * kScale;
        std::printf("%-48s %6.2f s (expected %g s)\n", row.name, measured.seconds, expected);
        // No limit acts early; the multi loop's 50 ms wake and a busy machine make it act late.
        EXPECT_GE(measured.seconds, expected - 0.02);
        EXPECT_LE(measured.seconds, expected + 0.25);
        const bool keepsBytes = row.routine != Routine::RequestObject && row.phase == Phase::AfterBytes;
        EXPECT_EQ(measured.body, keepsBytes ? B("half") : Bytes{});
        if (row.routine == Routine::RequestObject) {
            EXPECT_EQ(measured.status, 0);
        }
    }
}

} // namespace
