#pragma once
// The message boxes of the transfer library. The library has no windows of
// its own: the application installs a hook that shows the box (and decides
// on which thread); until it does, and in tests, every box becomes a trace
// line instead, at level 1 for an error and 2 otherwise. Safe from any
// thread; the hook is called without any lock of the library held, so it may
// wait for the main thread.

#include <wx/string.h>

#include <functional>

class TransferMessageBox {
public:
    enum Icon { IconError, IconWarning, IconInformation };
    // text, caption (both already translated), icon. Every box has one OK
    // button and is centred.
    typedef std::function<void(const wxString& text, const wxString& caption, Icon icon)> Hook;

    // An empty hook goes back to logging.
    static void SetHook(Hook hook);
    static void Show(const wxString& text, const wxString& caption, Icon icon);
};
