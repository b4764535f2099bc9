#pragma once
// The sheet that edits the HTML code of a message: the body of an e-mail
// template together with its name (the e-mail panels), or the payment
// confirmation page (the payment panel). A field menu inserts a form field's
// name in square brackets into the code.
//
// Main thread only. Free of the GUI library: the sheet is reached through
// ICustomizeMessagesView (CustomizeMessagesSheet.h on the screen, a fake in
// the tests). The panel that opens the sheet sets it up, begins it with an
// end handler of its own and reads the name and body back in that handler.
// OK and Cancel both end the sheet the same way; they differ only in the
// body: OK takes the edited code, Cancel keeps the body given.

#include "IFormSettingsFollower.h"

#include <wx/string.h>

#include <functional>
#include <vector>

namespace qvsettings {

// The return codes of the settings window's sheets, as qvdesktop::Sheet
// hands them to an end handler.
enum SheetReturn : int {
    SheetReturnDefault = 1,
    SheetReturnAlternate = 0,
    SheetReturnOther = -1,
};

// How the sheet is arranged: as an e-mail template editor (name row shown,
// its note optional) or as a page editor (code only).
struct CustomizeLayout {
    bool asEmail = true;
    bool withNote = false;
    wxString bodyLabel;
    wxString heading;
};

class ICustomizeMessagesView {
public:
    virtual ~ICustomizeMessagesView() = default;
    // The controller is going away: the sheet stops reporting to it.
    virtual void detach() {}

    virtual void arrange(const CustomizeLayout& layout) = 0;
    virtual void showName(const wxString& name) = 0;
    virtual wxString typedName() const = 0;
    virtual void showBody(const wxString& body) = 0;
    virtual wxString typedBody() const = 0;
    virtual void showFields(const std::vector<wxString>& names) = 0;
    // The field menu's chosen item; -1 when none.
    virtual int chosenField() const = 0;
    // Whether the code area is where the keyboard works now (or last
    // worked, when only the field menu or its button took the focus).
    virtual bool codeHasFocus() const = 0;
    // Puts the text at the code's insertion point, over its selection.
    virtual void insertInCode(const wxString& text) = 0;

    // Shows the sheet over the settings window without waiting.
    virtual void beginSheet() = 0;
    virtual void endSheet() = 0;
    virtual bool isSheetUp() const = 0;
};

class CustomizeMessagesControl {
public:
    using EndHandler = std::function<void(int returnCode)>;

    CustomizeMessagesControl() = default;
    ~CustomizeMessagesControl();
    CustomizeMessagesControl(const CustomizeMessagesControl&) = delete;
    CustomizeMessagesControl& operator=(const CustomizeMessagesControl&) = delete;

    void setView(ICustomizeMessagesView* view);
    ICustomizeMessagesView* view() const { return m_view; }

    void showAsEmail(bool asEmail, bool withNote);
    void setName(const wxString& name);
    void setBody(const wxString& body);
    // What the user typed as the name, whether the sheet ended with OK or
    // Cancel.
    wxString getName() const;
    wxString getBody() const { return m_body; }
    void fillCombo(const std::vector<wxString>& names);
    const std::vector<wxString>& fieldNames() const { return m_fields; }
    const CustomizeLayout& layout() const { return m_layout; }

    // Begins the sheet; `onEnd` runs once when OK or Cancel ends it, with
    // SheetReturnDefault for OK and SheetReturnAlternate for Cancel.
    void beginSheet(EndHandler onEnd);
    bool isSheetUp() const;

    // The controls' actions.
    void insertField();
    void endCustomizeWin();
    void cancelCustomizeWin();
    // Ends the sheet without its end handler: the panel that reloads under
    // an open sheet drops what was being edited.
    void orderOut();
    // A field renamed or removed on the form while the sheet is up: the
    // text being edited names it as the form does, the rest of what was
    // typed staying.
    void followRename(const FormSettingsChange& change);

private:
    void finish(int returnCode);

    ICustomizeMessagesView* m_view = nullptr;
    CustomizeLayout m_layout;
    std::vector<wxString> m_fields;
    wxString m_name;
    wxString m_body;
    // The name as typed when the sheet ended; the view forgets it.
    wxString m_typedName;
    bool m_up = false;
    EndHandler m_onEnd;
};

} // namespace qvsettings
