// The yardstick of the start-up benchmark: the least a wx program does to
// show a web view with a small page. It opens a frame holding one web view,
// loads the page named on its command line and quits as soon as the page has
// loaded, as `quorvel --quit-after-load` does with the editor page.
//
//   minimal_webview <page.html>
//
// On standard error it reports its phases in the form the benchmark reads
// from quorvel's verbose output (app/include/StartupPhases.h).

#include "StartupPhases.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <cstdio>

namespace {

class MinimalApp : public wxApp {
public:
    bool OnInit() override
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (argc < 2) {
            std::fprintf(stderr, "usage: minimal_webview <page.html>\n");
            return false;
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Minimal web view", wxDefaultPosition,
                                  wxSize(1200, 800));
        m_view = wxWebView::New(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        m_view->Bind(wxEVT_WEBVIEW_LOADED, &MinimalApp::onLoaded, this);
        m_view->LoadURL("file://" + argv[1]);
        frame->Show();
        m_phases.setUpDone();
        return true;
    }

private:
    void onLoaded(wxWebViewEvent& event)
    {
        if (event.GetURL() == "about:blank")
            return;
        m_phases.pageLoaded();
        // Asked once the event is handled, as quorvel asks its page.
        CallAfter([this]() {
            wxString paint;
            if (m_view->RunScript(qvapp::StartupPhases::kFirstPaintScript, &paint))
                m_phases.firstPaint(paint.ToStdString());
            std::fprintf(stderr, "%s\n", m_phases.summary().c_str());
            std::fflush(stderr);
            if (wxWindow* top = GetTopWindow())
                top->Destroy();
        });
    }

    qvapp::StartupPhases m_phases;
    wxWebView* m_view = nullptr;
};

} // namespace

wxIMPLEMENT_APP(MinimalApp);
