#pragma once

#include <gtest/gtest.h>

#include "web/time_limit_scale.h"

namespace webtest {

// Every time limit of a transfer at a tenth of its length while the test runs, so a table of
// 15-, 30- and 60-second limits is seen to act in a few seconds.
class TenthOfTheTimeLimits : public ::testing::Test
{
protected:
    static constexpr double kScale = 0.1;

private:
    web::TimeLimitScaling scaling_{kScale};
};

} // namespace webtest
