#pragma once
// The mailing-list panel and its field-matching sheet inside the real settings
// window controller (its real panel set) over the real project core: a
// recording window, fake views of the panel and the sheet, an editor page
// whose answers the test sets per field type, and a mailing-list reader that
// answers without the network and notes what the panel showed while it read.

#include "FieldsMatchingWindowControl.h"
#include "NewsLetterControl.h"
#include "SettingsControllerFixture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mailingtest {

using qvsettings::FieldsMatchingWindowControl;
using qvsettings::NewsLetterControl;

// The page's answers: candidates by field type, like the editor page's
// getMailchimpFieldType.
class PageGui : public RecordingGui {
public:
    wxString getFieldsType(const wxString& fieldType) override
    {
        RecordingGui::getFieldsType(fieldType);
        const auto it = candidates.find(fieldType);
        return it == candidates.end() ? wxString() : it->second;
    }
    std::map<wxString, wxString> candidates;
};

// The panel's controls as a person leaves them.
class FakeNewsLetterView : public qvsettings::INewsLetterPanelView {
public:
    void setApiKey(const wxString& k) override { key = k; }
    void setApiKeyHint(const wxString& h) override { keyHint = h; }
    wxString apiKey() const override { return key; }
    void setGoButton(const wxString& title, bool enabled) override
    {
        goTitle = title;
        goEnabled = enabled;
    }
    void setRefreshButton(const wxString& title, bool enabled) override
    {
        refreshTitle = title;
        refreshEnabled = enabled;
    }
    void reloadTable() override { ++tableReloads; }
    int selectedRow() const override { return selected; }
    void deselectAll() override { selected = -1; }
    void showWorking(bool w) override { working = w; }
    void detach() override { detached = true; }

    wxString key;
    wxString keyHint;
    wxString goTitle;
    bool goEnabled = false;
    wxString refreshTitle = "Refresh";
    bool refreshEnabled = true;
    int selected = -1;
    int tableReloads = 0;
    bool working = false;
    bool detached = false;
};

// The sheet: up from beginSheet until it ends, as the real one.
class FakeSheet : public qvsettings::IFieldsMatchingView {
public:
    explicit FakeSheet(FieldsMatchingWindowControl& control) : m_control(control) {}
    void beginSheet() override { up = true; }
    void endSheet() override
    {
        up = false;
        ++ends;
        m_control.sheetEnded(this);
    }
    void reloadListName() override {}
    void reloadTable() override { ++tableReloads; }
    void reloadConditions() override {}
    void reloadOptin() override {}
    void reloadCreationButton() override {}

    bool up = false;
    int ends = 0;
    int tableReloads = 0;

private:
    FieldsMatchingWindowControl& m_control;
};

// The account's lists as the reader answers them, and what the panel showed
// while the reader was busy.
class FakeReader : public IMailingListReader {
public:
    struct Seen {
        wxString key;
        wxString goTitle;
        bool goEnabled = true;
        wxString refreshTitle;
        bool refreshEnabled = true;
        bool working = false;
    };
    bool GetSettings(const wxString& apiKey, MailChimpSettings& out) override
    {
        Seen s;
        s.key = apiKey;
        if (view) {
            s.goTitle = view->goTitle;
            s.goEnabled = view->goEnabled;
            s.refreshTitle = view->refreshTitle;
            s.refreshEnabled = view->refreshEnabled;
            s.working = view->working;
        }
        seen.push_back(s);
        if (!answers)
            return false;
        out.lists = account.lists;
        return true;
    }
    bool answers = true;
    MailChimpSettings account;
    FakeNewsLetterView* view = nullptr;
    std::vector<Seen> seen;
};

inline MailChimpFields field(const wxString& tag, const wxString& type, bool required = false,
                             const wxString& match = wxString())
{
    MailChimpFields f;
    f.tag = tag;
    f.name = tag;
    f.field_type = type;
    f.req = required;
    f.qv_name = match;
    return f;
}

inline MailChimpList list(const wxString& id, const wxString& name,
                          std::vector<MailChimpFields> fields = {}, bool present = false)
{
    MailChimpList l;
    l.listid = id;
    l.name = name;
    l.is_present = present;
    l.merge_tags = std::move(fields);
    return l;
}

// The real window controller with its real panels; the page and the reader
// stand in for the editor and the network.
class MailingListTest : public settingstest::SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        // The project core over the page that answers by field type.
        pm.reset();
        pm = std::make_unique<ProjectManager>(files.get(), &pageGui, "en");
        pm->setSettingsUI(&settingsUI);
        pm->newProject();
        pm->setMailingListReader(&reader);
        // What the editor page answers a save, as the base fixture's page.
        pageGui.setAnswer("getBuildVersion", "4500");
        pageGui.setAnswer("getHtml", html);
        pageGui.setAnswer("getCounters", counters);
        pageGui.setAnswer("getValidation", validation);
        pageGui.setAnswer("getPaymentsRules", payments);
        pageGui.setAnswer("getImagesApplied", "image_default.png");
        pageGui.clear();
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string&) {
                opened.push_back(target);
                return true;
            });
        controller = std::make_unique<qvsettings::SettingsController>(
            *pm, &page, app, [this](qvsettings::SettingsController&) {
                window = std::make_unique<settingstest::FakeSettingsWindow>(journal);
                return window.get();
            });
        panel().setView(&view);
        sheet().setSheetMaker([this](FieldsMatchingWindowControl& control) {
            sheets.push_back(std::make_unique<FakeSheet>(control));
            return sheets.back().get();
        });
        reader.view = &view;
    }
    void TearDown() override
    {
        controller.reset();
        // Before the page it asks.
        pm.reset();
        qvdesktop::setOpener(m_previousOpener);
        SettingsPanelTest::TearDown();
    }

    NewsLetterControl& panel() { return controller->panelSet()->newsLetter(); }
    FieldsMatchingWindowControl& sheet() { return controller->panelSet()->fieldsMatching(); }
    FakeSheet* upSheet()
    {
        return sheets.empty() || !sheets.back()->up ? nullptr : sheets.back().get();
    }

    void store(const MailChimpSettings& s) { settings().setMailChimpSettings(&s); }
    const MailChimpSettings& stored() { return *settings().getMailChimpSettings(); }
    // The window shown and every panel loaded from the stored settings.
    void open() { controller->showWindow(); }
    std::string text(LocalizationStringsCodes code)
    {
        return pm->getLocalizedString(code).utf8_string();
    }

    PageGui pageGui;
    FakeReader reader;
    FakeNewsLetterView view;
    std::vector<std::unique_ptr<FakeSheet>> sheets;
    settingstest::Journal journal;
    settingstest::RecordingApplication app;
    std::unique_ptr<settingstest::FakeSettingsWindow> window;
    std::unique_ptr<qvsettings::SettingsController> controller;
    std::vector<std::string> opened;

private:
    qvdesktop::Opener m_previousOpener;
};

} // namespace mailingtest
