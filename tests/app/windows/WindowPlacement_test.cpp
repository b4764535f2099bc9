#include "WindowPlacement.h"

#include <gtest/gtest.h>

using qvwindows::centredOn;
using qvwindows::fittedInto;
using qvwindows::WindowFrame;

TEST(WindowPlacement, CentresOnTheParentAndKeepsTheSize)
{
    struct Case {
        WindowFrame parent;
        WindowFrame window;
        int x;
        int y;
    };
    const Case cases[] = {
        {{100, 50, 1000, 700}, {0, 0, 400, 300}, 400, 250},
        {{0, 0, 1366, 768}, {900, 900, 1366, 768}, 0, 0},
        // Larger than its parent: it starts before the parent's origin.
        {{200, 100, 400, 300}, {0, 0, 600, 500}, 100, 0},
        // Odd differences round toward the parent's origin.
        {{0, 0, 101, 101}, {0, 0, 50, 50}, 25, 25},
    };
    for (const Case& c : cases) {
        const WindowFrame placed = centredOn(c.parent, c.window);
        EXPECT_EQ(c.x, placed.x);
        EXPECT_EQ(c.y, placed.y);
        EXPECT_EQ(c.window.width, placed.width);
        EXPECT_EQ(c.window.height, placed.height);
    }
}

TEST(WindowPlacement, FitsIntoTheScreensWorkArea)
{
    struct Case {
        WindowFrame area;
        WindowFrame window;
        WindowFrame placed;
    };
    const Case cases[] = {
        // A small screen: cut to it, all of it in sight.
        {{0, 0, 1024, 768}, {0, 0, 1200, 800}, {0, 0, 1024, 768}},
        // A panel on top takes part of the screen; the rest is the area.
        {{0, 30, 1024, 738}, {0, 0, 1200, 800}, {0, 30, 1024, 738}},
        // Cut on one side only, centred on the other.
        {{0, 0, 1280, 720}, {0, 0, 1200, 800}, {40, 0, 1200, 720}},
        // Room enough: the size stays, centred.
        {{0, 0, 1920, 1080}, {0, 0, 1200, 800}, {360, 140, 1200, 800}},
        // A second screen right of the first.
        {{1920, 0, 1024, 768}, {0, 0, 1200, 800}, {1920, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        const WindowFrame placed = fittedInto(c.area, c.window);
        EXPECT_EQ(c.placed.x, placed.x);
        EXPECT_EQ(c.placed.y, placed.y);
        EXPECT_EQ(c.placed.width, placed.width);
        EXPECT_EQ(c.placed.height, placed.height);
    }
}
