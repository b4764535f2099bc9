/*
 * Computes window frames by plain arithmetic on whole numbers: centred on a parent, cut to an area
 * and centred there, or cut and shifted just far enough to lie inside it.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace qvwindows {

WindowFrame centredOn(const WindowFrame& parent, const WindowFrame& window)
{
    WindowFrame placed = window;
    placed.x = parent.x + (parent.width - window.width) / 2;
    placed.y = parent.y + (parent.height - window.height) / 2;
    return placed;
}

WindowFrame fittedInto(const WindowFrame& area, const WindowFrame& window)
{
    WindowFrame cut = window;
    cut.width = std::max(0, std::min(window.width, area.width));
    cut.height = std::max(0, std::min(window.height, area.height));
    return centredOn(area, cut);
}

WindowFrame keptWithin(const WindowFrame& area, const WindowFrame& window)
{
    WindowFrame kept = window;
    kept.width = std::max(0, std::min(window.width, area.width));
    kept.height = std::max(0, std::min(window.height, area.height));
    // Uses the width already cut above. Area 0 to 100, window 30 wide at 90: min(90, 70) gives 70.
    kept.x = std::max(area.x, std::min(window.x, area.x + area.width - kept.width));
    kept.y = std::max(area.y, std::min(window.y, area.y + area.height - kept.height));
    return kept;
}

} // namespace qvwindows
