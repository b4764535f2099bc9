#pragma once
// The General panel of the form settings window: the form's name, its time
// zone (a region and a city), and the lightbox the form may open in, by
// itself after a delay.
//
// Main thread only. Free of the GUI library: the controls are reached through
// IGeneralPanelView, which the wx panel of GeneralPanelView implements and a
// test fakes. In an interface language other than English the time-zone
// pop-ups show translated names while the stored value keeps the English
// keys.

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>
#include <vector>

namespace qvsettings {

class GeneralControl;

// The panel's controls that are switched on and off.
enum class GeneralField {
    ColorboxStyle,
    AutoPopup,
    Delay,
};

// The General panel's controls. Pop-ups are addressed by position; -1 means
// nothing is chosen. Setting a value never reports back to the controller:
// only the user's own changes do (through the controller's actions).
class IGeneralPanelView {
public:
    virtual ~IGeneralPanelView() = default;

    virtual void setFormName(const wxString& name) = 0;
    virtual wxString formName() const = 0;

    virtual void setRegions(const std::vector<wxString>& titles) = 0;
    virtual void selectRegion(int index) = 0;
    virtual int selectedRegion() const = 0;
    virtual void setCities(const std::vector<wxString>& titles) = 0;
    virtual void selectCity(int index) = 0;
    virtual int selectedCity() const = 0;

    virtual void setColorboxEnabled(bool on) = 0;
    virtual bool colorboxEnabled() const = 0;
    virtual void setColorboxThemes(const std::vector<wxString>& names) = 0;
    virtual void selectColorboxTheme(int index) = 0;
    virtual int selectedColorboxTheme() const = 0;
    virtual void setAutoPopup(bool on) = 0;
    virtual bool autoPopup() const = 0;
    virtual void setDelayText(const wxString& text) = 0;
    virtual wxString delayText() const = 0;

    virtual void setFieldEnabled(GeneralField field, bool enabled) = 0;
};

class GeneralControl : public SettingsPanel {
public:
    // The view the panel shows itself in; null detaches it. A panel that was
    // loaded before its view came shows what it loaded at once.
    void setView(IGeneralPanelView* view);

    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    // A new record from the controls (the model's defaults where the panel
    // has no control). Without a view: what was loaded, unchanged.
    std::unique_ptr<GeneralSettings> dataFromInterface();

    // An empty lightbox delay becomes "0".
    void verifyApplyAfterValue();

    // --- the controls' actions ----------------------------------------------
    // A region other than the one shown lists its cities and chooses the
    // first, as a freshly filled pop-up does.
    void regionsComboChange();
    void enableColorBox();
    void enableColorBoxFields(bool flag);
    void useColorboxAutoPopUp();
    // A text field of the panel has ended editing.
    void controlTextDidEndEditing();
    void launchGeneralTabHelp();

    // Whether the time-zone pop-ups show translated names.
    bool translatedMode() const { return m_translated; }
    int lastActiveRegionIndex() const { return m_lastActiveRegionIndex; }

    // The stored delay of a typed text: the value of its leading digits
    // (after blanks and a sign), 0 when there are none or the value is
    // negative, and at most the largest value the document holds.
    static std::int32_t delayFromText(const wxString& text);

private:
    // One entry of a region's list: the city as shown, the city's key, the
    // region's key.
    struct ZoneEntry {
        wxString shown;
        wxString cityKey;
        wxString regionKey;
    };

    std::vector<ZoneEntry> entriesOf(const wxString& regionTitle) const;
    void show();
    void showTimezone(const wxString& stored);
    wxString timezoneFromInterface() const;
    // m_cities as the city pop-up shows them.
    std::vector<wxString> readableCities() const;

    IGeneralPanelView* m_view = nullptr;
    bool m_loaded = false;
    bool m_translated = false;
    wxString m_language;
    // What was loaded: kept for what the panel has no control for, and for a
    // time zone the pop-ups cannot show.
    GeneralSettings m_stored;
    std::vector<wxString> m_regions;
    // The cities of the region at m_lastActiveRegionIndex, as listed (what a
    // stored zone names in the interface's language).
    std::vector<wxString> m_cities;
    std::vector<wxString> m_themes;
    int m_lastActiveRegionIndex = 0;
};

} // namespace qvsettings
