#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "search/search_client.h"
#include "search/settings.h"
#include "support/fake_controls/eventing_controls.h"
#include "support/http_server/http_server.h"
#include "support/router/router.h"

namespace searchtest {

// A search client on recording controls, against a routed loopback server that answers "fallback"
// where no route fits. The client is made on first use, so a test may change the settings and the
// skin hook before.
class ServedClientTest : public testing::Test
{
protected:
    // `deadline`: how long WaitIdle waits before it fails the test.
    explicit ServedClientTest(std::chrono::seconds deadline) : deadline_(deadline) {}

    void SetUp() override;

    search::SearchClient& Client();
    void WaitIdle();
    // Chooses the hit on `row` of the results list, as a click does.
    void ChooseHit(int row);

    const std::chrono::seconds deadline_;
    Router router_; // outlives the server, whose threads call it
    support::HttpServer server_;
    support::EventingControls controls_;
    search::Settings settings_;
    search::Text counterPage_;
    search::SearchClient::AttachHook attachHook_;
    std::unique_ptr<search::SearchClient> client_; // last: joined before the rest goes
};

} // namespace searchtest
