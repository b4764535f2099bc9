// GUI: the calls into the editor page. Each runs synchronously on the main
// thread through the editor web view's page caller, which writes every
// argument as a JSON string literal and answers undefined and null as the
// empty text.

#include "GUI.h"
#include "MyWebView.h"

#include <wx/arrstr.h>

namespace qvdesktop {

namespace {

// A style sheet longer than a file name could be is described, not shown.
constexpr size_t kLongestStyleSheetName = 255;

// The entries of a list the descriptor reader made, one a line.
size_t entries(const wxString& list)
{
    size_t count = 0;
    for (const wxString& line : wxSplit(list, '\n', '\0'))
        if (!line.Strip(wxString::both).empty())
            ++count;
    return count;
}

wxString themeLogLine(const wxString& styleSheet, const wxString& pluginScripts,
                      const wxString& pluginStyles)
{
    // A theme may carry its whole CSS in its descriptor in place of a style
    // sheet's name (the page takes a text with a brace as CSS): the log
    // names the file, or tells the size of the CSS.
    const bool inlineCss = styleSheet.Find('{') != wxNOT_FOUND ||
                           styleSheet.Find('\n') != wxNOT_FOUND ||
                           styleSheet.length() > kLongestStyleSheetName;
    const wxString sheet = inlineCss
                               ? wxString::Format("CSS of %zu characters", styleSheet.length())
                               : wxString::Format("style sheet \"%s\"", styleSheet);
    return wxString::Format("Theme applied: %s, %zu plugin scripts, %zu plugin style sheets", sheet,
                            entries(pluginScripts), entries(pluginStyles));
}

} // namespace

MyWebView* GUI::page(const char* operation) const
{
    if (!onMainThread(operation))
        return nullptr;
    return m_webView.get();
}

wxString GUI::run(const char* operation, PageFunction function)
{
    MyWebView* view = page(operation);
    return view ? view->page().run(pageFunctionCall(function)) : wxString();
}

wxString GUI::call(const char* operation, PageFunction function, const std::vector<wxString>& args)
{
    MyWebView* view = page(operation);
    return view ? view->page().call(pageFunctionName(function), args) : wxString();
}

// ---------------------------------------------------------------------------
// Loading the page and handing it texts

void GUI::setUrlToTempDir(const wxString& pagePath)
{
    if (MyWebView* view = page("setUrlToTempDir"))
        view->loadPageFile(pagePath);
}

UnreadablePart GUI::checkProjectTexts(const wxString& html, const wxString& counters)
{
    const wxString answer =
        call("checkProjectTexts", PageFunction::CheckProjectTexts, {html, counters});
    if (answer == "ok")
        return UnreadablePart::None;
    if (answer == "counters")
        return UnreadablePart::Counters;
    // A page that could not answer has not read the form either.
    return UnreadablePart::Form;
}

void GUI::setHtml(const wxString& html)
{
    if (MyWebView* view = page("setHtml"))
        view->setHtml(html);
}

void GUI::setCounters(const wxString& counters)
{
    if (MyWebView* view = page("setCounters"))
        view->setCounters(counters);
}

void GUI::setValidation(const wxString& validation)
{
    if (MyWebView* view = page("setValidation"))
        view->setValidation(validation);
}

void GUI::setPaymentsRules(const wxString& rules)
{
    if (MyWebView* view = page("setPaymentsRules"))
        view->setPaymentsRules(rules);
}

void GUI::doUndo(const wxString& html)
{
    if (MyWebView* view = page("doUndo"))
        view->doUndo(html);
}

void GUI::disabledDatabase()
{
    if (MyWebView* view = page("disabledDatabase"))
        view->disabledDatabase();
}

void GUI::disabledMailNotif()
{
    if (MyWebView* view = page("disabledMailNotif"))
        view->disabledMailNotif();
}

void GUI::refreshEditor()
{
    if (MyWebView* view = page("refreshEditor"))
        view->refreshEditor();
}

void GUI::applyTheme(const wxString& css, const wxString& pluginScripts,
                     const wxString& pluginStyles)
{
    // Without a page nothing is applied, so nothing is logged either.
    if (!page("applyTheme"))
        return;
    call("applyTheme", PageFunction::ApplyTheme, {css, pluginScripts, pluginStyles});
    systemLog(themeLogLine(css, pluginScripts, pluginStyles));
}

// ---------------------------------------------------------------------------
// Getters

wxString GUI::getHtml()
{
    return run("getHtml", PageFunction::GetHtml);
}

wxString GUI::getCounters()
{
    return run("getCounters", PageFunction::GetCounters);
}

wxString GUI::getValidation()
{
    return run("getValidation", PageFunction::GetValidation);
}

wxString GUI::getValidationForClient()
{
    return run("getValidationForClient", PageFunction::GetValidationForClient);
}

wxString GUI::getValidationForServer()
{
    return run("getValidationForServer", PageFunction::GetValidationForServer);
}

wxString GUI::getPaymentsRules()
{
    return run("getPaymentsRules", PageFunction::GetPaymentsRules);
}

wxString GUI::getPaymentsRulesForServer()
{
    return run("getPaymentsRulesForServer", PageFunction::GetPaymentsRulesForServer);
}

wxString GUI::getConditionalRulesForServer()
{
    return run("getConditionalRulesForServer", PageFunction::GetConditionalRulesForServer);
}

wxString GUI::getHtmlForPreview()
{
    return run("getHtmlForPreview", PageFunction::GetPreviewHtml);
}

wxString GUI::getHeadForPublish(const wxString& base)
{
    return call("getHeadForPublish", PageFunction::GetPublishHeader, {base});
}

wxString GUI::getManualIFrameCode()
{
    return run("getManualIFrameCode", PageFunction::GetManualIframe);
}

wxString GUI::getImagesApplied()
{
    return run("getImagesApplied", PageFunction::GetImagesApplied);
}

wxString GUI::getSubscribeElements()
{
    return run("getSubscribeElements", PageFunction::GetMailchimpSubscribe);
}

wxString GUI::getHtmlForPublish(const wxString& base, const wxString& mode)
{
    // The page's first parameter is not used here: always the empty text.
    return call("getHtmlForPublish", PageFunction::GetPublishBody, {wxString(), base, mode});
}

wxString GUI::getExampleForPublish(const wxString& base, const wxString& mode)
{
    return call("getExampleForPublish", PageFunction::GetPublishHtml, {base, mode});
}

wxString GUI::getEmbeddedCode(const wxString& address)
{
    return call("getEmbeddedCode", PageFunction::GetEmbeddedCode, {address});
}

wxString GUI::getColorboxHeader(const wxString& address)
{
    return call("getColorboxHeader", PageFunction::GetColorboxHead, {address});
}

wxString GUI::getColorboxBody(const wxString& address)
{
    return call("getColorboxBody", PageFunction::GetColorboxBody, {address});
}

wxString GUI::getFieldsType(const wxString& fieldType)
{
    return call("getFieldsType", PageFunction::GetMailchimpFieldType, {fieldType});
}

wxString GUI::createMailchimpFields(const wxString& json)
{
    return call("createMailchimpFields", PageFunction::CreateMailchimpFields, {json});
}

} // namespace qvdesktop
