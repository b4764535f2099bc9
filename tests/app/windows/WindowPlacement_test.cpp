#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

using qvwindows::centredOn;
using qvwindows::fittedInto;
using qvwindows::keptWithin;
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

// Where the main window goes on the screen: first (fittedInto), and when the
// screen's usable part changes under it (keptWithin).
TEST(WindowPlacement, FitsIntoTheScreensWorkArea)
{
    using Rule = WindowFrame (*)(const WindowFrame&, const WindowFrame&);
    struct Case {
        Rule rule;
        WindowFrame area;
        WindowFrame window;
        WindowFrame placed;
    };
    const Case cases[] = {
        // A small screen: cut to it, all of it in sight.
        {fittedInto, {0, 0, 1024, 768}, {0, 0, 1200, 800}, {0, 0, 1024, 768}},
        // A panel on top takes part of the screen; the rest is the area.
        {fittedInto, {0, 30, 1024, 738}, {0, 0, 1200, 800}, {0, 30, 1024, 738}},
        // Cut on one side only, centred on the other.
        {fittedInto, {0, 0, 1280, 720}, {0, 0, 1200, 800}, {40, 0, 1200, 720}},
        // Room enough: the size stays, centred.
        {fittedInto, {0, 0, 1920, 1080}, {0, 0, 1200, 800}, {360, 140, 1200, 800}},
        // A second screen right of the first.
        {fittedInto, {1920, 0, 1024, 768}, {0, 0, 1200, 800}, {1920, 0, 1024, 768}},

        // The area changed, all of the window still inside: it stays where
        // it is, as it is.
        {keptWithin, {0, 0, 1600, 1200}, {200, 200, 1200, 800}, {200, 200, 1200, 800}},
        {keptWithin, {0, 30, 1024, 738}, {0, 30, 1024, 738}, {0, 30, 1024, 738}},
        // The area shrank under a window sized for the whole screen: cut to
        // it and brought inside.
        {keptWithin, {0, 0, 1024, 600}, {200, 200, 1200, 800}, {0, 0, 1024, 600}},
        // A panel came at the bottom: the window moves up as far as it must.
        {keptWithin, {0, 0, 1600, 1150}, {100, 400, 1200, 800}, {100, 350, 1200, 800}},
        // A panel came at the top: the window moves down below it.
        {keptWithin, {0, 40, 1600, 1160}, {300, 10, 1200, 800}, {300, 40, 1200, 800}},
        // Off the left and too tall: in at the left, cut to the height.
        {keptWithin, {0, 0, 1280, 720}, {-50, 0, 1200, 800}, {0, 0, 1200, 720}},
        // A second screen right of the first.
        {keptWithin, {1920, 0, 1024, 768}, {2000, 100, 1200, 800}, {1920, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        const WindowFrame placed = c.rule(c.area, c.window);
        const std::string which = (c.rule == fittedInto ? "fitted " : "kept ") +
                                  std::to_string(c.window.x) + "," + std::to_string(c.window.y);
        EXPECT_EQ(c.placed.x, placed.x) << which;
        EXPECT_EQ(c.placed.y, placed.y) << which;
        EXPECT_EQ(c.placed.width, placed.width) << which;
        EXPECT_EQ(c.placed.height, placed.height) << which;
    }
}
