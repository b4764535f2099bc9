#pragma once
// Where a window goes when it is shown over another one: the result windows
// over the main window, a help window over its result window; and where the
// main window goes on the screen, first and when the screen's usable part
// changes. Kept free of the GUI library so the rules are tested without a
// display.

namespace qvwindows {

struct WindowFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The frame of `window` moved so that it is centred on `parent`: the parent's
// origin plus half the difference of the sizes on each axis. The size stays.
// A window larger than its parent starts left of or above it.
WindowFrame centredOn(const WindowFrame& parent, const WindowFrame& window);

// The frame of `window` on a screen whose usable part is `area`: each side cut
// to the area's, and centred on the area, so that all of it is in sight.
WindowFrame fittedInto(const WindowFrame& area, const WindowFrame& window);

// The frame of `window` once the usable part of its screen has become `area`:
// unchanged when all of it is inside; otherwise each side cut to the area's
// and the window moved no further than it takes to bring all of it inside.
WindowFrame keptWithin(const WindowFrame& area, const WindowFrame& window);

} // namespace qvwindows
