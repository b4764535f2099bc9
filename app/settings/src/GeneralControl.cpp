/*
 * Moves a form's general settings between the project's settings adapter and a panel view.
 * loadSettings copies the stored settings, and show fills the view as soon as both a view and
 * loaded settings are there, in whichever order they arrive. apply reads the view back, writes the
 * result through the adapter and keeps it as the new stored copy. Time zones take the most work:
 * they are stored under region and city keys but listed under translated titles, so they are
 * mapped one way in showTimezone and back in timezoneFromInterface.
 */
#include "GeneralControl.h"

#include "FormSettingsAdapter.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"

#include <algorithm>
#include <limits>

namespace qvsettings {

namespace {

// The non-empty lines of a text; a line may end in "\r\n".
std::vector<wxString> linesOf(const wxString& text)
{
    std::vector<wxString> lines;
    wxString line;
    // Ends the current line, dropping one trailing '\r' before the emptiness test so that a bare
    // "\r\n" counts as empty. "a\r\n\r\nb" gives "a" and "b".
    auto flush = [&]() {
        if (!line.empty() && line.Last() == '\r')
            line.RemoveLast();
        if (!line.empty())
            lines.push_back(line);
        line.clear();
    };
    for (wxUniChar c : text) {
        if (c == '\n')
            flush();
        else
            line += c;
    }
    // The last line may have no '\n' after it, so it is flushed here.
    flush();
    return lines;
}

// Field `n` of a ";"-separated entry; empty when the entry is shorter.
wxString fieldOf(const wxString& entry, int n)
{
    // For "a;b;c", n = 1 cuts the text to "b;c" and returns "b". With n = 3 the third pass finds
    // no ';' left in "c" and returns an empty string.
    wxString rest = entry;
    for (int i = 0; i < n; ++i) {
        if (rest.Find(';') == wxNOT_FOUND)
            return wxString();
        rest = rest.AfterFirst(';');
    }
    return rest.BeforeFirst(';');
}

// Gives -1 when the item is missing, which the pop-ups take as no selection. Of equal items the
// first one counts.
int indexOf(const std::vector<wxString>& items, const wxString& item)
{
    const auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// Turns away the -1 of an empty selection as well as an index past the end, and must come before
// any cast to size_t for indexing.
bool inRange(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

} // namespace

void GeneralControl::setView(IGeneralPanelView* view)
{
    m_view = view;
    // Settings loaded before the view existed are shown now; otherwise loadSettings shows them
    // later.
    if (m_view && m_loaded)
        show();
}

void GeneralControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    if (!m_manager)
        return;
    // Takes a copy, so edits in the view leave m_stored alone until apply.
    m_stored = *m_manager->formSettingsAdapter()->getGeneralSettings();
    m_language = m_manager->getApplicationLanguage();
    m_translated = !m_language.empty() && m_language != "en";
    m_loaded = true;
    if (m_view)
        show();
}

void GeneralControl::show()
{
    m_view->setFormName(m_stored.formname);
    showTimezone(m_stored.timezone);

    m_themes = linesOf(m_manager->getColorBoxThemes());
    m_view->setColorboxThemes(m_themes);
    m_view->selectColorboxTheme(indexOf(m_themes, m_stored.colorboxname));
    m_view->setColorboxEnabled(m_stored.colorboxenabled);
    m_view->setAutoPopup(m_stored.colorboxautoenabled);
    m_view->setDelayText(wxString::Format("%d", m_stored.colorboxautotime));
    // Must follow setAutoPopup, because the state of the delay field is worked out from the view's
    // own auto pop-up box.
    enableColorBoxFields(m_stored.colorboxenabled);
}

std::vector<GeneralControl::ZoneEntry> GeneralControl::entriesOf(const wxString& regionTitle) const
{
    std::vector<ZoneEntry> entries;
    // Only listed regions are asked for: the core's table would take in any
    // other title as a new, empty region.
    if (indexOf(m_regions, regionTitle) < 0)
        return entries;
    for (const wxString& line : linesOf(m_manager->getValuesForTimezoneRegion(regionTitle)))
        entries.push_back({fieldOf(line, 0), fieldOf(line, 1), fieldOf(line, 2)});
    return entries;
}

void GeneralControl::showTimezone(const wxString& stored)
{
    m_regions = linesOf(m_manager->getTimezonesTitles());
    m_view->setRegions(m_regions);

    wxString shown = stored;
    if (m_translated) {
        // With "es", "Other/UTC" is shown as "Otra/UTC" without a search, and is then split below
        // into region "Otra" and city "UTC".
        if (m_language == "es" && stored == "Other/UTC") {
            shown = "Otra/UTC";
        } else if (m_language == "de" && stored == "Other/UTC") {
            shown = "Andere/UTC";
        } else {
            // A city key may hold a "/" itself (Argentina/Buenos_Aires): the
            // city is everything after the region.
            const wxString regionKey = stored.BeforeFirst('/');
            const wxString cityKey = stored.AfterFirst('/');
            bool found = false;
            for (const wxString& title : m_regions) {
                const std::vector<ZoneEntry> entries = entriesOf(title);
                // The region key is read from the first entry and taken to hold for the whole
                // region. For "America/Argentina/Buenos_Aires" the region key is "America" and the
                // city key "Argentina/Buenos_Aires". If no region matches, the stored text is
                // shown as it is.
                if (entries.empty() || entries.front().regionKey != regionKey)
                    continue;
                for (const ZoneEntry& entry : entries) {
                    if (entry.cityKey == cityKey) {
                        shown = title + "/" + entry.shown;
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
        }
    }

    const wxString regionTitle = shown.BeforeFirst('/');
    const int region = indexOf(m_regions, regionTitle);
    m_view->selectRegion(region);
    // Remembered so that regionsComboChange can tell a real change from picking the same region
    // again.
    m_lastActiveRegionIndex = region;

    m_cities.clear();
    for (const ZoneEntry& entry : entriesOf(regionTitle))
        m_cities.push_back(entry.shown);
    m_view->setCities(readableCities());
    // The test for '/' is needed because AfterFirst returns an empty string without one, and that
    // could match an entry with an empty name.
    m_view->selectCity(shown.Find('/') == wxNOT_FOUND ? -1
                                                      : indexOf(m_cities, shown.AfterFirst('/')));
}

std::vector<wxString> GeneralControl::readableCities() const
{
    // The lists name cities by their zone ids ("Isle_of_Man"); the id stays
    // what is stored, the person reads words.
    std::vector<wxString> shown;
    // The loop variable is a copy, so m_cities keeps the ids. Order and length stay the same,
    // which lets the selected index of the readable list serve as an index into m_cities.
    for (wxString city : m_cities) {
        city.Replace("_", " ");
        shown.push_back(city);
    }
    return shown;
}

wxString GeneralControl::timezoneFromInterface() const
{
    const int region = m_view->selectedRegion();
    const int city = m_view->selectedCity();
    // Pop-ups that name no zone (a stored zone this installation does not
    // list) keep the stored one rather than storing half a zone.
    if (!inRange(region, m_regions.size()) || !inRange(city, m_cities.size()))
        return m_stored.timezone;

    const wxString& cityTitle = m_cities[static_cast<std::size_t>(city)];
    const wxString& regionTitle = m_regions[static_cast<std::size_t>(region)];
    // Without translation the listed names are the stored ones, so they are just joined.
    if (!m_translated)
        return regionTitle + "/" + cityTitle;

    const std::vector<ZoneEntry> entries = entriesOf(regionTitle);
    if (entries.empty())
        return "default";
    // Maps the listed city back to its key, the reverse of the search in showTimezone. A region
    // without entries, or a city not among them, is stored as "default".
    for (const ZoneEntry& entry : entries)
        if (entry.shown == cityTitle)
            return entries.front().regionKey + "/" + entry.cityKey;
    return "default";
}

std::unique_ptr<GeneralSettings> GeneralControl::dataFromInterface()
{
    auto data = std::make_unique<GeneralSettings>();
    // With no view there is nothing to read, so apply writes back the settings it already has.
    if (!m_view) {
        *data = m_stored;
        return data;
    }
    data->formname = m_view->formName();
    data->timezone = timezoneFromInterface();
    data->colorboxenabled = m_view->colorboxEnabled();
    const int theme = m_view->selectedColorboxTheme();
    // A theme that is no longer installed stays the form's choice.
    data->colorboxname = inRange(theme, m_themes.size()) ? m_themes[static_cast<std::size_t>(theme)]
                                                         : m_stored.colorboxname;
    data->colorboxautoenabled = m_view->autoPopup();
    data->colorboxautotime = delayFromText(m_view->delayText());
    return data;
}

void GeneralControl::apply()
{
    if (!m_manager)
        return;
    const std::unique_ptr<GeneralSettings> data = dataFromInterface();
    m_manager->formSettingsAdapter()->setGeneralSettings(data.get());
    // The stored copy follows what was written, since it is the fallback for a zone or theme the
    // lists do not name.
    m_stored = *data;
}

// An empty delay would be saved as 0 by delayFromText; putting "0" in the field shows the same
// value.
void GeneralControl::verifyApplyAfterValue()
{
    if (m_view && m_view->delayText().empty())
        m_view->setDelayText("0");
}

void GeneralControl::regionsComboChange()
{
    if (!m_view || !m_loaded)
        return;
    const int region = m_view->selectedRegion();
    // Picking the current region again must not refill the cities, as that would throw away the
    // chosen city.
    if (region == m_lastActiveRegionIndex)
        return;
    m_cities.clear();
    if (inRange(region, m_regions.size()))
        for (const ZoneEntry& entry : entriesOf(m_regions[static_cast<std::size_t>(region)]))
            m_cities.push_back(entry.shown);
    m_view->setCities(readableCities());
    m_view->selectCity(m_cities.empty() ? -1 : 0);
    m_lastActiveRegionIndex = region;
}

void GeneralControl::enableColorBox()
{
    if (m_view)
        enableColorBoxFields(m_view->colorboxEnabled());
}

void GeneralControl::enableColorBoxFields(bool flag)
{
    if (!m_view)
        return;
    m_view->setFieldEnabled(GeneralField::ColorboxStyle, flag);
    m_view->setFieldEnabled(GeneralField::AutoPopup, flag);
    // The delay needs both boxes. With the lightbox off and auto pop-up ticked, the tick stays but
    // the delay field is disabled.
    m_view->setFieldEnabled(GeneralField::Delay, flag && m_view->autoPopup());
}

void GeneralControl::useColorboxAutoPopUp()
{
    if (m_view)
        m_view->setFieldEnabled(GeneralField::Delay,
                                m_view->colorboxEnabled() && m_view->autoPopup());
}

void GeneralControl::controlTextDidEndEditing()
{
    verifyApplyAfterValue();
}

void GeneralControl::launchGeneralTabHelp()
{
    if (m_manager && m_host)
        m_host->displayAlert(m_manager->getLocalizedString(LS_HELP_GENERAL_SETTINGS));
}

// Reads leading blanks, one sign and then digits up to the first other character: " 12s" gives 12,
// "-5" gives 0, and text without digits gives 0.
std::int32_t GeneralControl::delayFromText(const wxString& text)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    auto it = text.begin();
    while (it != text.end() && (*it == ' ' || *it == '\t'))
        ++it;
    bool negative = false;
    if (it != text.end() && (*it == '-' || *it == '+')) {
        negative = *it == '-';
        ++it;
    }
    std::int64_t value = 0;
    for (; it != text.end() && *it >= '0' && *it <= '9'; ++it)
        value = std::min(largest, value * 10 + static_cast<std::int64_t>(*it - '0'));
    // The lightbox cannot open before the page has: a negative delay is none.
    if (negative)
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace qvsettings
