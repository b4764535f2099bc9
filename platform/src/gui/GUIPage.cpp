// GUI: the calls into the editor page. Each runs synchronously on the main
// thread through the editor web view's page caller, which writes every
// argument as a JSON string literal and answers undefined and null as the
// empty text.

#include "GUI.h"

#include "MyWebView.h"

namespace qvdesktop {

MyWebView* GUI::page(const char* operation) const
{
    if (!onMainThread(operation))
        return nullptr;
    return m_webView.get();
}

wxString GUI::run(const char* operation, const char* expression)
{
    MyWebView* view = page(operation);
    return view ? view->page().run(expression) : wxString();
}

wxString GUI::call(const char* operation, const char* function, const std::vector<wxString>& args)
{
    MyWebView* view = page(operation);
    return view ? view->page().call(function, args) : wxString();
}

// ---------------------------------------------------------------------------
// Loading the page and handing it texts

void GUI::setUrlToTempDir(const wxString& pagePath)
{
    if (MyWebView* view = page("setUrlToTempDir"))
        view->loadPageFile(pagePath);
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

void GUI::applyTheme(const wxString& css, const wxString& pluginScripts, const wxString& pluginStyles)
{
    // Without a page nothing is applied, so nothing is logged either.
    if (!page("applyTheme"))
        return;
    call("applyTheme", "js_apply_theme", {css, pluginScripts, pluginStyles});
    systemLog("Parameters:" + css + ":" + pluginScripts + ":" + pluginStyles);
}

// ---------------------------------------------------------------------------
// Getters

wxString GUI::getHtml()
{
    return run("getHtml", "js_get_html()");
}

wxString GUI::getCounters()
{
    return run("getCounters", "js_get_Counters()");
}

wxString GUI::getValidation()
{
    return run("getValidation", "js_get_validation()");
}

wxString GUI::getValidationForClient()
{
    return run("getValidationForClient", "js_get_validation_for_client()");
}

wxString GUI::getValidationForServer()
{
    return run("getValidationForServer", "js_get_validation_for_server()");
}

wxString GUI::getPaymentsRules()
{
    return run("getPaymentsRules", "js_get_payments_rules()");
}

wxString GUI::getPaymentsRulesForServer()
{
    return run("getPaymentsRulesForServer", "js_get_payments_rules_for_server()");
}

wxString GUI::getConditionalRulesForServer()
{
    return run("getConditionalRulesForServer", "js_get_conditional_rules_for_server()");
}

wxString GUI::getHtmlForPreview()
{
    return run("getHtmlForPreview", "js_get_preview_html()");
}

wxString GUI::getHeadForPublish()
{
    return run("getHeadForPublish", "js_get_publish_header()");
}

wxString GUI::getManualIFrameCode()
{
    return run("getManualIFrameCode", "js_get_manual_iframe()");
}

wxString GUI::getImagesApplied()
{
    return run("getImagesApplied", "js_get_images_applied()");
}

wxString GUI::getSubscribeElements()
{
    return run("getSubscribeElements", "js_get_mailchimp_subscribe()");
}

wxString GUI::getHtmlForPublish(const wxString& base, const wxString& mode)
{
    // The page's first parameter is not used here: always the empty text.
    return call("getHtmlForPublish", "js_get_publish_body", {wxString(), base, mode});
}

wxString GUI::getExampleForPublish(const wxString& base, const wxString& mode)
{
    return call("getExampleForPublish", "js_get_publish_html", {base, mode});
}

wxString GUI::getEmbeddedCode(const wxString& address)
{
    return call("getEmbeddedCode", "js_get_embedded_code", {address});
}

wxString GUI::getColorboxHeader(const wxString& address)
{
    return call("getColorboxHeader", "js_get_colorbox_head", {address});
}

wxString GUI::getColorboxBody(const wxString& address)
{
    return call("getColorboxBody", "js_get_colorbox_body", {address});
}

wxString GUI::getFieldsType(const wxString& fieldType)
{
    return call("getFieldsType", "js_get_mailchimp_field_type", {fieldType});
}

wxString GUI::createMailchimpFields(const wxString& json)
{
    return call("createMailchimpFields", "js_create_mailchimp_fields", {json});
}

} // namespace qvdesktop
