#pragma once
// Publishing from the real application in the test's process against the
// hosting service's stand-in on loopback: the hosting account is in the
// settings store, the service address setting points at the stand-in and the
// test CA is trusted (cacert.pem beside the test executable). `Base` starts
// the application (with or without a window manager); a test then saves the
// form it publishes and reads back what the publish windows show and what
// landed on the stand-in.

#include "ByHandSteps.h"
#include "FormSettingsAdapter.h"
#include "GuiTestSupport.h"
#include "HostingStandIn.h"
#include "ProjectManager.h"
#include "ResultWindows.h"
#include "ResultWindowsView.h"
#include "RunningApplication.h"
#include "SettingsAdapter.h"
#include "ZentraTransferController.h"
#include "ZentraTransferWindow.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <filesystem>
#include <string>
#include <vector>

namespace appguitest {

template <class Base>
class PublishingTest : public Base {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.start(true));
        ASSERT_NO_FATAL_FAILURE(Base::SetUp());
        SettingsAdapter& settings = *this->pm().settingsAdapter();
        ASSERT_TRUE(settings.setZentraServiceAddress(origin()));
        // The hosting account as the publishing panel stores it.
        DServer server;
        server.name = peers::HostingStandIn::kUser;
        server.user = peers::HostingStandIn::kUser;
        server.password = wxString::FromUTF8(peers::HostingStandIn::kPassword);
        server.protocol = 7;
        settings.addServer(&server);
    }

    wxString origin() const { return wxString::FromUTF8(standIn.origin()); }
    wxString formsAddress() const { return origin() + "/forms/acme/"; }
    // The form's address, its name as the address writes it.
    wxString formAddress(const wxString& name = "Contact") const
    {
        return formsAddress() + name + "/";
    }

    // A form from the first template whose hosting settings name the
    // stored account, saved as <name>.qv in the folder `folder`.
    void savedForm(const std::string& name = "Contact", const std::string& folder = "forms")
    {
        wxMenu* templates = this->frame()->templatesMenu();
        ASSERT_GT(templates->GetMenuItemCount(), 0u);
        this->menu(templates->FindItemByPosition(0)->GetId());
        ASSERT_TRUE(qvguitest::runUntil([&]() {
            return this->page().isPageLoaded() && this->page().call("js_form_is_empty") == "false";
        }));
        ZentraSettings zentra;
        zentra.idSlug = wxString::Format("%d", peers::HostingStandIn::kAccountId);
        zentra.userName = peers::HostingStandIn::kUser;
        zentra.urlSlug = formsAddress();
        this->pm().formSettingsAdapter()->setZentraSettings(&zentra);
        std::filesystem::create_directories(forms.file(folder));
        const std::string file = name + ".qv";
        this->pm().saveProjectOK(wxString::FromUTF8(forms.file(folder + "/" + file)),
                                 wxString::FromUTF8(file), AfterSaveNothing);
        ASSERT_FALSE(this->pm().isThereChanges());
        qvguitest::settle();
    }

    // The saved form, and other.qv in a folder of its own for a later start
    // to hand over through the wiring (for a test with a folder `tmp`).
    void savedFormAndAnotherProject(HandOverWiring& handOver)
    {
        ASSERT_NO_FATAL_FAILURE(
            handOver.wire(this->tmp.file("run"), this->tmp.path(), this->controller()));
        std::filesystem::create_directories(this->tmp.file("work"));
        std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Templates/en/Contact Form.qv",
                                   this->tmp.file("work/other.qv"));
        ASSERT_NO_FATAL_FAILURE(savedForm());
    }

    // A later start naming other.qv, handed over and given a moment.
    void anotherStartHandsItOver(HandOverWiring& handOver)
    {
        auto later = HandOverWiring::laterStart(
            QUORVEL_EXECUTABLE, {"other.qv"}, this->tmp.file("work"), this->tmp.file("later.txt"));
        ASSERT_EQ(0, later->finish()) << later->errors();
        ASSERT_TRUE(qvguitest::runUntil([&]() { return handOver.handOvers == 1; }));
        liveFor(1000);
    }

    qvwindows::ZentraTransferWindow& transfer() const
    {
        return *this->frame()->zentraTransferWindow();
    }

    // The published-form window, once shown.
    bool publishedFormShown() const
    {
        wxDialog* window =
            this->frame()->resultWindows()->resultWindow(qvwindows::ResultKind::HostingPublish);
        return window && window->IsShown();
    }

    std::vector<Json::Value> stored() const { return standIn.storedPuts(); }
    // The close requests' reasons after the one before the first upload.
    std::vector<int> closeReasons() const
    {
        return standIn.closeReasonsAfterTheFirstUploadsClose();
    }

    // The lines the notification table shows now.
    std::vector<wxString> lines() const
    {
        std::vector<wxString> rows;
        qvwindows::TransferSheet* sheet = transfer().publishSheet();
        if (!sheet)
            return rows;
        auto* table = sheet->notificationTable();
        for (long row = 0; row < table->GetItemCount(); ++row)
            rows.push_back(table->GetItemText(row));
        return rows;
    }
    bool showsLine(const wxString& start) const
    {
        for (const wxString& line : lines())
            if (line.StartsWith(start))
                return true;
        return false;
    }

    qvtest::TempDir forms;
    peers::HostingStandIn standIn;
};

} // namespace appguitest
