#pragma once
// The settings panels' controllers over the real project core (a project
// manager over the real FileSystem and settings store in a temporary folder),
// with a fake editor page and a host that records what the panels ask of the
// window and the application.

#include "ProjectManagerFixture.h"
#include "SettingsPanel.h"

#include <map>
#include <string>
#include <vector>

namespace settingstest {

// The editor page's answers, set by the test.
class FakeEditorForm : public qvsettings::IEditorForm {
public:
    wxString getElementsForm(bool withPayments) override
    {
        return withPayments ? elementsWithPayments : elements;
    }
    wxString getEmailsForm() override { return emails; }
    wxString getContactListForm() override { return contactList; }

    wxString elements;
    wxString elementsWithPayments;
    wxString emails;
    wxString contactList;
};

// Answers what the test sets and records the rest.
class RecordingPanelHost : public qvsettings::IPanelHost {
public:
    bool isPaymentActive() override { return paymentActive; }
    bool isEmailActive() override { return emailActive; }
    void displayAlert(const wxString& text) override { alerts.push_back(text); }
    void showEmailNoticesPanel() override { shownPanels.push_back("email"); }
    void showAutoresponsePanel() override { shownPanels.push_back("autoresponse"); }
    void showPaymentsPanel() override { shownPanels.push_back("payment"); }
    std::vector<qvdesktop::ApplicationData> getTLVApps() override { return tlvApps; }

    bool paymentActive = false;
    bool emailActive = false;
    std::vector<wxString> alerts;
    std::vector<std::string> shownPanels;
    std::vector<qvdesktop::ApplicationData> tlvApps;
};

// A real project manager with a new project open, a fake page and a
// recording host.
class SettingsPanelTest : public pmplatform::RealProjectTest {
protected:
    FormSettingsAdapter& settings() { return *pm->formSettingsAdapter(); }

    FakeEditorForm page;
    RecordingPanelHost host;
};

} // namespace settingstest
