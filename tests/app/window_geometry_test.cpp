#include <gtest/gtest.h>

#include "app/window_geometry.h"

namespace {

TEST(PlacedTopLeft, CentresWithinTheAvailableAreaAndKeepsTheTopLeftInsideIt)
{
    struct Case
    {
        const char* name;
        QRect available;
        QSize outer;
        QPoint expected;
    };
    const Case cases[] = {
        {"1024 x 768", {0, 0, 1024, 768}, {805, 587}, {109, 90}},
        {"1920 x 1080", {0, 0, 1920, 1080}, {805, 587}, {557, 246}},
        {"odd remainders drop", {0, 0, 806, 588}, {805, 587}, {0, 0}},
        {"exactly the window", {0, 0, 805, 587}, {805, 587}, {0, 0}},
        {"panel on top", {0, 27, 1024, 741}, {805, 587}, {109, 104}},
        {"1024 x 600 at 125 %", {0, 0, 819, 480}, {805, 587}, {7, 0}},
        {"1366 x 768 at 150 % under a panel", {0, 24, 910, 488}, {805, 587}, {52, 24}},
        {"narrower and lower", {0, 0, 640, 480}, {805, 587}, {0, 0}},
        {"second screen to the right", {1920, 0, 1280, 1024}, {805, 587}, {2157, 218}},
        {"screen left of and above the first", {-1280, -200, 1280, 500}, {805, 587}, {-1043, -200}},
        {"frame larger than the outer size", {0, 0, 1024, 768}, {815, 611}, {104, 78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint placed = app::PlacedTopLeft(c.available, c.outer);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(c.available.contains(placed));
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
