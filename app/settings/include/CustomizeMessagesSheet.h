#pragma once
// The customize sheet on the screen: a heading, the template name, the code,
// a note, the form's fields with an Insert button, Cancel and OK. Escape and
// the window manager's close button cancel; Enter in the name field is OK,
// Enter in the code is a line break. A thin view: CustomizeMessagesControl
// decides everything. The sheet is a non-blocking qvdesktop::Sheet over the
// settings window, made anew each time it begins.

#include "CustomizeMessagesControl.h"
#include "Sheet.h"

#include <wx/weakref.h>

#include <memory>

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace qvsettings {

class CustomizeMessagesWindow;

class CustomizeMessagesSheet : public qvdesktop::Sheet {
public:
    CustomizeMessagesSheet(wxWindow* window, CustomizeMessagesWindow& owner);

    void arrange(const CustomizeLayout& layout);
    void showFields(const std::vector<wxString>& names);
    bool codeHasFocus() const { return m_codeLastFocused; }

    wxTextCtrl* nameField() const { return m_name; }
    wxTextCtrl* codeField() const { return m_code; }
    wxChoice* fieldMenu() const { return m_fields; }
    wxButton* insertButton() const { return m_insert; }
    wxButton* okButton() const { return m_ok; }
    wxButton* cancelButton() const { return m_cancel; }
    wxStaticText* noteLabel() const { return m_note; }
    wxStaticText* nameLabel() const { return m_nameLabel; }
    wxStaticText* bodyLabel() const { return m_bodyLabel; }
    wxStaticText* headingLabel() const { return m_heading; }

protected:
    bool closeCode(int& returnCode) const override;

private:
    void onKey(wxKeyEvent& event);

    CustomizeMessagesWindow& m_owner;
    wxStaticText* m_heading = nullptr;
    wxStaticText* m_nameLabel = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxStaticText* m_bodyLabel = nullptr;
    wxTextCtrl* m_code = nullptr;
    wxStaticText* m_note = nullptr;
    wxStaticText* m_varsLabel = nullptr;
    wxChoice* m_fields = nullptr;
    wxButton* m_insert = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_ok = nullptr;
    bool m_codeLastFocused = false;
};

// The view the controller talks to: it makes a sheet over `window` for each
// use and passes the sheet's buttons on to the controller.
class CustomizeMessagesWindow : public ICustomizeMessagesView {
public:
    // `window` (the settings window) must outlive the sheets, and this
    // object must outlive its use by `control`.
    CustomizeMessagesWindow(wxWindow* window, CustomizeMessagesControl& control);
    ~CustomizeMessagesWindow() override;
    CustomizeMessagesWindow(const CustomizeMessagesWindow&) = delete;
    CustomizeMessagesWindow& operator=(const CustomizeMessagesWindow&) = delete;

    void arrange(const CustomizeLayout& layout) override;
    void showName(const wxString& name) override;
    wxString typedName() const override;
    void showBody(const wxString& body) override;
    wxString typedBody() const override;
    void showFields(const std::vector<wxString>& names) override;
    int chosenField() const override;
    bool codeHasFocus() const override;
    void insertInCode(const wxString& text) override;
    void beginSheet() override;
    void endSheet() override;
    bool isSheetUp() const override;
    void detach() override;

    // The controller while it is there; null once it has gone.
    CustomizeMessagesControl* control() const { return m_control; }

    // The sheet while it is up; null otherwise.
    CustomizeMessagesSheet* sheet() const;

private:
    wxWindow* m_window;
    CustomizeMessagesControl* m_control;
    wxWeakRef<CustomizeMessagesSheet> m_sheet;
    // What the next sheet shows, as set while none is up.
    CustomizeLayout m_layout;
    std::vector<wxString> m_fields;
    wxString m_name;
    wxString m_body;
};

// The sheet's view over the top-level window of `panel`, made for a
// controller that has none yet; null when it has one. The panel keeps what
// it is given for as long as it lives: the panels that share the sheet
// need only one view, made by whichever comes first.
std::unique_ptr<CustomizeMessagesWindow> customizeViewFor(wxWindow* panel,
                                                          CustomizeMessagesControl& control);

} // namespace qvsettings
