#include "support/served_client/served_client_test.h"

namespace searchtest {

void ServedClientTest::SetUp()
{
    router_.Attach(server_);
    settings_.serviceBase = server_.BaseUrl();
    router_.On("/", Page("fallback"));
}

search::SearchClient& ServedClientTest::Client()
{
    if (!client_) {
        client_ = std::make_unique<search::SearchClient>(controls_, settings_, counterPage_, attachHook_);
        controls_.SetHandlers(client_.get());
    }
    return *client_;
}

void ServedClientTest::WaitIdle()
{
    ASSERT_TRUE(Client().WaitIdle(deadline_));
}

void ServedClientTest::ChooseHit(int row)
{
    controls_.SetCurrentRow(search::ControlId::超级列表框1, row);
    Client().OnHitChosen();
}

} // namespace searchtest
