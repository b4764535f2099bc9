/*
 * Builds the dialogs for the notices and the warning alert out of wxWidgets controls. In the
 * notices a button or box only calls PreferencesControl through the link, and the controller
 * decides whether the notice ends; IconAlertSheet has no controller and ends itself. Controls are
 * created and bound once in the constructors. The errors and save notices get their texts and
 * final size from setNotice, which must run before each showing, while the preview and responsive
 * notices have fixed texts and need only reset() to clear the box.
 */
#include "PreferencesNotices.h"

#include "WrappedText.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

namespace qvwindows {

namespace {

const int kMargin = 16;
const int kGap = 8;
const int kTextWidth = 440;
// The longest message scrolls past this height, so that the notice fits a
// 768-pixel screen with every flag set.
const int kMessageMaxHeight = 420;

// GetFont returns a copy, so the bold and larger settings take effect only through SetFont. Call
// this before the sizer is fitted, as the font changes the size of the label.
wxStaticText* boldText(wxWindow* parent, const wxString& text, bool larger)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    wxFont font = label->GetFont();
    font.MakeBold();
    if (larger)
        font.MakeLarger();
    label->SetFont(font);
    return label;
}

wxStaticText* wrappedText(wxWindow* parent, const wxString& text)
{
    // Created empty because setWrappedText fills in the text together with its line breaks.
    auto* label = new wxStaticText(parent, wxID_ANY, wxString());
    qvdesktop::setWrappedText(label, text, qvdesktop::textWidthOn(parent, kTextWidth, 120));
    return label;
}

// Calls the controller while there is one.
template <typename Action>
void withController(const PreferencesLink& link, Action action)
{
    // Checked at each press rather than when the handler is bound, since the controller can be
    // gone while a sheet still exists. The press is then ignored.
    if (link && link->controller)
        action(*link->controller);
}

// Puts one group at the left edge and one at the right. The caller has to add the row with
// wxEXPAND, or the spacer between the groups gets no width to fill.
wxBoxSizer* buttonRow(std::initializer_list<wxButton*> left, std::initializer_list<wxButton*> right)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : left)
        row->Add(button, 0, wxRIGHT, kGap);
    row->AddStretchSpacer();
    // The gap is on the inner side of each button, so the outermost ones line up with the margin
    // of the sheet.
    for (wxButton* button : right)
        row->Add(button, 0, wxLEFT, kGap);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------

NoticeSheet::NoticeSheet(wxWindow* parent, const wxString& title) : Sheet(parent, title) {}

// Allows the sheet to close, with 0 as its code.
bool NoticeSheet::closeCode(int& returnCode) const
{
    returnCode = 0;
    return true;
}

// ---------------------------------------------------------------------------

PreviewNoticeSheet::PreviewNoticeSheet(wxWindow* parent, PreferencesLink link)
    : NoticeSheet(parent, _("Preview"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(boldText(this, _("Preview in your browser"), true), 0, wxALL, kMargin);
    column->Add(wrappedText(this, _("The preview shows how your form looks and behaves in the "
                                    "browser. Sending emails, saving data and payments work only "
                                    "once the form is exported to a web server or published.")),
                0, wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    box = new wxCheckBox(this, wxID_ANY, _("Do not show this message again"));
    column->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    cancelButton = new wxButton(this, wxID_ANY, _("Cancel"));
    previewButton = new wxButton(this, wxID_ANY, _("Preview"));
    column->Add(buttonRow({}, {cancelButton, previewButton}), 0,
                wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, kMargin);
    // The texts are complete at this point, so the size can be settled here once.
    SetSizerAndFit(column);
    previewButton->SetDefault();
    previewButton->SetFocus();

    box->Bind(wxEVT_CHECKBOX, [link](wxCommandEvent& event) {
        // Capturing the event by reference is fine because withController runs the action before
        // it returns. The preference is stored as soon as the box is clicked, even if Cancel
        // follows.
        withController(link,
                       [&](PreferencesControl& c) { c.enableAlertPreview(event.IsChecked()); });
    });
    previewButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.doPreview(); });
    });
    cancelButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.cancelPreview(); });
    });
}

// Unticks the box for the next showing. SetValue sends no checkbox event, so the stored preference
// does not change.
void PreviewNoticeSheet::reset()
{
    box->SetValue(false);
}

// ---------------------------------------------------------------------------

ErrorsNoticeSheet::ErrorsNoticeSheet(wxWindow* parent, PreferencesLink link)
    : NoticeSheet(parent, _("Check your form settings"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    headingLabel = boldText(this, wxString(), true);
    column->Add(headingLabel, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);
    // The text is kept without line breaks because Wrap writes breaks into the label. setNotice
    // starts again from this copy each time.
    m_fixedText = _("Please look at the following before your form leaves the application:");
    fixedLabel = wrappedText(this, m_fixedText);
    column->Add(fixedLabel, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);

    m_messageArea = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxVSCROLL | wxBORDER_NONE);
    // A horizontal rate of 0 turns off sideways scrolling; the area is made wide enough for the
    // message instead.
    m_messageArea->SetScrollRate(0, 10);
    messageLabel = new wxStaticText(m_messageArea, wxID_ANY, wxString());
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(messageLabel, 0, wxEXPAND);
    m_messageArea->SetSizer(inner);
    // The only item with a proportion of 1, so extra height of the sheet goes to the message.
    column->Add(m_messageArea, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kMargin);

    settingsButton = new wxButton(this, wxID_ANY, _("Settings..."));
    cancelButton = new wxButton(this, wxID_ANY, _("Cancel"));
    continueButton = new wxButton(this, wxID_ANY, _("Continue"));
    column->Add(buttonRow({settingsButton}, {cancelButton, continueButton}), 0, wxALL | wxEXPAND,
                kMargin);
    // Not fitted yet: heading and message are still empty, and setNotice works out the size.
    SetSizer(column);

    continueButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.doContinueAction(); });
    });
    cancelButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.cancelExport(); });
    });
    settingsButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.showSettingsWhenExport(); });
    });
}

// Fills the sheet and sizes it anew for each notice. The labels must be set first, because all
// measurements below are taken from them.
void ErrorsNoticeSheet::setNotice(const ErrorsNotice& notice, bool firstLayout)
{
    headingLabel->SetLabel(notice.heading);
    // The built-in texts break their own lines.
    messageLabel->SetLabel(notice.message);
    continueButton->Enable(notice.continueEnabled);
    // Enter should lead somewhere useful: when the flags block, Continue is disabled and Settings
    // becomes the default button.
    wxButton* defaultButton = notice.continueEnabled ? continueButton : settingsButton;
    defaultButton->SetDefault();
    defaultButton->SetFocus();

    const wxSize text = messageLabel->GetBestSize();
    // Room for the scrollbar is added only when it appears, so that it does not cover the text. A
    // message 600 pixels high is shown at 420 with the scrollbar width added; one of 300 is shown
    // in full with nothing added.
    const int scrollbar =
        text.y > kMessageMaxHeight ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) : 0;
    const int shown = std::min(text.y, kMessageMaxHeight);
    // The fixed text as wide as the message below it.
    fixedLabel->SetLabel(m_fixedText);
    fixedLabel->Wrap(std::max(text.x, kTextWidth));
    m_messageArea->SetMinSize(wxSize(std::max(text.x, kTextWidth) + scrollbar, shown));
    // The virtual size is the full message, while the minimum size above is only the visible part;
    // the difference is what can be scrolled.
    m_messageArea->SetVirtualSize(text);
    m_messageArea->FitInside();

    GetSizer()->SetSizeHints(this);
    const int wanted = errorsNoticeHeight(fixedLabel->GetBestSize().y,
                                          headingLabel->GetBestSize().y, shown, firstLayout);
    // The computed height may fall short of what the sizer needs, so the larger one wins: 360
    // wanted against a least height of 380 gives 380.
    const wxSize least = GetSizer()->GetMinSize();
    SetClientSize(least.x, std::max(wanted, least.y));
    // The labels may have changed while the client size stayed the same, so the children are
    // placed explicitly.
    Layout();
}

// ---------------------------------------------------------------------------

SaveNoticeSheet::SaveNoticeSheet(wxWindow* parent, PreferencesLink link)
    : NoticeSheet(parent, _("Save"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    headingLabel = boldText(this, wxString(), true);
    column->Add(headingLabel, 0, wxALL, kMargin);
    explanationLabel = new wxStaticText(this, wxID_ANY, wxString());
    column->Add(explanationLabel, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    box = new wxCheckBox(this, wxID_ANY, _("Do not show this message again"));
    column->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    cancelButton = new wxButton(this, wxID_ANY, _("Cancel"));
    saveButton = new wxButton(this, wxID_ANY, _("Save"));
    column->Add(buttonRow({}, {cancelButton, saveButton}), 0,
                wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, kMargin);
    // Fitting is left to setNotice, which brings the texts.
    SetSizer(column);
    // Return saves.
    saveButton->SetDefault();

    box->Bind(wxEVT_CHECKBOX, [link](wxCommandEvent& event) {
        withController(link, [&](PreferencesControl& c) { c.enableAlertSave(event.IsChecked()); });
    });
    saveButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.continueSave(); });
    });
    cancelButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.cancelSave(); });
    });
}

void SaveNoticeSheet::setNotice(const SaveNotice& notice)
{
    headingLabel->SetLabel(notice.heading);
    explanationLabel->SetLabel(notice.explanation);
    // SetLabel has just replaced the whole text, so no breaks from an earlier wrapping are left.
    // Wrapping has to come before the sheet is fitted, or the height would be that of a single
    // line.
    explanationLabel->Wrap(kTextWidth);
    // Each showing starts unticked. This sends no event and so stores nothing.
    box->SetValue(false);
    GetSizer()->SetSizeHints(this);
    Fit();
    saveButton->SetFocus();
}

// ---------------------------------------------------------------------------

ResponsiveNoticeSheet::ResponsiveNoticeSheet(wxWindow* parent, PreferencesLink link)
    : NoticeSheet(parent, _("Responsive theme"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(boldText(this, _("This theme is responsive"), true), 0, wxALL, kMargin);
    column->Add(wrappedText(this, _("A responsive theme fits the form to the width of the screen "
                                    "it is shown on, from phones to desktop computers. Some "
                                    "layout settings of the editor have no effect with it.")),
                0, wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    box = new wxCheckBox(this, wxID_ANY, _("Do not show this message again"));
    column->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    articleButton = new wxButton(this, wxID_ANY, _("Learn More..."));
    closeButton = new wxButton(this, wxID_ANY, _("Close"));
    column->Add(buttonRow({articleButton}, {closeButton}), 0,
                wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, kMargin);
    SetSizerAndFit(column);
    closeButton->SetDefault();
    closeButton->SetFocus();

    box->Bind(wxEVT_CHECKBOX, [link](wxCommandEvent& event) {
        withController(link,
                       [&](PreferencesControl& c) { c.enableAlertResponsive(event.IsChecked()); });
    });
    // Opens the article without closing the notice; only the Close button asks the controller to
    // end it.
    articleButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.openResponsiveArticle(); });
    });
    closeButton->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.closeAlertResponsive(); });
    });
}

void ResponsiveNoticeSheet::reset()
{
    box->SetValue(false);
}

// ---------------------------------------------------------------------------

IconAlertSheet::IconAlertSheet(wxWindow* parent, const PreferencesAlert& alert)
    : Sheet(parent, alert.message)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)),
             0, wxALL, kMargin);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    // Created empty so that the bold font is already in place when the text is wrapped; bold text
    // is wider and breaks earlier.
    wxStaticText* message = boldText(this, wxString(), false);
    qvdesktop::setWrappedText(message, alert.message,
                              qvdesktop::textWidthOn(parent, kTextWidth, 120));
    texts->Add(message, 0, wxTOP | wxRIGHT, kMargin);
    texts->Add(wrappedText(this, alert.informative), 0, wxTOP | wxRIGHT, kGap);
    row->Add(texts, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND);
    button = new wxButton(this, wxID_ANY, alert.button);
    column->Add(buttonRow({}, {button}), 0, wxALL | wxEXPAND, kMargin);
    SetSizerAndFit(column);
    button->SetDefault();
    button->SetFocus();
    // Ends the sheet directly, as there is no choice to report to a controller.
    button->Bind(wxEVT_BUTTON,
                 [this](wxCommandEvent&) { endSheet(qvdesktop::AlertDefaultReturn); });
}

// Gives the same code as the button, so the caller has one result to handle.
bool IconAlertSheet::closeCode(int& returnCode) const
{
    returnCode = qvdesktop::AlertDefaultReturn;
    return true;
}

} // namespace qvwindows
