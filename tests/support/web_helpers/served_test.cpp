#include "support/web_helpers/served_test.h"

#include <vector>

namespace webtest {

support::RecordedRequest ServedTest::OnlyRequest() const
{
    const std::vector<support::RecordedRequest> requests = server.Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? support::RecordedRequest{} : requests.back();
}

support::RecordedRequest ServedTest::LastRequest() const
{
    const std::vector<support::RecordedRequest> requests = server.Requests();
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? support::RecordedRequest{} : requests.back();
}

} // namespace webtest
