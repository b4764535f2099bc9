#include "EmailPreview.h"

#include "Desktop.h"

#include <webkit2/webkit2.h>
#include <wx/sizer.h>
#include <wx/webview.h>

namespace qvsettings {

namespace {

const char* const kBlank = "about:blank";

// Nothing in a preview is for selecting or dragging.
const char* const kPreviewStyle =
    "* { -webkit-user-select: none !important; user-select: none !important;"
    " -webkit-user-drag: none !important; }";

WebKitWebView* nativeView(wxWebView* view)
{
    void* backend = view ? view->GetNativeBackend() : nullptr;
    return backend && WEBKIT_IS_WEB_VIEW(backend) ? WEBKIT_WEB_VIEW(backend) : nullptr;
}

} // namespace

struct EmailPreview::Native {
    // Every navigation and new-window request of the view comes here and
    // is decided here alone.
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return FALSE;
        auto* preview = static_cast<EmailPreview*>(data);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        const wxString address = wxString::FromUTF8(uri ? uri : "");
        const bool clicked = webkit_navigation_action_get_navigation_type(action) ==
                                 WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                             webkit_navigation_action_is_user_gesture(action);

        // A body given to showBody loads under the empty address.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !clicked &&
            preview->m_expectedLoads > 0 && address == kBlank) {
            --preview->m_expectedLoads;
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        ++preview->m_refused;
        if (clicked)
            preview->linkClicked(address);
        return TRUE;
    }
};

EmailPreview::EmailPreview(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_THEME)
{
    m_webView = wxWebView::New(this, wxID_ANY);
    m_webView->EnableContextMenu(false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_webView, 1, wxEXPAND);
    SetSizer(sizer);
    if (size != wxDefaultSize)
        SetMinSize(size);

    WebKitWebView* view = nativeView(m_webView);
    if (view == nullptr) {
        qvdesktop::systemLog("The email preview has no web engine; it stays empty");
        return;
    }
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    WebKitUserStyleSheet* style =
        webkit_user_style_sheet_new(kPreviewStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view),
                                                style);
    webkit_user_style_sheet_unref(style);

    // Nothing dropped on the preview is taken in.
    gtk_drag_dest_unset(GTK_WIDGET(view));

    // The toolkit's own policy handler would let a page navigate unless
    // told otherwise event by event; this view decides alone.
    const guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    g_signal_handlers_block_matched(
        view, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), signal, 0,
        nullptr, nullptr, m_webView);
    g_signal_connect(view, "decide-policy", G_CALLBACK(Native::decidePolicy), this);
    // The toolkit has asked for the empty page it starts with; its decision
    // comes here.
    m_expectedLoads = 1;
}

EmailPreview::~EmailPreview()
{
    if (WebKitWebView* view = nativeView(m_webView)) {
        g_signal_handlers_disconnect_by_data(view, this);
        webkit_web_view_stop_loading(view);
    }
}

void EmailPreview::showBody(const wxString& html)
{
    m_body = html;
    WebKitWebView* view = nativeView(m_webView);
    if (view == nullptr)
        return;
    ++m_expectedLoads;
    const wxScopedCharBuffer utf8 = html.utf8_str();
    webkit_web_view_load_html(view, utf8.data() ? utf8.data() : "", nullptr);
}

bool EmailPreview::isLoaded() const
{
    // Every body asked for has been let through and nothing loads any more:
    // the last one is what shows.
    WebKitWebView* view = nativeView(m_webView);
    return view && m_expectedLoads == 0 && !webkit_web_view_is_loading(view);
}

wxString EmailPreview::currentAddress() const
{
    WebKitWebView* view = nativeView(m_webView);
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return wxString::FromUTF8(uri ? uri : "");
}

wxString EmailPreview::currentTitle() const
{
    WebKitWebView* view = nativeView(m_webView);
    const char* title = view ? webkit_web_view_get_title(view) : nullptr;
    return wxString::FromUTF8(title ? title : "");
}

void EmailPreview::linkClicked(const wxString& address)
{
    // Outside the engine's callback; the opener refuses anything but http
    // and https.
    CallAfter([address]() { qvdesktop::openAddress(address); });
}

} // namespace qvsettings
