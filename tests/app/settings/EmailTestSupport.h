/*
 * Test doubles and a fixture that drive the e-mail settings controller without real windows. The
 * controller writes into the fake panel and the fake sheet, which keep the last value or a log of
 * calls, and reads its input back from the same fields, so a test can type by assigning to them.
 * Questions to the user are kept as callbacks until the test answers them. In the other direction,
 * the template adapter calls the bridge, which records each call and passes it to the controller.
 * The fixture connects these in SetUp and unhooks the bridge from the adapter in TearDown.
 */
#pragma once
// The e-mail panels' controller over the real core: fake panels and a fake
// customize sheet that hold what the controller shows, and the template
// adapter's calls to the application handed to the controller, as the
// application does.

#include "Desktop.h"
#include "EmailControl.h"
#include "SettingsTestSupport.h"
#include "TLVTemplatesAdapter.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace emailtest {

using qvsettings::EmailAlert;
using qvsettings::EmailField;
using qvsettings::MessageView;

// The addresses and files handed to the desktop's opener.
class OpenerRecorder {
public:
    OpenerRecorder()
    {
        // The lambda keeps a pointer to this recorder, so the previous opener must be back in
        // place before the recorder goes. Returning true reports every target as opened.
        m_old = qvdesktop::setOpener([this](const std::string& target, const std::string& app) {
            opened.emplace_back(target, app);
            return true;
        });
    }
    ~OpenerRecorder() { qvdesktop::setOpener(m_old); }
    // A copy would restore the opener a second time, and the installed lambda would still record
    // into the original.
    OpenerRecorder(const OpenerRecorder&) = delete;
    OpenerRecorder& operator=(const OpenerRecorder&) = delete;

    std::vector<std::pair<std::string, std::string>> opened;

private:
    qvdesktop::Opener m_old;
};

class FakeEmailView : public qvsettings::IEmailPanelView {
public:
    void setText(EmailField field, const wxString& text) override { texts[field] = text; }
    wxString text(EmailField field) const override
    {
        // Looks up without inserting: a field that was never set reads as empty and stays absent
        // from the map.
        const auto found = texts.find(field);
        return found == texts.end() ? wxString() : found->second;
    }
    void selectField(EmailField field) override { selected.push_back(field); }
    void clearFocus() override { ++focusCleared; }
    void showMessage(bool isNotification, const MessageView& message) override
    {
        (isNotification ? notif : confirm) = message;
    }
    void showPreview(bool isNotification, const wxString& html) override
    {
        (isNotification ? notifPreview : autoPreview) = html;
    }
    void beginAlert(const EmailAlert& alert, std::function<void(int)> onEnd) override
    {
        // Every alert stays in the list, but only the latest callback is kept, so a second alert
        // replaces the first one's unanswered callback.
        alerts.push_back(alert);
        alertEnd = std::move(onEnd);
    }
    void showImportPanel(std::function<void(bool, const wxString&)> onEnd) override
    {
        ++importPanels;
        importEnd = std::move(onEnd);
    }
    void detach() override { ++detached; }

    // Answers the alert that is up.
    void answerAlert(int code)
    {
        // The callback is taken out and the slot emptied before the call, because the callback may
        // raise another alert, whose own callback must survive. It also makes a second answer to
        // the same alert fail.
        auto end = std::move(alertEnd);
        alertEnd = nullptr;
        ASSERT_TRUE(end) << "no alert is up";
        end(code);
    }

    std::map<EmailField, wxString> texts;
    std::vector<EmailField> selected;
    int focusCleared = 0;
    MessageView notif;
    MessageView confirm;
    wxString notifPreview;
    wxString autoPreview;
    std::vector<EmailAlert> alerts;
    std::function<void(int)> alertEnd;
    int importPanels = 0;
    std::function<void(bool, const wxString&)> importEnd;
    int detached = 0;
};

class FakeCustomizeView : public qvsettings::ICustomizeMessagesView {
public:
    void arrange(const qvsettings::CustomizeLayout& shown) override { layout = shown; }
    void showName(const wxString& text) override { name = text; }
    wxString typedName() const override { return name; }
    void showBody(const wxString& text) override { code = text; }
    wxString typedBody() const override { return code; }
    void showFields(const std::vector<wxString>& names) override { fields = names; }
    int chosenField() const override { return chosen; }
    bool codeHasFocus() const override { return focusInCode; }
    void insertInCode(const wxString& text) override
    {
        // The caret moves past the inserted text, so insertions follow each other: "XY" put into
        // "ab" at caret 1 gives "aXYb" and leaves the caret at 3.
        code.insert(caret, text);
        caret += text.length();
    }
    void beginSheet() override
    {
        up = true;
        ++begun;
    }
    void endSheet() override { up = false; }
    bool isSheetUp() const override { return up; }
    void detach() override { ++detached; }

    qvsettings::CustomizeLayout layout;
    wxString name;
    wxString code;
    std::vector<wxString> fields;
    int chosen = -1;
    bool focusInCode = false;
    size_t caret = 0;
    bool up = false;
    int begun = 0;
    int detached = 0;
};

// The application hands the template adapter's calls to the e-mail panels.
class TemplateBridge : public RecordingGui {
public:
    void clearTLVTemplates(bool isNotification) override
    {
        RecordingGui::clearTLVTemplates(isNotification);
        if (control)
            control->clearTLVTemplates(isNotification);
    }
    void tlvTemplateToSettings(const wxString& key, const wxString& path,
                               const wxString& displayName, bool isNotification) override
    {
        RecordingGui::tlvTemplateToSettings(key, path, displayName, isNotification);
        // The controller takes the path before the key, the reverse of the order received here.
        // Both are strings, so a mix-up would compile.
        if (control)
            control->tlvTemplateToSettings(path, key, displayName, isNotification);
    }
    void displayImportEmail(bool isNotification) override
    {
        RecordingGui::displayImportEmail(isNotification);
        if (control)
            control->openImportFromTlv(isNotification);
    }
    void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                          bool isNotification) override
    {
        RecordingGui::setEmailTemplate(key, html, isFromTLV, isNotification);
        if (control)
            control->setEmailTemplate(key, html, isFromTLV, isNotification);
    }

    // Not owned. While null, calls are only recorded.
    qvsettings::EmailControl* control = nullptr;
};

class EmailControlTest : public settingstest::SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        bridge.control = &control;
        pm->tlvTemplatesAdapter()->Init(&bridge, files.get());
        control.setView(&view);
        control.customizeControl().setView(&sheet);
        control.setWebView(&page);
        control.loadSettings(pm.get(), &host);
        // Drops the calls recorded on gui during set-up, so a test counts only its own.
        gui.clear();
    }

    void TearDown() override
    {
        // The bridge is a member of this fixture and is destroyed before the base's members, so
        // the adapter must stop pointing at it first.
        pm->tlvTemplatesAdapter()->Init(&gui, files.get());
        SettingsPanelTest::TearDown();
    }

    // Returns a copy: a change to it takes effect only through store().
    EmailSettings stored() const { return *pm->formSettingsAdapter()->getEmailSettings(); }
    void store(const EmailSettings& settings)
    {
        pm->formSettingsAdapter()->setEmailSettings(&settings);
    }

    // The tag of the menu item of a template, -1 when the menu has none.
    int tagOf(const wxString& key, bool isNotification = true) const
    {
        const std::vector<wxString>& keys = control.templateKeys(isNotification);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return static_cast<int>(i) + 1;
        return -1;
    }

    std::string notifications() const { return userDir() + "/Notifications"; }
    std::string confirmations() const { return userDir() + "/Confirmations"; }

    // The views outlive the controller, as the panels of the window may.
    FakeEmailView view;
    // Members are destroyed in reverse order, so control must stay declared last, after the views
    // and the bridge.
    FakeCustomizeView sheet;
    TemplateBridge bridge;
    qvsettings::EmailControl control;
};

} // namespace emailtest
