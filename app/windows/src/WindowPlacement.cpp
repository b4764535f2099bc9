#include "WindowPlacement.h"

namespace qvwindows {

WindowFrame centredOn(const WindowFrame& parent, const WindowFrame& window)
{
    WindowFrame placed = window;
    placed.x = parent.x + (parent.width - window.width) / 2;
    placed.y = parent.y + (parent.height - window.height) / 2;
    return placed;
}

} // namespace qvwindows
