#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/http_server/http_server.h"
#include "web/curl_global.h"

namespace {

// libcurl is initialised once for the test program, before any test starts a thread. It trusts
// the test CA besides the system's, and keeps connections for reuse as the program does.
class CurlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The tests speak to loopback servers; a proxy set for the machine that runs them must not
        // take their requests (the proxy tests set their own).
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "ALL_PROXY", "NO_PROXY"})
            unsetenv(name);
        curl_ = std::make_unique<web::CurlGlobal>(web::CurlGlobal::Options{.extraTrustedPem = support::TestCaPem()});
    }
    void TearDown() override { curl_.reset(); }

private:
    std::unique_ptr<web::CurlGlobal> curl_;
};

[[maybe_unused]] const auto* const kCurlEnvironment = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

} // namespace
