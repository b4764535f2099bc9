#include "Sheet.h"

#include "WrappedText.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace qvdesktop {

namespace {

struct WindowSheets {
    // In the order they went up.
    std::vector<Sheet*> up;
    // Whether the window was enabled before its first sheet went up: a window
    // disabled for its own reasons stays disabled after the sheets.
    bool wasEnabled = true;
};

std::map<const wxWindow*, WindowSheets>& sheetsByWindow()
{
    static std::map<const wxWindow*, WindowSheets> sheets;
    return sheets;
}

const int kTextWidth = 420;

// A window disabled under its sheets that the window manager gives the
// keyboard (a click on it does) hands it on to the sheet in front: keys given
// to the window would go nowhere.
void passActivationToSheet(wxActivateEvent& event)
{
    event.Skip();
    auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    if (!event.GetActive() || window == nullptr)
        return;
    window->CallAfter([window]() {
        Sheet* front = Sheet::frontSheetOn(window);
        if (front && front->IsShown() && window->IsActive())
            front->Raise();
    });
}

} // namespace

// ---------------------------------------------------------------------------
// Sheet

Sheet::Sheet(wxWindow* window, const wxString& title)
    : wxDialog(window, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION),
      m_window(window)
{
    // Escape is ours: a sheet ends only through its own controls.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, &Sheet::onClose, this);
    Bind(wxEVT_CHAR_HOOK, &Sheet::onCharHook, this);
}

Sheet::~Sheet()
{
    if (!m_up || !m_window)
        return;
    // Destroyed while up: its window is going away, or someone deleted the
    // sheet; the end handler does not run.
    if (takeDown() && !m_window->IsBeingDeleted())
        m_window->Enable();
}

bool Sheet::takeDown()
{
    auto& sheets = sheetsByWindow();
    auto it = sheets.find(m_window);
    if (it == sheets.end())
        return false;
    std::vector<Sheet*>& up = it->second.up;
    up.erase(std::remove(up.begin(), up.end(), this), up.end());
    if (!up.empty())
        return false;
    const bool enable = it->second.wasEnabled;
    sheets.erase(it);
    m_window->Unbind(wxEVT_ACTIVATE, &passActivationToSheet);
    return enable;
}

void Sheet::beginSheet(EndHandler onEnd)
{
    if (m_up || m_ended)
        return;
    m_onEnd = std::move(onEnd);
    m_up = true;
    if (m_window) {
        WindowSheets& entry = sheetsByWindow()[m_window];
        if (entry.up.empty()) {
            entry.wasEnabled = m_window->IsThisEnabled();
            m_window->Disable();
            m_window->Bind(wxEVT_ACTIVATE, &passActivationToSheet);
        }
        entry.up.push_back(this);
        CentreOnParent();
    } else {
        Centre();
    }
    Show();
    // Brought forward as the active window: the keys the user types next
    // are for the sheet, which shows that it has them.
    Raise();
}

void Sheet::endSheet(int returnCode)
{
    if (!m_up || m_ended)
        return;
    m_ended = true;
    m_up = false;
    const bool hadKeyboard = IsActive();
    Hide();
    if (m_window) {
        if (takeDown())
            m_window->Enable();
        // The window manager would hand the keyboard to whichever window it
        // picks (openbox: often the main window under a settings window); it
        // goes back to the window the sheet was on, as the user expects, or
        // to the next sheet still up on it, which answers for it.
        wxWindow* top = wxGetTopLevelParent(m_window);
        if (hadKeyboard && top && top->IsShown() && !top->IsBeingDeleted()) {
            if (Sheet* next = frontSheetOn(m_window))
                next->Raise();
            else
                top->Raise();
        }
    }
    EndHandler onEnd = std::move(m_onEnd);
    m_onEnd = EndHandler();
    if (onEnd)
        onEnd(returnCode);
    // Deferred by the toolkit: safe while one of our own handlers runs.
    Destroy();
}

int Sheet::sheetsUpOn(const wxWindow* window)
{
    auto& sheets = sheetsByWindow();
    auto it = sheets.find(window);
    return it == sheets.end() ? 0 : static_cast<int>(it->second.up.size());
}

Sheet* Sheet::frontSheetOn(const wxWindow* window)
{
    auto& sheets = sheetsByWindow();
    auto it = sheets.find(window);
    return it == sheets.end() || it->second.up.empty() ? nullptr : it->second.up.back();
}

bool Sheet::closeCode(int& /*returnCode*/) const
{
    return false;
}

void Sheet::onClose(wxCloseEvent& event)
{
    int code = 0;
    if (m_up && closeCode(code)) {
        endSheet(code);
        return;
    }
    if (event.CanVeto() && m_up) {
        event.Veto();
        return;
    }
    event.Skip();
}

void Sheet::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        int code = 0;
        if (m_up && closeCode(code))
            endSheet(code);
        return;
    }
    event.Skip();
}

// ---------------------------------------------------------------------------
// AlertSheet

AlertSheet::AlertSheet(wxWindow* window, const AlertTexts& texts) : Sheet(window)
{
    auto* column = new wxBoxSizer(wxVERTICAL);

    m_texts = texts;
    // The margins on both sides, and room for the window's frame.
    const int width = textWidthOn(window, kTextWidth, 2 * 16 + 16);
    m_message = new wxStaticText(this, wxID_ANY, wxString());
    wxFont bold = m_message->GetFont();
    bold.MakeBold();
    m_message->SetFont(bold);
    setWrappedText(m_message, texts.message, width);
    column->Add(m_message, 0, wxALL | wxEXPAND, 16);

    m_informative = new wxStaticText(this, wxID_ANY, wxString());
    setWrappedText(m_informative, texts.informative, width);
    column->Add(m_informative, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 16);
    if (texts.informative.empty())
        m_informative->Hide();

    wxString defaultTitle = texts.defaultButton;
    if (defaultTitle.empty() && texts.alternateButton.empty() && texts.otherButton.empty())
        defaultTitle = "OK";
    m_buttons.defaultButton = defaultTitle;
    m_buttons.alternateButton = texts.alternateButton;
    m_buttons.otherButton = texts.otherButton;

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto makeButton = [this](const wxString& title, int code) {
        auto* b = new wxButton(this, wxID_ANY, title);
        b->Bind(wxEVT_BUTTON, [this, code](wxCommandEvent&) { onButton(code); });
        return b;
    };
    if (!texts.otherButton.empty()) {
        m_other = makeButton(texts.otherButton, AlertOtherReturn);
        row->Add(m_other, 0, wxRIGHT, 8);
    }
    row->AddStretchSpacer();
    if (!texts.alternateButton.empty()) {
        m_alternate = makeButton(texts.alternateButton, AlertAlternateReturn);
        row->Add(m_alternate, 0, wxLEFT, 8);
    }
    if (!defaultTitle.empty()) {
        m_default = makeButton(defaultTitle, AlertDefaultReturn);
        row->Add(m_default, 0, wxLEFT, 8);
        m_default->SetDefault();
    }
    column->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 16);

    SetSizerAndFit(column);
    if (m_default)
        m_default->SetFocus();
}

AlertSheet* AlertSheet::show(wxWindow* window, const AlertTexts& texts, EndHandler onEnd)
{
    auto* alert = new AlertSheet(window, texts);
    alert->beginSheet(std::move(onEnd));
    return alert;
}

wxButton* AlertSheet::button(int returnCode) const
{
    switch (returnCode) {
    case AlertDefaultReturn:
        return m_default;
    case AlertAlternateReturn:
        return m_alternate;
    case AlertOtherReturn:
        return m_other;
    default:
        return nullptr;
    }
}

wxString AlertSheet::messageText() const
{
    return m_texts.message;
}

wxString AlertSheet::informativeText() const
{
    return m_texts.informative;
}

bool dismissingAnswer(const AlertTexts& buttons, int& returnCode)
{
    const std::pair<const wxString*, int> inOrder[] = {
        {&buttons.alternateButton, AlertAlternateReturn},
        {&buttons.defaultButton, AlertDefaultReturn},
        {&buttons.otherButton, AlertOtherReturn},
    };
    // The same translation as the callers' Cancel.
    const wxString cancel = wxGetTranslation("Cancel");
    for (const auto& [title, code] : inOrder) {
        if (*title == cancel) {
            returnCode = code;
            return true;
        }
    }
    for (const auto& [title, code] : inOrder) {
        if (!title->empty()) {
            returnCode = code;
            return true;
        }
    }
    return false;
}

bool AlertSheet::closeCode(int& returnCode) const
{
    return dismissingAnswer(m_buttons, returnCode);
}

void AlertSheet::onButton(int returnCode)
{
    endSheet(returnCode);
}

} // namespace qvdesktop
