/*
 * Shows the general settings of a form as a panel of wxWidgets controls and puts it behind the
 * IGeneralPanelView interface. The panel holds no settings logic: its setters and getters pass
 * plain values and list indexes to and from the controls, and user events are handed on to
 * GeneralControl. The controller then reads the panel and calls back to refill lists or enable
 * fields. The constructor builds the controls before registering the panel, and the destructor
 * takes it off the controller again.
 */
#include "GeneralPanelView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvsettings {

namespace {

// Items keep the order of the vector, so a selected index is also an index into the caller's list.
// Clear drops the selection, so the caller has to select again afterwards. Freezing spares a
// repaint for each item added.
void fillChoice(wxChoice* choice, const std::vector<wxString>& items)
{
    choice->Freeze();
    choice->Clear();
    for (const wxString& item : items)
        choice->Append(item);
    choice->Thaw();
}

class GeneralPanel : public wxPanel, public IGeneralPanelView {
public:
    GeneralPanel(wxWindow* parent, GeneralControl& control)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
          m_control(control)
    {
        SetName("GeneralPanel");
        // The order matters: setView shows settings already loaded at once, and the setters it
        // calls use the control pointers without null checks.
        build();
        m_control.setView(this);
    }

    // The controller must outlive the panel, because it is still called here. Without this call it
    // would keep a pointer to a destroyed view.
    ~GeneralPanel() override { m_control.setView(nullptr); }

    void setFormName(const wxString& name) override { m_formName->ChangeValue(name); }
    wxString formName() const override { return m_formName->GetValue(); }

    void setRegions(const std::vector<wxString>& titles) override { fillChoice(m_regions, titles); }
    // An index of -1 clears the selection, which is how the controller shows a region that is not
    // in the list; the city and theme pop-ups work alike.
    void selectRegion(int index) override { m_regions->SetSelection(index); }
    int selectedRegion() const override { return m_regions->GetSelection(); }
    void setCities(const std::vector<wxString>& titles) override { fillChoice(m_cities, titles); }
    void selectCity(int index) override { m_cities->SetSelection(index); }
    int selectedCity() const override { return m_cities->GetSelection(); }

    // SetValue sends no wxEVT_CHECKBOX, so the dependent fields do not follow by themselves; the
    // controller sets their state with setFieldEnabled.
    void setColorboxEnabled(bool on) override { m_colorbox->SetValue(on); }
    bool colorboxEnabled() const override { return m_colorbox->GetValue(); }
    void setColorboxThemes(const std::vector<wxString>& names) override
    {
        fillChoice(m_themes, names);
    }
    void selectColorboxTheme(int index) override { m_themes->SetSelection(index); }
    int selectedColorboxTheme() const override { return m_themes->GetSelection(); }
    void setAutoPopup(bool on) override { m_autoPopup->SetValue(on); }
    bool autoPopup() const override { return m_autoPopup->GetValue(); }
    void setDelayText(const wxString& text) override { m_delay->ChangeValue(text); }
    wxString delayText() const override { return m_delay->GetValue(); }

    // The theme and delay fields take their label or unit text with them, so it is greyed out
    // together with the control. The auto pop-up box carries its own label.
    void setFieldEnabled(GeneralField field, bool enabled) override
    {
        switch (field) {
        case GeneralField::ColorboxStyle:
            m_themes->Enable(enabled);
            m_themeLabel->Enable(enabled);
            break;
        case GeneralField::AutoPopup:
            m_autoPopup->Enable(enabled);
            break;
        case GeneralField::Delay:
            m_delay->Enable(enabled);
            m_delayUnit->Enable(enabled);
            break;
        }
    }

private:
    void build()
    {
        // FromDIP scales the distance to the display: where the scale factor is 2, a gap of 8
        // becomes 16.
        const int gap = FromDIP(8);
        auto* grid = new wxFlexGridSizer(2, wxSize(gap * 2, gap));
        grid->AddGrowableCol(1, 1);

        m_formName = new wxTextCtrl(this, wxID_ANY);
        m_formName->SetName("formName");
        m_formName->SetHint(_("The project's file name"));
        grid->Add(new wxStaticText(this, wxID_ANY, _("Form name:")), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        grid->Add(m_formName, 1, wxEXPAND);

        m_regions = new wxChoice(this, wxID_ANY);
        m_regions->SetName("timezoneRegions");
        m_cities = new wxChoice(this, wxID_ANY);
        m_cities->SetName("timezoneCities");
        // Room for the longest region and a long city name, without the
        // pop-ups growing with whatever they hold.
        m_regions->SetMinSize(wxSize(FromDIP(170), -1));
        m_cities->SetMinSize(wxSize(FromDIP(220), -1));
        auto* zone = new wxBoxSizer(wxHORIZONTAL);
        zone->Add(m_regions, 0, wxALIGN_CENTER_VERTICAL);
        zone->AddSpacer(gap);
        zone->Add(m_cities, 1, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(this, wxID_ANY, _("Time zone:")), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        grid->Add(zone, 1, wxEXPAND);

        m_colorbox =
            new wxCheckBox(this, wxID_ANY, _("Show the form in a lightbox (pop-up window)"));
        m_colorbox->SetName("colorboxEnable");
        // An empty cell for the label column. The grid fills two columns from left to right, so
        // without it the check box would land under the labels and shift the later rows by one
        // cell.
        grid->AddSpacer(0);
        grid->Add(m_colorbox, 0, wxTOP, gap);

        m_themes = new wxChoice(this, wxID_ANY);
        m_themes->SetName("colorboxStyle");
        m_themes->SetMinSize(wxSize(FromDIP(170), -1));
        m_themeLabel = new wxStaticText(this, wxID_ANY, _("Lightbox theme:"));
        grid->Add(m_themeLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        grid->Add(m_themes, 0);

        m_autoPopup = new wxCheckBox(this, wxID_ANY, _("Open the lightbox by itself after"));
        m_autoPopup->SetName("colorxEnableAutoPopup");
        m_delay = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_RIGHT);
        m_delay->SetName("colorboxAfterText");
        // Ten characters are just enough for 2147483647, the largest delay delayFromText returns.
        // Larger ten-digit numbers can still be typed and are capped there.
        m_delay->SetMaxLength(10);
        m_delay->SetMinSize(wxSize(FromDIP(60), -1));
        m_delayUnit = new wxStaticText(this, wxID_ANY, _("seconds"));
        // The check box, the number and the unit read as one sentence, so they share a single grid
        // cell.
        auto* delayRow = new wxBoxSizer(wxHORIZONTAL);
        delayRow->Add(m_autoPopup, 0, wxALIGN_CENTER_VERTICAL);
        delayRow->AddSpacer(gap / 2);
        delayRow->Add(m_delay, 0, wxALIGN_CENTER_VERTICAL);
        delayRow->AddSpacer(gap / 2);
        delayRow->Add(m_delayUnit, 0, wxALIGN_CENTER_VERTICAL);
        grid->AddSpacer(0);
        grid->Add(delayRow, 0);

        auto* help = new wxButton(this, wxID_HELP);
        help->SetName("generalHelp");

        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(grid, 0, wxEXPAND | wxALL, gap * 2);
        outer->Add(help, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, gap * 2);
        // Also makes the fitted size the panel's minimum, so it has to come after the controls are
        // in the sizers.
        SetSizerAndFit(outer);

        // These events come from the user alone, as SetSelection and SetValue send none. The
        // controller can therefore fill the panel without setting off its own handlers.
        m_regions->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_control.regionsComboChange(); });
        m_colorbox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_control.enableColorBox(); });
        m_autoPopup->Bind(wxEVT_CHECKBOX,
                          [this](wxCommandEvent&) { m_control.useColorboxAutoPopUp(); });
        help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_control.launchGeneralTabHelp(); });
        // Leaving either field makes the controller check the delay, which turns an empty delay
        // into "0".
        for (wxTextCtrl* field : {m_formName, m_delay}) {
            field->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
                // Focus events have to be skipped, or the native text control misses its own
                // handling of losing the focus.
                event.Skip();
                m_control.controlTextDidEndEditing();
            });
        }
    }

    // Held by reference, not owned.
    GeneralControl& m_control;
    wxTextCtrl* m_formName = nullptr;
    wxChoice* m_regions = nullptr;
    wxChoice* m_cities = nullptr;
    wxCheckBox* m_colorbox = nullptr;
    wxStaticText* m_themeLabel = nullptr;
    wxChoice* m_themes = nullptr;
    wxCheckBox* m_autoPopup = nullptr;
    wxTextCtrl* m_delay = nullptr;
    wxStaticText* m_delayUnit = nullptr;
};

} // namespace

// The parent owns the returned panel and deletes it. The panel is already registered with the
// controller, so the caller must not call setView for it.
wxWindow* createGeneralPanel(wxWindow* parent, GeneralControl& control)
{
    return new GeneralPanel(parent, control);
}

} // namespace qvsettings
