// The result windows' controller over the real core: what each kind of
// pop-up export shows, which help window belongs to which window, what the
// copy buttons put on the clipboard, and what the folder and page actions
// open.

#include "QVWebAddresses.h"
#include "ResultWindows.h"
#include "WindowTestSupport.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

using namespace windowtest;
using qvwindows::HelpKind;
using qvwindows::ResultField;
using qvwindows::ResultKind;
using qvwindows::ResultWindows;

namespace {

// Keeps what each window would show, and lets the test say what a control
// shows now (a user may have changed a code view).
class FakeResultView : public qvwindows::IResultWindowsView {
public:
    ResultWindows* controller = nullptr;
    // The contents start out empty, so a test can tell a window that was not shown from one shown
    // with empty texts.
    std::optional<qvwindows::PopUpExportContent> popUp;
    std::optional<qvwindows::AutomatedExportContent> automated;
    std::optional<qvwindows::HostingPublishContent> publish;
    std::optional<qvwindows::IFrameExportContent> iframe;
    std::vector<std::pair<HelpKind, ResultKind>> helpsShown;
    std::vector<HelpKind> helpsHidden;
    std::vector<ResultKind> resultsHidden;
    std::map<ResultField, wxString> fields;
    std::vector<wxString> clipboard;
    // Counts the four kinds of result window together; help windows are not included.
    int shows = 0;

    void setController(ResultWindows* c) override { controller = c; }
    void showPopUpExport(const qvwindows::PopUpExportContent& content) override
    {
        popUp = content;
        ++shows;
    }
    void showAutomatedExport(const qvwindows::AutomatedExportContent& content) override
    {
        automated = content;
        ++shows;
    }
    void showHostingPublish(const qvwindows::HostingPublishContent& content) override
    {
        publish = content;
        ++shows;
    }
    void showIFrameExport(const qvwindows::IFrameExportContent& content) override
    {
        iframe = content;
        ++shows;
    }
    void hideResult(ResultKind window) override { resultsHidden.push_back(window); }
    void showHelp(HelpKind help, ResultKind over) override { helpsShown.emplace_back(help, over); }
    void hideHelp(HelpKind help) override { helpsHidden.push_back(help); }
    // Looking up a field the test did not set inserts and returns an empty text, so such a control
    // reads as empty.
    wxString fieldText(ResultField field) override { return fields[field]; }
    void putOnClipboard(const wxString& text) override { clipboard.push_back(text); }
};

class ResultWindowsTest : public pmplatform::RealProjectTest {
protected:
    void SetUp() override
    {
        // The base comes first because the controller is built on the project manager that belongs
        // to the base fixture.
        RealProjectTest::SetUp();
        windows = std::make_unique<ResultWindows>(*pm, &view);
    }
    void TearDown() override
    {
        // Mirror order of SetUp: the controller was given a reference to the project manager and a
        // pointer to the view, so it goes before the base takes down its part.
        windows.reset();
        RealProjectTest::TearDown();
    }

    // Declared before the controller, which holds a plain pointer to it; members are destroyed in
    // reverse order, so the view lasts longer.
    FakeResultView view;
    OpenedRecorder opened;
    std::unique_ptr<ResultWindows> windows;
};

const wxString kThreeSteps =
    "Pop-up export successful! Now you're ready to add the link to the page of your choice. "
    "Just follow these three simple steps.";
const wxString kTwoSteps =
    "Pop-up export successful! Now you're ready to add the link to the page of your choice. "
    "Just follow these two simple steps.";
const wxString kInPage = "Export successful! Now you're ready to add the form to the page of "
                         "your choice. Just follow these three simple steps.";
const wxString kPopUp = "Pop-up Export";
const wxString kLinkStep = "2. Paste this code where the link to the form should appear:";

TEST_F(ResultWindowsTest, ThePopUpWindowShowsWhatItsKindOfExportNeeds)
{
    // Building the controller in SetUp is enough to register it with the view.
    EXPECT_EQ(windows.get(), view.controller);
    struct Case {
        int type;
        const wxString& description;
        bool hostingLink;
        bool folderStep;
        int height;
        // Rows that leave out the last two values get the pop-up wording; the in-page export is
        // the one row that replaces both.
        wxString title = kPopUp;
        wxString bodyStep = kLinkStep;
    };
    // The heights follow from the two flags. With both parts shown the window is 640 high; without
    // the hosting link it is 616, which is 24 less, and without the folder step 526, which is 114
    // less. A change to one part's height therefore touches several rows.
    const Case cases[] = {
        // The manual export puts the form itself into the page.
        {ExportManualInPage, kInPage, false, true, 616, "Manual Export",
         "2. Paste this code where the form should appear:"},
        {ExportManual, kThreeSteps, false, true, 616},
        {ExportAutomatedLightbox, kThreeSteps, true, true, 640},
        {ExportPublishLightbox, kTwoSteps, true, false, 526},
        // Kinds that never come with a pop-up window: everything shows.
        {ExportAutomated, kTwoSteps, true, true, 640},
        {ExportPublish, kTwoSteps, true, true, 640},
        {0, kTwoSteps, true, true, 640},
    };
    // One controller serves all rows, so a row also fails if a part hidden or a title set for the
    // row before it is carried over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The kind has to be set first, since the call that shows the window takes the two codes
        // and the folder but no kind.
        windows->setExporType(c.type);
        windows->showColorboxExportWin("<link head>", "<a body>", "/home/u/Orders_exported");
        // ASSERT rather than EXPECT, because the lines below read through the optional and must
        // not run while it is empty.
        ASSERT_TRUE(view.popUp);
        EXPECT_EQ(wxString("<link head>"), view.popUp->headCode);
        EXPECT_EQ(wxString("<a body>"), view.popUp->bodyCode);
        EXPECT_EQ(wxString("/home/u/Orders_exported"), view.popUp->folder);
        EXPECT_EQ(c.description, view.popUp->description);
        EXPECT_EQ(c.title, view.popUp->title);
        EXPECT_EQ(c.bodyStep, view.popUp->bodyStep);
        EXPECT_EQ(c.hostingLink, view.popUp->hostingLinkShown);
        EXPECT_EQ(c.folderStep, view.popUp->folderStepShown);
        EXPECT_EQ(c.height, view.popUp->height);
    }
    // Empty texts fill the controls with empty texts.
    windows->setExporType(ExportManual);
    // popUp still holds the texts of the last row here, so the empty results prove they were
    // replaced and not just left alone.
    windows->showColorboxExportWin("", "", "");
    EXPECT_EQ(wxString(), view.popUp->headCode);
    EXPECT_EQ(wxString(), view.popUp->folder);
}

TEST_F(ResultWindowsTest, EachWindowIsFilledAnewOnEveryCall)
{
    windows->showAutomatedExportSuccessWin("<h1>", "<b1>", "/f/one");
    windows->showAutomatedExportSuccessWin("<h2>", "<b2>", "/f/two");
    // These are the values of the second call; anything kept from the first would show as <h1>,
    // <b1> or /f/one.
    EXPECT_EQ(wxString("<h2>"), view.automated->headCode);
    EXPECT_EQ(wxString("<b2>"), view.automated->bodyCode);
    EXPECT_EQ(wxString("/f/two"), view.automated->folder);

    windows->showZentraPublishWin("<script embed>", "https://forms.example.com/alice/Orders/");
    EXPECT_EQ(wxString("<script embed>"), view.publish->embedCode);
    EXPECT_EQ(wxString("https://forms.example.com/alice/Orders/"), view.publish->address);

    windows->showManualIFrameExportWin("<iframe src=x>", "/f/iframe_exported");
    EXPECT_EQ(wxString("<iframe src=x>"), view.iframe->code);
    EXPECT_EQ(wxString("/f/iframe_exported"), view.iframe->folder);
    // Two automated exports, one publish and one iframe export make 4.
    EXPECT_EQ(4, view.shows);

    windows->hideZentraSuccessWindow();
    // The whole list is compared, so hiding any further window would fail as well.
    EXPECT_EQ(std::vector<ResultKind>{ResultKind::HostingPublish}, view.resultsHidden);

    // Once the view has gone nothing is shown, and it no longer knows us.
    windows->detachView();
    EXPECT_EQ(nullptr, view.controller);
    // Both calls must get by without a view: the count stays at the 4 reached above and the
    // clipboard list stays empty.
    windows->showManualIFrameExportWin("<iframe>", "/f");
    windows->copyIFrameHtmlToClipboard();
    EXPECT_EQ(4, view.shows);
    EXPECT_TRUE(view.clipboard.empty());
}

TEST_F(ResultWindowsTest, ANewPublishTakesAwayWhatTheLastPublishShowedAndNothingElse)
{
    struct Case {
        int popUpFor; // the kind of export the pop-up window last told of
        bool popUpGoes;
    };
    const Case cases[] = {
        {ExportPublishLightbox, true},
        {ExportManual, false},
        {ExportAutomatedLightbox, false},
        {0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popUpFor);
        // Set in the row with 0 too, since the controller would otherwise still hold the kind of
        // the row before.
        windows->setExporType(c.popUpFor);
        if (c.popUpFor != 0)
            windows->showColorboxExportWin("<h>", "<b>", "/f");
        // Emptied after the pop-up was shown, so that the lists hold just what hideTransferResults
        // itself asks for.
        view.resultsHidden.clear();
        view.helpsHidden.clear();
        windows->hideTransferResults();
        // The order counts in the comparison: the hosting window is hidden first and the pop-up
        // window second.
        std::vector<ResultKind> hidden{ResultKind::HostingPublish};
        if (c.popUpGoes)
            hidden.push_back(ResultKind::PopUpExport);
        EXPECT_EQ(hidden, view.resultsHidden);
        // Here it is enough that the help is among those hidden; other entries and their order are
        // left open.
        EXPECT_NE(
            view.helpsHidden.end(),
            std::find(view.helpsHidden.begin(), view.helpsHidden.end(), HelpKind::HostingPublish));
        // The help of the published pop-up goes exactly when its window goes. For ExportManual the
        // window stays, so this help must be missing from the list, while for
        // ExportPublishLightbox it must be there.
        EXPECT_EQ(c.popUpGoes, std::find(view.helpsHidden.begin(), view.helpsHidden.end(),
                                         HelpKind::PopUpPublish) != view.helpsHidden.end());
    }
}

TEST_F(ResultWindowsTest, ThePopUpHelpBelongsToTheLatestPopUpExport)
{
    struct Case {
        int type;
        // No value means that asking for help shows nothing.
        std::optional<HelpKind> help;
    };
    // The rows without help come after those with one on purpose of the check: following
    // ExportPublishLightbox, the ExportAutomated row must give an empty list and not the help of
    // the kind before.
    const Case cases[] = {
        {ExportManualInPage, HelpKind::ManualInPage},
        {ExportManual, HelpKind::PopUpManual},
        {ExportAutomatedLightbox, HelpKind::PopUpAutomated},
        {ExportPublishLightbox, HelpKind::PopUpPublish},
        {ExportAutomated, std::nullopt},
        {ExportPublish, std::nullopt},
        {0, std::nullopt},
        {7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        view.helpsShown.clear();
        // Setting the kind alone decides the help; no pop-up window has been shown in this test.
        windows->setExporType(c.type);
        windows->showColorboxHelp();
        if (c.help) {
            EXPECT_EQ(
                (std::vector<std::pair<HelpKind, ResultKind>>{{*c.help, ResultKind::PopUpExport}}),
                view.helpsShown);
        } else {
            EXPECT_TRUE(view.helpsShown.empty());
        }
    }

    // The other windows have one help window each, over themselves.
    using Action = void (ResultWindows::*)();
    // Each row pairs a show method with its hide method, the help both must name and the window it
    // lies over. Member pointers let one loop run them all.
    const std::tuple<Action, Action, HelpKind, ResultKind> others[] = {
        {&ResultWindows::showAutomatedExportHelp, &ResultWindows::hideAutomatedExportHelp,
         HelpKind::AutomatedExport, ResultKind::AutomatedExport},
        {&ResultWindows::showZentraHelp, &ResultWindows::hideZentraHelp, HelpKind::HostingPublish,
         ResultKind::HostingPublish},
        {&ResultWindows::showManualIFrameExportHelp, &ResultWindows::hideManualIframeExportHelp,
         HelpKind::IFrameExport, ResultKind::IFrameExport},
    };
    for (const auto& [show, hide, help, over] : others) {
        view.helpsShown.clear();
        view.helpsHidden.clear();
        (windows.get()->*show)();
        (windows.get()->*hide)();
        // Exact lists of one entry: showing takes down no other help, and hiding brings none up.
        EXPECT_EQ((std::vector<std::pair<HelpKind, ResultKind>>{{help, over}}), view.helpsShown);
        EXPECT_EQ(std::vector<HelpKind>{help}, view.helpsHidden);
    }

    // Hiding the pop-up help takes down whichever is up, even when a later
    // export changed the kind.
    view.helpsHidden.clear();
    // The last kind set above was 7, which has no help of its own, yet all four pop-up helps are
    // hidden, in this order.
    windows->hideColorboxHelp();
    EXPECT_EQ((std::vector<HelpKind>{HelpKind::ManualInPage, HelpKind::PopUpManual,
                                     HelpKind::PopUpAutomated, HelpKind::PopUpPublish}),
              view.helpsHidden);
}

TEST_F(ResultWindowsTest, CopyButtonsCopyExactlyWhatTheirControlShows)
{
    using Action = void (ResultWindows::*)();
    const std::pair<Action, ResultField> cases[] = {
        {&ResultWindows::copyHeadToClipboard, ResultField::HeadPublish},
        {&ResultWindows::copyHtmlToClipboard, ResultField::HtmlPublish},
        {&ResultWindows::copyZentraPublishEmbeddHeadCodeToClipboard,
         ResultField::HeadEmbeddPublish},
        {&ResultWindows::copyZentraPublishEmbeddBodyCodeToClipboard,
         ResultField::HtmlEmbeddPublish},
        {&ResultWindows::copyZentraPublishSucessCodeToClipboard, ResultField::HtmlZentraPublish},
        {&ResultWindows::copyZentraPublishSucessLinkToClipboard, ResultField::LinkZentraPublish},
        {&ResultWindows::copyIFrameHtmlToClipboard, ResultField::HtmlIFrameExport},
    };
    // Every control shows a text of its own, so a copy of the wrong one shows.
    int n = 0;
    // The first text is <code 0>, a line break, two spaces, then "café" in quotes, & more and a
    // closing tab. Trimming, escaping or a lost accent would each change it. The accented word
    // goes through FromUTF8 because a plain narrow literal would be converted by the current
    // locale.
    for (const auto& [action, field] : cases)
        view.fields[field] = wxString::Format("<code %d>\n  \"", n++) +
                             wxString::FromUTF8("caf\xC3\xA9") + "\" & more\t";
    for (const auto& [action, field] : cases) {
        // Emptied for each button, so the comparison also shows that one press puts one text on
        // the clipboard.
        view.clipboard.clear();
        (windows.get()->*action)();
        EXPECT_EQ(std::vector<wxString>{view.fields[field]}, view.clipboard);
    }
}

TEST_F(ResultWindowsTest, FolderActionsOpenTheFolderShownAndStartInIt)
{
    // The path has a space and an accented letter, so it must reach the opener without being split
    // or changed in encoding. Nothing here creates the folder.
    const wxString folder = wx(tmp.file("sites/Caf\xC3\xA9 form_exported"));
    using Action = void (ResultWindows::*)();
    const std::pair<Action, ResultField> cases[] = {
        {&ResultWindows::openFinder, ResultField::DirPublish},
        {&ResultWindows::openAutomatedExportDirFinder, ResultField::DirAutomatedExportDir},
        {&ResultWindows::openIFrameFinder, ResultField::DirIFrameExportDir},
    };
    for (const auto& [action, field] : cases) {
        opened.folders.clear();
        view.fields.clear();
        // The other fields are empty at this point, so an action that read the wrong one would
        // open nothing and fail the comparison.
        view.fields[field] = folder;
        (windows.get()->*action)();
        // A folder that does not exist is handed over all the same.
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{utf8(folder), utf8(folder)}}),
                  opened.folders);
        // An empty folder line opens nothing.
        opened.folders.clear();
        // The controller must read the control again at each press; a folder remembered from the
        // first press would show up in the list.
        view.fields.clear();
        (windows.get()->*action)();
        EXPECT_TRUE(opened.folders.empty());
    }

    opened.folders.clear();
    windows->openResourcesFolder();
    windows->openThemeResourcesFolder();
    const std::string userFolder = userDir();
    EXPECT_EQ(utf8(pm->getResourceFolder()), userFolder);
    const std::string themeImages = utf8(pm->getImagesForThemeFolder());
    // rfind with start position 0 can match just at the beginning, so a result of 0 means that the
    // path starts with this prefix.
    EXPECT_EQ(0u, themeImages.rfind(userFolder + "/Images/Themes/", 0)) << themeImages;
    // The theme images are opened from the user's resource folder and not from within themselves,
    // so the halves of the second pair differ.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{userFolder, userFolder},
                                                                {themeImages, userFolder}}),
              opened.folders);
    EXPECT_TRUE(opened.addresses.empty());
}

TEST_F(ResultWindowsTest, PageLinksOpenOurSiteAndThePublishedAddressOnlyOnTheWeb)
{
    using Action = void (ResultWindows::*)();
    // Each path begins with a slash and is joined directly to the site address, so that constant
    // must not end in one.
    const std::pair<Action, const char*> pages[] = {
        {&ResultWindows::launchZentraDashBoard, "/zentra/dashboard/forms/"},
        {&ResultWindows::launchEmbedDomain, "/help/articles/1529/"},
        {&ResultWindows::launchAddFormToYourPage, "/help/articles/how-to-add-a-form-to-your-page/"},
        {&ResultWindows::openHelp, "/help/articles/1116/"},
        {&ResultWindows::actionManualExportHelp, "/help/articles/915/"},
        {&ResultWindows::actionColorboxHelp, "/help/articles/961/"},
    };
    for (const auto& [action, path] : pages) {
        opened.addresses.clear();
        (windows.get()->*action)();
        EXPECT_EQ(std::vector<std::string>{std::string(QVWeb::SiteAddress) + path},
                  opened.addresses);
    }

    // Just http and https addresses pass. The fifth row has a proper https beginning and is still
    // refused for the line break inside it, so a look at the scheme alone would not do.
    const std::pair<const char*, bool> links[] = {
        {"https://forms.example.com/alice/Orders/", true},
        {"http://forms.example.com/alice/Orders/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://forms.example.com/\nx", false},
        {"", false},
    };
    for (const auto& [link, allowed] : links) {
        SCOPED_TRACE(link);
        opened.addresses.clear();
        // The address is read from the control; no publish window has been shown in this test that
        // could have supplied it.
        view.fields[ResultField::LinkZentraPublish] = wxString::FromUTF8(link);
        windows->launchZentraPublishSucessLink();
        // An allowed link is passed on unchanged and once; a refused one leaves the list empty.
        EXPECT_EQ(allowed ? std::vector<std::string>{link} : std::vector<std::string>{},
                  opened.addresses);
    }
    // The folder list was not cleared in this test, so this covers every page and link action
    // above.
    EXPECT_TRUE(opened.folders.empty());
}

} // namespace
