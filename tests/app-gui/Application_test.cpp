// The real application in this process: the main window with the editor
// page, the project core over the real file system (the build's staged
// resources, zip and unzip), driven through its menus as a user would, with
// the panels answered in the user's place.

#include "ProductNames.h"
#include "RunningApplication.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include <unistd.h>

using namespace qvguitest;
namespace fs = std::filesystem;

namespace {

class ApplicationTest : public appguitest::RunningApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startApplication());
        frame()->setPanelResponder(
            [this](const qvapp::MainFrame::PanelRequest& request, wxString& path) {
                panels.push_back(request);
                if (answers.empty())
                    return false;
                path = answers.front();
                answers.erase(answers.begin());
                return !path.empty();
            });
    }

    wxString formHtml() { return page().call("js_get_html"); }

    // The per-process folder in the application's cache folder.
    fs::path perProcessFolder() const
    {
        return fs::path(std::getenv("XDG_CACHE_HOME")) / QVProduct::MakerName / QVProduct::Name /
               std::to_string(::getpid());
    }

    // The first item of the form templates menu.
    int firstTemplateItem() const
    {
        wxMenu* templates = frame()->templatesMenu();
        return templates->GetMenuItemCount() ? templates->FindItemByPosition(0)->GetId()
                                             : wxID_NONE;
    }

    std::vector<qvapp::MainFrame::PanelRequest> panels;
    std::vector<wxString> answers;
    qvtest::TempDir tmp;
};

std::set<std::string> archiveEntries(const std::string& archive)
{
    std::string listing;
    EXPECT_EQ(0, qvtest::runProgram("unzip", {"-Z1", archive}, "", listing));
    std::set<std::string> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        entries.insert(line);
    return entries;
}

TEST_F(ApplicationTest, StartsWithTheEditorPageAndANewForm)
{
    EXPECT_TRUE(frame()->IsShown());
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), frame()->GetTitle());
    EXPECT_TRUE(controller().isLoaded());
    EXPECT_TRUE(fs::exists(perProcessFolder() / "quorvel" / "Quorvel.html"));
    // The page runs and answers through its bridge.
    EXPECT_EQ("true", page().call("js_form_is_empty"));
    // The template menus are filled from the resources.
    EXPECT_GT(frame()->templatesMenu()->GetMenuItemCount(), 0u);
    EXPECT_GT(frame()->paymentTemplatesMenu()->GetMenuItemCount(), 0u);
    // One menu of each, Help last with both its items.
    std::vector<wxString> titles;
    wxMenuBar* bar = frame()->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        titles.push_back(bar->GetMenuLabelText(i));
    EXPECT_EQ((std::vector<wxString>{"File", "Edit", "Form", "Preview", "Help"}), titles);
    wxMenu* help = bar->GetMenu(bar->GetMenuCount() - 1);
    EXPECT_NE(nullptr, help->FindItem(wxID_HELP));
    EXPECT_NE(nullptr, help->FindItem(wxID_ABOUT));
}

TEST_F(ApplicationTest, SavingThroughTheFileMenuWritesAProjectThatReopens)
{
    // A form to save: the first template.
    const int templateItem = firstTemplateItem();
    ASSERT_NE(wxID_NONE, templateItem);
    menu(templateItem);
    ASSERT_TRUE(runUntil([&]() { return page().call("js_form_is_empty") == "false"; }));
    const wxString html = formHtml();
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), frame()->GetTitle());

    // Save: a never-saved project asks for a file; the name lacks ".qv".
    const std::string folder = tmp.file("My Forms");
    fs::create_directories(folder);
    answers.push_back(wxString::FromUTF8(folder + "/Order Form"));
    menu(wxID_SAVE);
    const std::string saved = folder + "/Order Form.qv";
    ASSERT_TRUE(runUntil([&]() { return fs::exists(saved) && panels.size() == 1; }));
    settle();
    EXPECT_EQ(qvapp::MainFrame::PanelRequest::Save, panels.back().kind);
    EXPECT_EQ(wxString("Order Form.qv - Quorvel Skiv"), frame()->GetTitle());
    EXPECT_EQ(wxString::FromUTF8(saved), frame()->representedFile());
    EXPECT_FALSE(controller().manager()->isThereChanges());

    const std::set<std::string> entries = archiveEntries(saved);
    // The email template folders travel only once a template was chosen.
    for (const char* entry : {"container.data", "counters.data", "settings.json", "validation.data",
                              "payments.data", "theme.data", "common/", "common/images/"})
        EXPECT_TRUE(entries.count(entry)) << entry;
    for (const std::string& entry : entries)
        EXPECT_TRUE(entry.find("..") == std::string::npos && entry[0] != '/') << entry;

    // A new project empties the form...
    menu(wxID_NEW);
    ASSERT_TRUE(runUntil(
        [&]() { return page().isPageLoaded() && page().call("js_form_is_empty") == "true"; }));
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), frame()->GetTitle());

    // ...and opening the file brings it back.
    answers.push_back(wxString::FromUTF8(saved));
    menu(wxID_OPEN);
    ASSERT_TRUE(runUntil(
        [&]() { return page().isPageLoaded() && page().call("js_form_is_empty") == "false"; }));
    EXPECT_EQ(html, formHtml());
    EXPECT_EQ(wxString("Order Form.qv - Quorvel Skiv"), frame()->GetTitle());
    EXPECT_EQ(qvapp::MainFrame::PanelRequest::Open, panels.back().kind);
    EXPECT_EQ(qvapp::OpenPanelKind::Project, panels.back().openKind);
    // Opened files join the recent projects menu.
    EXPECT_GE(frame()->recentMenu()->GetMenuItemCount(), 1u);
}

TEST_F(ApplicationTest, UnsavedChangesAskBeforeQuittingAndTheFolderGoesAtTheEnd)
{
    const fs::path folder = perProcessFolder();
    ASSERT_TRUE(fs::exists(folder));

    // An editing step the page records.
    controller().manager()->pushUndo(formHtml());
    menu(wxID_EXIT);
    qvdesktop::AlertSheet* sheet = frame()->currentAlert();
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(wxString("Do you want to save the current project?"), sheet->messageText());
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(frame()));
    EXPECT_FALSE(frame()->IsEnabled());

    // Cancel keeps the application.
    wxCommandEvent cancel(wxEVT_BUTTON, sheet->button(qvapp::AlertOther)->GetId());
    sheet->button(qvapp::AlertOther)->GetEventHandler()->ProcessEvent(cancel);
    settle();
    EXPECT_EQ(0, terminations);
    EXPECT_TRUE(frame()->IsEnabled());

    // Don't Save quits.
    menu(wxID_EXIT);
    sheet = frame()->currentAlert();
    ASSERT_NE(nullptr, sheet);
    wxCommandEvent dontSave(wxEVT_BUTTON, sheet->button(qvapp::AlertAlternate)->GetId());
    sheet->button(qvapp::AlertAlternate)->GetEventHandler()->ProcessEvent(dontSave);
    ASSERT_TRUE(runUntil([&]() { return terminations == 1; }));

    shell->finish();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(1, services.shutdowns);
}

TEST_F(ApplicationTest, ClosingTheWindowEndsTheApplicationOnceTheFormIsPutAside)
{
    menu(firstTemplateItem());
    ASSERT_TRUE(runUntil([&]() { return page().call("js_form_is_empty") == "false"; }));
    frame()->Close();
    EXPECT_FALSE(frame()->IsShown());
    // No dock brings the window back: the application ends with it.
    ASSERT_TRUE(runUntil([&]() { return terminations > 0; }));
    EXPECT_EQ(1, terminations);
}

} // namespace
