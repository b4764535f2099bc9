/*
 * Passes a message to the installed hook or, without one, writes it to the trace log; hookLock
 * guards the one hook shared by the process.
 */
#include "TransferMessageBox.h"

#include "TransferTrace.h"

#include <mutex>

namespace {

std::mutex& hookLock()
{
    static std::mutex lock;
    return lock;
}

TransferMessageBox::Hook& currentHook()
{
    static TransferMessageBox::Hook hook;
    return hook;
}

} // namespace

void TransferMessageBox::SetHook(Hook hook)
{
    std::lock_guard<std::mutex> guard(hookLock());
    currentHook() = std::move(hook);
}

void TransferMessageBox::Show(const wxString& text, const wxString& caption, Icon icon)
{
    // The hook runs as a copy outside the lock, so it may itself call Show or SetHook without a
    // deadlock.
    Hook hook;
    {
        std::lock_guard<std::mutex> guard(hookLock());
        hook = currentHook();
    }
    if (hook) {
        hook(text, caption, icon);
        return;
    }
    TW_TRACE(icon == IconError ? TS_ERROR : TS_WARNING, wxString::Format("%s: %s", caption, text));
}
