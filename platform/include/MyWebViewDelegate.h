#pragma once
// The native object the editor page sees as "nativeApp": the one way the page
// calls the application.
//
// The delegate holds the table of the twenty-three page-callable methods, turns
// the page's texts into calls of its handler and the handler's answers into
// page values, and refuses every other name. What each method does (the
// project core, the form settings, the controller's sheets) belongs to the
// handler, which the application supplies; until it does, every call is
// refused. `platform` is answered by the delegate itself.
//
// The handler runs while the page waits for its answer: it must not call into
// the page (such calls are refused); work that needs the page afterwards is
// deferred (CallAfter). Sheets it opens return at once.

#include "NativeChannel.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace qvdesktop {

// The system log's line for an editor state on its way to or from the undo
// stack: its size, not the form itself, which is often tens of kilobytes and
// would be written out whole on every editing step.
wxString editorStateLogLine(const wxString& what, const wxString& state);

class MyWebViewDelegate : public INativeMethods {
public:
    // The operations behind the page's methods.
    class Handler {
    public:
        virtual ~Handler() = default;

        // pushUndo_: the editor state to record on the undo stack.
        virtual void pushUndo(const wxString& state) = 0;
        // projectName: the project's file name without its extension,
        // percent-encoded; empty while never saved.
        virtual wxString projectName() = 0;
        virtual void bringToFront() = 0;
        // displayAlert_: a message, possibly with "|#|" and a help address.
        virtual void displayAlert(const wxString& message) = 0;
        virtual bool canStoreInDataBase() = 0;
        virtual bool canEnablePayments() = 0;
        virtual bool canAttachToMail() = 0;
        virtual void getPredefinedList(const wxString& elementId) = 0;
        // The two halves of updateNameInSettings_ (the delegate splits the
        // page's text): the form settings get the names as received ("[a]"),
        // the mailing-list field matches get them without their brackets.
        // A removal has the empty new name and "-" respectively.
        virtual void updateNameInSettings(const wxString& oldName, const wxString& newName) = 0;
        virtual void updateNameInNewsTmp(const wxString& oldName, const wxString& newName) = 0;
        // restoreNameInSettings_: a pasted field took back the name ("[a]")
        // of a field a cut removed.
        virtual void restoreNameInSettings(const wxString& name) = 0;
        // updateOptionInSettings_: an option of the element `element` was
        // renamed from `oldOption` to `newOption` (removed: empty). The page
        // sends the three as one JSON array of texts, since an option's text
        // may hold any character.
        virtual void updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                            const wxString& newOption) = 0;
        virtual void getBackGroundImage(const wxString& elementId) = 0;
        virtual void displayAlertEnablePayments() = 0;
        virtual int32_t getColorboxAutoTime() = 0;
        virtual wxString getApplicationLanguage() = 0;
        virtual wxString validateConditionalRule(const wxString& rule) = 0;
        virtual wxString getThemeType() = 0;
        virtual bool useColorbox() = 0;
        virtual wxString obfuscate(const wxString& text) = 0;
        // getPaymentDisplay: what the published page needs to show prices,
        // as a JSON object {"currency", "symbol", "fixedprice"} from the
        // form's payment settings; the empty text while payments are off.
        virtual wxString getPaymentDisplay() = 0;
        // editCommand_: a key of the Edit menu the page took ("undo",
        // "redo", "cut", "copy", "paste", "delete"): the menu's item acts,
        // once the page's call is over. Any other text does nothing.
        virtual void editCommand(const wxString& command) = 0;
        // keysPressed: the key presses the web engine has taken for the page
        // since it loaded. The page compares them with the keys it has
        // received, to know of keys still on their way to it.
        virtual int32_t keysPressed() = 0;
    };

    // The global name of the object in the page.
    static const char* const kObjectName;
    // The answer of `platform`: "linux". The page shows its keyboard hints
    // with Ctrl for any answer other than "mac".
    static const char* const kPlatform;
    // The page-visible methods, each a selector with its colons written as
    // "_", with the number of texts it takes.
    static const std::vector<NativeMethod>& scriptMethods();

    explicit MyWebViewDelegate(Handler* handler = nullptr) : m_handler(handler) {}

    void setHandler(Handler* handler) { m_handler = handler; }
    Handler* handler() const { return m_handler; }

    NativeCall callNativeMethod(const wxString& name, const std::vector<wxString>& arguments,
                                NativeValue& answer) override;

private:
    void renameInSettings(const wxString& text);
    void optionInSettings(const wxString& text);

    Handler* m_handler;
};

} // namespace qvdesktop
