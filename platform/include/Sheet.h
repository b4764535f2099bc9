#pragma once
// Sheets: a dialog that belongs to one window and does not block.
//
// GTK's window-modal dialogs run their own loop until answered, which would
// stall a worker thread waiting for the main thread and every page call made
// meanwhile. A sheet is a modeless dialog over its window instead: the window
// is disabled while a sheet is up, beginSheet() returns at once, and the
// answer arrives later through the end handler with a return code.
//
// Alerts are sheets with up to three buttons: the default button answers 1,
// the alternate button 0 and the other button -1.

#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxStaticText;

namespace qvdesktop {

enum AlertReturn {
    AlertDefaultReturn = 1,
    AlertAlternateReturn = 0,
    AlertOtherReturn = -1,
};

class Sheet : public wxDialog {
public:
    using EndHandler = std::function<void(int returnCode)>;

    explicit Sheet(wxWindow* window, const wxString& title = wxString());
    ~Sheet() override;

    // Shows the sheet over its window, disables the window, gives the sheet
    // the keyboard and returns at once. A sheet begins only once.
    void beginSheet(EndHandler onEnd);

    // Ends the sheet: it is hidden, its window is enabled again when no other
    // sheet is up on it and gets the keyboard back when the sheet had it,
    // then the end handler runs once with the code and the sheet destroys
    // itself afterwards. Later calls do nothing.
    void endSheet(int returnCode);

    bool isSheetUp() const { return m_up; }
    wxWindow* sheetWindow() const { return m_window; }

    // Sheets now up on a window.
    static int sheetsUpOn(const wxWindow* window);
    // The sheet that went up last of those, or null: the one that answers
    // for the window when it is brought forward.
    static Sheet* frontSheetOn(const wxWindow* window);

protected:
    // The code of closing the sheet from the window manager or with Escape;
    // the default keeps it up.
    virtual bool closeCode(int& returnCode) const;

private:
    void onClose(wxCloseEvent& event);
    void onCharHook(wxKeyEvent& event);
    // Takes the sheet off its window's list; true when it was the last one
    // and the window, enabled before the sheets, is to be enabled again.
    bool takeDown();

    wxWindow* m_window;
    EndHandler m_onEnd;
    bool m_up = false;
    bool m_ended = false;
};

// The texts of an alert. Empty button texts leave the button out; an alert
// without any button text gets the default button "OK".
struct AlertTexts {
    wxString message;
    wxString informative;
    wxString defaultButton;
    wxString alternateButton;
    wxString otherButton;
};

// The answer an alert gives when it is put away without a choice, with
// Escape or from the window manager: on this desktop that is Cancel, the
// button so titled; without one the alternate answer, which leaves things as
// they are ("Don't Undo", "No"); without that the default button (an OK
// beside Help), or else the only button there is. False for no button.
bool dismissingAnswer(const AlertTexts& buttons, int& returnCode);

class AlertSheet : public Sheet {
public:
    // Builds the alert over `window` and begins it.
    static AlertSheet* show(wxWindow* window, const AlertTexts& texts,
                            EndHandler onEnd = EndHandler());

    // The button that answers the code; null when the alert has none.
    wxButton* button(int returnCode) const;
    // The texts as the alert was given them; on the screen they are broken
    // into lines.
    wxString messageText() const;
    wxString informativeText() const;
    wxStaticText* messageLabel() const { return m_message; }
    wxStaticText* informativeLabel() const { return m_informative; }

private:
    AlertSheet(wxWindow* window, const AlertTexts& texts);
    bool closeCode(int& returnCode) const override;
    void onButton(int returnCode);

    wxButton* m_default = nullptr;
    wxButton* m_alternate = nullptr;
    wxButton* m_other = nullptr;
    // The buttons' titles, for the answer of Escape.
    AlertTexts m_buttons;
    AlertTexts m_texts;
    wxStaticText* m_message = nullptr;
    wxStaticText* m_informative = nullptr;
};

} // namespace qvdesktop
