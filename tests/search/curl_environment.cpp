#include <memory>

#include <gtest/gtest.h>

#include "web/curl_global.h"

namespace {

// libcurl is initialised once for the test program, before any test starts a transfer.
class CurlEnvironment : public testing::Environment
{
public:
    void SetUp() override { curl_ = std::make_unique<web::CurlGlobal>(); }
    void TearDown() override { curl_.reset(); }

private:
    std::unique_ptr<web::CurlGlobal> curl_;
};

[[maybe_unused]] testing::Environment* const kCurl = testing::AddGlobalTestEnvironment(new CurlEnvironment);

} // namespace
