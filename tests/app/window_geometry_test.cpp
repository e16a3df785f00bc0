#include <gtest/gtest.h>

#include "app/window_geometry.h"

namespace {

TEST(CentredTopLeft, CentresTheOuterSizeWithIntegerDivision)
{
    struct Case
    {
        const char* name;
        QSize screen;
        QPoint expected;
    };
    const Case cases[] = {
        {"1024 x 768", {1024, 768}, {109, 90}},           {"1920 x 1080", {1920, 1080}, {557, 246}},
        {"odd remainders drop", {806, 588}, {0, 0}},      {"exactly the window", {805, 587}, {0, 0}},
        {"smaller than the window", {800, 600}, {-2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::CentredTopLeft(c.screen), c.expected);
    }
}

TEST(ClientSizeFor, GivesTheOuterSizeButHoldsEveryControl)
{
    struct Case
    {
        const char* name;
        QSize decoration;
        QSize expected;
    };
    const Case cases[] = {
        {"no decoration", {0, 0}, {805, 587}},
        {"thin frame and title", {6, 25}, {799, 562}},
        {"thick frame is capped", {16, 39}, {797, 561}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::ClientSizeFor(c.decoration), c.expected);
    }
}

} // namespace
