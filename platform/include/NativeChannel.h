#pragma once
// The page's synchronous calls into a native object.
//
// The object is published in the page's window under a global name, with one
// function per method and nothing else (no inherited names either). A script
// injected before the page's own scripts defines it on every load, so the
// page finds it from its first line on.
//
// A call goes out through the page's prompt() with a fixed message and the
// request as JSON (the method name and the arguments as texts); the web
// view's "script-dialog" signal is answered at once by this channel, so the
// page's script gets the answer as the return value of the method. That
// works at the top of the event loop and nested inside a native call into the
// page alike. The channel refuses every name that is not one of its methods;
// the page then sees an exception.
//
// While a method runs, the page waits for its answer: page calls made from
// the method are refused (see PageCaller), so a method that needs the page
// afterwards defers that work (CallAfter).

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class wxWebView;

namespace qvdesktop {

class PageCaller;

// An answer to the page: none, a text, a truth value or a 32-bit integer.
using NativeValue = std::variant<std::monostate, wxString, bool, int32_t>;

struct NativeMethod {
    const char* name;
    // Text arguments the method takes; missing ones arrive as the empty
    // text, extra ones are dropped.
    unsigned arguments;
};

enum class NativeCall {
    Answered,
    UnknownMethod, // not a method of the object: refused
    Unavailable,   // a method, but nothing can answer it now: refused
};

// What answers the calls.
class INativeMethods {
public:
    virtual ~INativeMethods() = default;
    // Runs the method and sets the answer.
    virtual NativeCall callNativeMethod(const wxString& name,
                                        const std::vector<wxString>& arguments,
                                        NativeValue& answer) = 0;
};

class NativeChannel {
public:
    // The message of the page's prompt() that carries a call.
    static const char* const kPromptMessage;

    // Publishes `objectName` with `methods` in every page the view loads from
    // now on. `target` may be set later; until then every call is refused.
    NativeChannel(wxWebView* view, PageCaller& page, const wxString& objectName,
                  std::vector<NativeMethod> methods, INativeMethods* target = nullptr);
    ~NativeChannel();
    NativeChannel(const NativeChannel&) = delete;
    NativeChannel& operator=(const NativeChannel&) = delete;

    void setTarget(INativeMethods* target) { m_target = target; }

    // The answer to one request, as the JSON text the page reads:
    // {"value":...} for an answer (no member for none) or {"refused":"..."}.
    // The page waits meanwhile: page calls are refused until it returns.
    std::string answer(const std::string& requestJson);

    // The script that defines the object in a page.
    static std::string bootstrapScript(const std::string& objectName,
                                       const std::vector<NativeMethod>& methods);

    // Calls answered and refused since the channel was made.
    unsigned long answeredCalls() const { return m_answered; }
    unsigned long refusedCalls() const { return m_refused; }

private:
    const NativeMethod* find(const std::string& name) const;
    std::string refuse(const std::string& why, const std::string& name);

    wxWebView* m_view;
    PageCaller& m_page;
    std::vector<NativeMethod> m_methods;
    INativeMethods* m_target;
    void* m_native = nullptr;
    void* m_script = nullptr;
    unsigned long m_signal = 0;
    unsigned long m_answered = 0;
    unsigned long m_refused = 0;
};

} // namespace qvdesktop
