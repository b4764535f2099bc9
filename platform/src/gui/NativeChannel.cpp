/*
 * Lets page script call the application and receive the result as an ordinary return value. A
 * script injected at document start publishes one object whose functions pack their name and
 * arguments into a JSON array and pass it as the default text of window.prompt. The script-dialog
 * signal brings that prompt here, where the request is checked, the target called and a JSON reply
 * set as the prompt's result. The page's script stands still until then, so the application must
 * not call into the page meanwhile.
 */
#include "NativeChannel.h"

#include "Desktop.h"
#include "PageCaller.h"
#include "PageScript.h"

#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include <cstring>

namespace qvdesktop {

const char* const NativeChannel::kPromptMessage = "quorvel:native-call";

namespace {

// Returning FALSE leaves a dialog to WebKit's usual handling; TRUE keeps this channel's prompt
// from being shown. The type is tested first because only a prompt has a default text.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self)
{
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT)
        return FALSE;
    const char* message = webkit_script_dialog_get_message(dialog);
    if (!message || std::strcmp(message, NativeChannel::kPromptMessage) != 0)
        return FALSE;
    const char* request = webkit_script_dialog_prompt_get_default_text(dialog);
    const std::string reply = static_cast<NativeChannel*>(self)->answer(request ? request : "");
    webkit_script_dialog_prompt_set_text(dialog, reply.c_str());
    return TRUE;
}

// Names in log lines come from the page: keep them short.
std::string shortName(const std::string& name)
{
    return name.size() <= 64 ? name : name.substr(0, 64) + "...";
}

} // namespace

// Builds the page's side of the channel. It understands three replies: {"value":...} is returned,
// {"refused":...} is thrown as an Error, and {} gives undefined for a method without a result.
std::string NativeChannel::bootstrapScript(const std::string& objectName,
                                           const std::vector<NativeMethod>& methods)
{
    std::string names = "[";
    for (size_t i = 0; i < methods.size(); ++i) {
        if (i)
            names += ',';
        appendJsonString(names, methods[i].name);
    }
    names += ']';

    // The prompt function and JSON are taken before the page's scripts run,
    // so a page that replaces them later does not change the channel. The
    // object has no prototype: only the methods are names on it.
    std::string s;
    s += "(function(){'use strict';\n";
    s += "if(window.top!==window)return;\n";
    s += "var ask=window.prompt,stringify=JSON.stringify,parse=JSON.parse,Err=Error;\n";
    s += "var MESSAGE=" + jsonString(kPromptMessage) + ";\n";
    s += "var NAME=" + jsonString(objectName) + ";\n";
    // Null and undefined travel as empty texts and other values as String(a), because the
    // application reads an array of strings only: displayAlert_(5) sends ["displayAlert_","5"].
    s += "function send(name,args){\n"
         " var req=[name];\n"
         " for(var i=0;i<args.length;i++){var "
         "a=args[i];req.push(a===undefined||a===null?'':String(a));}\n"
         " var reply=ask.call(window,MESSAGE,stringify(req));\n"
         " if(typeof reply!=='string')throw new Err(NAME+'.'+name+': no answer');\n"
         " var r=parse(reply);\n"
         " if(r.refused!==undefined)throw new Err(NAME+'.'+name+': '+r.refused);\n"
         " return r.value;\n"
         "}\n";
    s += "var obj=Object.create(null);\n";
    s += names + ".forEach(function(n){obj[n]=function(){return send(n,arguments);};});\n";
    s += "Object.freeze(obj);\n";
    // Neither writable nor configurable, so later page scripts cannot put another object under
    // this name; the freeze above does the same for its functions.
    s += "Object.defineProperty(window,NAME,{value:obj,enumerable:true,configurable:false,writable:"
         "false});\n";
    s += "})();\n";
    return s;
}

// Must run before the page is loaded, since the script goes only into documents that start after
// it was added.
NativeChannel::NativeChannel(wxWebView* view, PageCaller& page, const wxString& objectName,
                             std::vector<NativeMethod> methods, INativeMethods* target)
    : m_view(view), m_page(page), m_methods(std::move(methods)), m_target(target)
{
    void* backend = view ? view->GetNativeBackend() : nullptr;
    if (!backend || !WEBKIT_IS_WEB_VIEW(backend)) {
        systemLog("NativeChannel: the web view has no WebKit view; " + objectName +
                  " is not published");
        return;
    }
    WebKitWebView* native = WEBKIT_WEB_VIEW(backend);
    // Keeps the WebKit view alive until the destructor has disconnected the signal and removed the
    // script, even if the wxWebView goes first.
    g_object_ref(native);
    m_native = native;

    const std::string source = bootstrapScript(toNative(objectName), m_methods);
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(native),
                                           script);
    m_script = script;

    m_signal = g_signal_connect(native, "script-dialog", G_CALLBACK(onScriptDialog), this);
}

NativeChannel::~NativeChannel()
{
    if (!m_native)
        return;
    WebKitWebView* native = static_cast<WebKitWebView*>(m_native);
    // The signal holds a bare pointer to this object, so it must be disconnected before the object
    // is gone.
    if (m_signal)
        g_signal_handler_disconnect(native, m_signal);
    if (m_script) {
        webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(native),
                                                  static_cast<WebKitUserScript*>(m_script));
        webkit_user_script_unref(static_cast<WebKitUserScript*>(m_script));
    }
    g_object_unref(native);
}

const NativeMethod* NativeChannel::find(const std::string& name) const
{
    for (const NativeMethod& m : m_methods) {
        if (name == m.name)
            return &m;
    }
    return nullptr;
}

// Counts and logs the refusal and builds the reply that makes the page's call throw. The page is
// told the reason; the shortened name goes to the log.
std::string NativeChannel::refuse(const std::string& why, const std::string& name)
{
    ++m_refused;
    systemLog(
        fromNative("Page call into the application refused (" + why + "): " + shortName(name)));
    return "{\"refused\":" + jsonString(why) + "}";
}

std::string NativeChannel::answer(const std::string& requestJson)
{
    // Held until this method returns by whichever path. Meanwhile PageCaller::evaluate refuses to
    // run: a page stopped in its prompt could not answer, and the wait would not end.
    PageCaller::PageWaiting waiting(m_page);

    std::vector<std::string> request;
    if (!readJsonStringArray(requestJson, request) || request.empty())
        return refuse("unreadable request", std::string());
    const std::string& name = request[0];
    const NativeMethod* method = find(name);
    if (!method)
        return refuse("unknown method", name);
    if (!m_target)
        return refuse("nothing answers", name);

    std::vector<wxString> arguments;
    arguments.reserve(method->arguments);
    for (unsigned i = 0; i < method->arguments; ++i)
        arguments.push_back(i + 1 < request.size() ? fromNative(request[i + 1]) : wxString());

    NativeValue value;
    // An exception must not leave this method, as it would unwind through the C code that delivers
    // the signal.
    try {
        switch (m_target->callNativeMethod(fromNative(name), arguments, value)) {
        case NativeCall::Answered:
            break;
        case NativeCall::UnknownMethod:
            return refuse("unknown method", name);
        case NativeCall::Unavailable:
            return refuse("nothing answers", name);
        }
    } catch (...) {
        // What the exception says stays here: it may carry anything.
        return refuse("failed", name);
    }

    ++m_answered;
    std::string reply = "{";
    // A text A gives {"value":"A"} and the number 5 gives {"value":5}. Monostate matches no branch
    // and leaves {}.
    if (const wxString* text = std::get_if<wxString>(&value)) {
        reply += "\"value\":";
        appendJsonString(reply, toNative(*text));
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        reply += *flag ? "\"value\":true" : "\"value\":false";
    } else if (const int32_t* number = std::get_if<int32_t>(&value)) {
        reply += "\"value\":" + std::to_string(*number);
    }
    reply += "}";
    return reply;
}

} // namespace qvdesktop
