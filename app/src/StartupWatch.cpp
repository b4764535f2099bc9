#include "StartupWatch.h"

#include "ApplicationShell.h"
#include "MyWebView.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/webview.h>

namespace qvapp {

void StartupWatch::watch(ApplicationShell& shell, std::function<void()> onLoaded)
{
    m_shell = &shell;
    m_onLoaded = std::move(onLoaded);
    MainFrame* frame = shell.frame();
    if (!frame || !wxTheApp)
        return;
    frame->webView()->webView()->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
        event.Skip();
        if (m_seen || event.GetURL() == "about:blank")
            return;
        m_phases.pageLoaded();
        // After every handler of the event: the page counts as loaded then.
        wxTheApp->CallAfter([this]() { onFirstLoad(); });
    });
    // Loaded already, while the start ran an event loop of its own.
    if (frame->webView()->page().isPageLoaded()) {
        m_phases.pageLoaded();
        wxTheApp->CallAfter([this]() { onFirstLoad(); });
    }
}

void StartupWatch::onFirstLoad()
{
    MainFrame* frame = m_shell ? m_shell->frame() : nullptr;
    if (m_seen || !frame || !frame->webView()->page().isPageLoaded())
        return;
    m_seen = true;
    m_phases.firstPaint(
        frame->webView()->page().run(StartupPhases::kFirstPaintScript).ToStdString());
    wxLogMessage("%s", m_phases.summary());
    if (m_onLoaded)
        m_onLoaded();
}

} // namespace qvapp
