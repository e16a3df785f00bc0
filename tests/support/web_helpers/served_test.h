#pragma once

#include <gtest/gtest.h>

#include "support/http_server/http_server.h"

namespace webtest {

// A live HTTP server on loopback for each test; it answers 200 "ok" until the test sets a handler.
class ServedTest : public ::testing::Test
{
protected:
    // The one request the server saw; a failure when it saw none or several.
    support::RecordedRequest OnlyRequest() const;
    // The latest request the server saw; a failure when it saw none.
    support::RecordedRequest LastRequest() const;

    support::HttpServer server;
};

} // namespace webtest
