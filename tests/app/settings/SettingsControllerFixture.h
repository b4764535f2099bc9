#pragma once
// The settings window's controller over the real project core, with a window
// view that records what it was asked, an application that records what the
// window asked of it, and panels that record the panel protocol in one journal
// and answer the checks of closing as the test says. The panels are stand-ins
// so that the window's routing is checked whatever the real panels answer.

#include "Desktop.h"
#include "SettingsController.h"
#include "SettingsTestSupport.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace settingstest {

// Every way the settings window hands its panels' values back to the form:
// a moment after an edit, on losing the keyboard, when a command that ends
// or replaces the project takes them first, and on closing.
struct HandBack {
    const char* name;
    void (*handBack)(qvsettings::SettingsController&);
};
inline const HandBack kHandBackWays[] = {
    {"a moment after an edit", [](qvsettings::SettingsController& c) { c.valuesEdited(); }},
    {"leaving the window", [](qvsettings::SettingsController& c) { c.windowDidResignKey(); }},
    {"Quit, a hand-over or an opening command",
     [](qvsettings::SettingsController& c) { c.takeShownValues(); }},
    {"closing the window", [](qvsettings::SettingsController& c) { c.windowShouldClose(); }},
};

using qvsettings::PanelId;
using qvsettings::PanelSlot;
using Journal = std::vector<std::string>;

// Every panel applied, in the window's order.
inline const Journal kApplyAll = {
    "panels.apply(Email)",          "panels.apply(Data)",         "panels.apply(Redirect)",
    "panels.apply(FormPublishing)", "panels.apply(MailingLists)", "panels.apply(Payment)",
    "panels.apply(General)",
};

inline std::string panelName(std::optional<PanelId> panel)
{
    if (!panel)
        return "none";
    switch (*panel) {
    case PanelId::General:
        return "General";
    case PanelId::NotificationEmail:
        return "NotificationEmail";
    case PanelId::ConfirmEmail:
        return "ConfirmEmail";
    case PanelId::SavingData:
        return "SavingData";
    case PanelId::ConfirmOptions:
        return "ConfirmOptions";
    case PanelId::FormPublishing:
        return "FormPublishing";
    case PanelId::FormPublishingLoggedIn:
        return "FormPublishingLoggedIn";
    case PanelId::MailingLists:
        return "MailingLists";
    case PanelId::MailingListsLoggedIn:
        return "MailingListsLoggedIn";
    case PanelId::Payment:
        return "Payment";
    }
    return "?";
}

inline std::string slotName(PanelSlot slot)
{
    switch (slot) {
    case PanelSlot::Email:
        return "Email";
    case PanelSlot::Data:
        return "Data";
    case PanelSlot::Redirect:
        return "Redirect";
    case PanelSlot::FormPublishing:
        return "FormPublishing";
    case PanelSlot::MailingLists:
        return "MailingLists";
    case PanelSlot::Payment:
        return "Payment";
    case PanelSlot::General:
        return "General";
    }
    return "?";
}

// The window: its state as the controller left it, and a journal of the calls.
class FakeSettingsWindow : public qvsettings::ISettingsWindowView {
public:
    struct Alert {
        qvsettings::SettingsAlert texts;
        qvsettings::SheetParent parent;
        EndHandler onEnd;
    };
    explicit FakeSettingsWindow(Journal& journal) : m_journal(journal) {}

    wxString windowTitle;
    std::optional<PanelId> attached;
    std::optional<PanelId> selected;
    bool visible = false;
    bool fieldMatchingUp = false;
    bool controlGone = false;
    std::vector<Alert> alerts; // still up

    void answerAlert(int code)
    {
        ASSERT_FALSE(alerts.empty());
        Alert alert = alerts.back();
        alerts.pop_back();
        if (alert.onEnd)
            alert.onEnd(code);
    }

    wxString title() override { return windowTitle; }
    void setTitle(const wxString& t) override
    {
        windowTitle = t;
        note("title(" + t.utf8_string() + ")");
    }
    void attachPanel(std::optional<PanelId> panel) override
    {
        attached = panel;
        note("attach(" + panelName(panel) + ")");
    }
    void selectToolbarItem(PanelId item) override
    {
        selected = item;
        note("select(" + panelName(item) + ")");
    }
    void showWindow() override
    {
        visible = true;
        note("show");
    }
    void orderOut() override
    {
        visible = false;
        note("orderOut");
    }
    void update() override { note("update"); }
    bool isFieldMatchingSheetUp() override { return fieldMatchingUp; }
    void showAlert(const qvsettings::SettingsAlert& alert, qvsettings::SheetParent parent,
                   EndHandler onEnd) override
    {
        note("alert(" + alert.message.utf8_string() + ")");
        alerts.push_back({alert, parent, std::move(onEnd)});
    }
    void controlDestroyed() override { controlGone = true; }

private:
    void note(const std::string& entry) { m_journal.push_back("window." + entry); }
    Journal& m_journal;
};

class RecordingApplication : public qvsettings::ISettingsApplication {
public:
    void setFocusFromSettings(bool focus) override { focusFromSettings.push_back(focus); }
    void settingsEdited() override { ++edits; }
    void displayAlert(const wxString& text) override { alerts.push_back(text); }
    std::vector<qvdesktop::ApplicationData> getTLVApps() override { return tlvApps; }

    int edits = 0;
    std::vector<bool> focusFromSettings;
    std::vector<wxString> alerts;
    std::vector<qvdesktop::ApplicationData> tlvApps;
};

class RecordingPanels;

// One panel: the protocol calls go to the journal. The General panel's apply
// hands a value to the form settings model, as a real panel hands what the
// user typed, so that a test can tell whether a save came after it.
class RecordingPanel : public qvsettings::SettingsPanel {
public:
    RecordingPanel(RecordingPanels& owner, PanelSlot slot) : m_owner(owner), m_slot(slot) {}
    void loadSettings(ProjectManager* manager, qvsettings::IPanelHost* host) override;
    void apply() override;
    void reset() override;
    ProjectManager* manager() const { return m_manager; }
    qvsettings::IPanelHost* host() const { return m_host; }

private:
    RecordingPanels& m_owner;
    PanelSlot m_slot;
};

class RecordingPanels : public qvsettings::ISettingsPanels {
public:
    // Without the later panels, their slots are empty, as in the product.
    RecordingPanels(Journal& journal, bool withLaterPanels) : m_journal(journal)
    {
        for (PanelSlot slot :
             {PanelSlot::Email, PanelSlot::Data, PanelSlot::Redirect, PanelSlot::FormPublishing,
              PanelSlot::MailingLists, PanelSlot::Payment, PanelSlot::General}) {
            if (withLaterPanels ||
                (slot != PanelSlot::FormPublishing && slot != PanelSlot::MailingLists))
                m_panels.emplace(slot, RecordingPanel(*this, slot));
        }
    }

    // What the checks and questions answer.
    int emailResult = 0;
    int paymentResult = 0;
    bool emailActive = false;
    bool paymentActive = false;
    // The view the form publishing and mailing-list panels choose on loading.
    bool publishingLoggedIn = false;
    bool mailingListLoggedIn = false;
    // What the General panel applies, with a count appended.
    wxString appliedFormName = "Applied";
    int applies = 0;

    qvsettings::SettingsController* controller = nullptr;
    ProjectManager* manager = nullptr;
    qvsettings::IEditorForm* page = nullptr;

    RecordingPanel* recording(PanelSlot slot)
    {
        auto it = m_panels.find(slot);
        return it == m_panels.end() ? nullptr : &it->second;
    }
    qvsettings::SettingsPanel* panel(PanelSlot slot) override { return recording(slot); }

    void setWebView(qvsettings::IEditorForm* p) override
    {
        page = p;
        note("setWebView");
    }
    void updateEmailData() override { note("updateEmailData"); }
    void updateRedirectData() override { note("updateRedirectData"); }
    void verifyCsvName() override { note("verifyCsvName"); }
    void verifyApplyAfterValue() override { note("verifyApplyAfterValue"); }
    int verifyEmails() override
    {
        note("verifyEmails");
        return emailResult;
    }
    int verifyPayments() override
    {
        note("verifyPayments");
        return paymentResult;
    }
    bool isEmailActive() override { return emailActive; }
    bool isPaymentActive() override { return paymentActive; }
    void saveCurrentPaymentOptions() override { note("saveCurrentPaymentOptions"); }
    void openImportFromTlv(bool n) override { note("openImportFromTlv(" + flag(n) + ")"); }
    void setEmailTemplate(const wxString& key, const wxString& html, bool fromTLV, bool n) override
    {
        note("setEmailTemplate(" + key.utf8_string() + "," + html.utf8_string() + "," +
             flag(fromTLV) + "," + flag(n) + ")");
    }
    void clearTLVTemplates(bool n) override { note("clearTLVTemplates(" + flag(n) + ")"); }
    void tlvTemplateToSettings(const wxString& path, const wxString& key, const wxString& name,
                               bool n) override
    {
        note("tlvTemplateToSettings(" + path.utf8_string() + "," + key.utf8_string() + "," +
             name.utf8_string() + "," + flag(n) + ")");
    }
    void setSettingsController(qvsettings::SettingsController* c) override
    {
        controller = c;
        note("setSettingsController");
    }
    void applyAccountSuccess(const wxString& accounts) override
    {
        note("applyAccountSuccess(" + accounts.utf8_string() + ")");
    }
    void updateNewsLetterTmpElement(const wxString& oldName, const wxString& newName) override
    {
        note("updateNewsLetterTmpElement(" + oldName.utf8_string() + "," + newName.utf8_string() +
             ")");
    }
    void applyNewsLetterAccountSuccess() override { note("applyNewsLetterAccountSuccess"); }

    void note(const std::string& entry) { m_journal.push_back("panels." + entry); }

private:
    static std::string flag(bool b) { return b ? "true" : "false"; }
    Journal& m_journal;
    std::map<PanelSlot, RecordingPanel> m_panels;
};

inline void RecordingPanel::loadSettings(ProjectManager* manager, qvsettings::IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    m_owner.note("load(" + slotName(m_slot) + ")");
    // The two panels with a log-in view choose their view as they load.
    if (m_owner.controller && m_slot == PanelSlot::FormPublishing) {
        if (m_owner.publishingLoggedIn)
            m_owner.controller->showLoggedInPanel();
        else
            m_owner.controller->showLoggInPanel();
    }
    if (m_owner.controller && m_slot == PanelSlot::MailingLists) {
        if (m_owner.mailingListLoggedIn)
            m_owner.controller->showNewsLetterLoggedInPanel();
        else
            m_owner.controller->showNewsLetterLoggInPanel();
    }
}

inline void RecordingPanel::apply()
{
    m_owner.note("apply(" + slotName(m_slot) + ")");
    if (m_slot == PanelSlot::General && m_manager) {
        GeneralSettings general = *m_manager->formSettingsAdapter()->getGeneralSettings();
        general.formname = m_owner.appliedFormName + wxString::Format(" %d", ++m_owner.applies);
        m_manager->formSettingsAdapter()->setGeneralSettings(&general);
    }
}

inline void RecordingPanel::reset()
{
    m_owner.note("reset(" + slotName(m_slot) + ")");
}

// A controller over the recording window, application and panels.
class SettingsControllerTest : public SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string&) {
                opened.push_back(target);
                return true;
            });
        make(true);
    }
    void TearDown() override
    {
        controller.reset();
        qvdesktop::setOpener(m_previousOpener);
        SettingsPanelTest::TearDown();
    }

    // A new controller; `withLaterPanels` puts the form publishing and
    // mailing-list panels in their slots.
    void make(bool withLaterPanels)
    {
        controller.reset();
        window.reset();
        auto recording = std::make_unique<RecordingPanels>(journal, withLaterPanels);
        panels = recording.get();
        controller = std::make_unique<qvsettings::SettingsController>(
            *pm, &page, app,
            [this](qvsettings::SettingsController&) {
                window = std::make_unique<FakeSettingsWindow>(journal);
                return window.get();
            },
            std::move(recording));
        journal.clear();
    }
    // Shown and loaded, the journal cleared.
    void loaded()
    {
        controller->showWindow();
        journal.clear();
        gui.clear();
    }
    std::string text(LocalizationStringsCodes code)
    {
        return pm->getLocalizedString(code).utf8_string();
    }
    // The journal entries that start with `prefix`.
    Journal entries(const std::string& prefix) const
    {
        Journal out;
        for (const std::string& entry : journal) {
            if (entry.rfind(prefix, 0) == 0)
                out.push_back(entry);
        }
        return out;
    }

    Journal journal;
    RecordingApplication app;
    std::unique_ptr<FakeSettingsWindow> window;
    RecordingPanels* panels = nullptr;
    std::unique_ptr<qvsettings::SettingsController> controller;
    std::vector<std::string> opened;

private:
    qvdesktop::Opener m_previousOpener;
};

} // namespace settingstest
