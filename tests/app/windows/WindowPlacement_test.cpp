#include "WindowPlacement.h"

#include <gtest/gtest.h>

using qvwindows::centredOn;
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
