// A key held down longer than the X server's repeat delay, as xdotool holds
// one when a loaded machine keeps it from running between the press and the
// release: how many presses reach a window with the keyboard. With the
// server's auto-repeat on, a person's single key typed two letters or more
// (a path typed into a file dialog came out with a letter doubled).
//   held_key_probe <milliseconds held>
// Prints the count; exits 0 when it is one.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

bool xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int held = argc > 1 ? std::atoi(argv[1]) : 1500;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "held_key_probe: no display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 100, 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window, KeyPressMask | ExposureMask | StructureNotifyMask);
    XMapRaised(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);

    if (!xdotool("keydown a"))
        return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(held));
    if (!xdotool("keyup a"))
        return 2;
    XSync(display, False);

    int presses = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_a)
            ++presses;
    }
    std::printf("%d\n", presses);
    XCloseDisplay(display);
    return presses == 1 ? 0 : 1;
}
