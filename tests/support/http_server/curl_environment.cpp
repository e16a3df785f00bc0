#include <gtest/gtest.h>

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
        curl_ = std::make_unique<web::CurlGlobal>(web::CurlGlobal::Options{.extraTrustedPem = support::TestCaPem()});
    }
    void TearDown() override { curl_.reset(); }

private:
    std::unique_ptr<web::CurlGlobal> curl_;
};

[[maybe_unused]] const auto* const kCurlEnvironment = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

} // namespace
