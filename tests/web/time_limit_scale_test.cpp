#include "web/time_limit_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeLimitScaling, ShortensEveryLimitWhileItLivesAndNoLimitStaysNone)
{
    struct Case
    {
        const char* name;
        long ms;
        long atATenth;
        long atHalf;
    } cases[] = {
        {"the request object's connect limit", 60'000, 6'000, 30'000},
        {"the platform's idle limit", 30'000, 3'000, 15'000},
        {"a limit that rounds", 15'005, 1'501, 7'503},
        {"a limit below a millisecond at the scale stays one", 4, 1, 2},
        {"no limit", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::ScaledLimitMs(c.ms), c.ms);
        {
            const web::TimeLimitScaling tenth(0.1);
            EXPECT_EQ(web::ScaledLimitMs(c.ms), c.atATenth);
            {
                const web::TimeLimitScaling half(0.5);
                EXPECT_EQ(web::ScaledLimitMs(c.ms), c.atHalf);
            }
            EXPECT_EQ(web::ScaledLimitMs(c.ms), c.atATenth);
        }
        EXPECT_EQ(web::ScaledLimitMs(c.ms), c.ms);
    }
}

} // namespace
