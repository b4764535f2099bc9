// A saved project's working mailing-list key through a person changing their
// mind in the running application: Change API Key, the key field emptied, the
// pause a person takes before typing anew, another key typed at a person's
// pace (tried and refused, or never tried), then each way the window's values
// go back: closing the window (close box, Ctrl+W, Escape), quitting (Ctrl+Q
// from either window, File > Quit), Ctrl+S, a hand-over, New, Open, Open
// Recent, a template, Revert and an export. The project file keeps its working
// key and its ticked lists; only a field still empty when the edit is over
// parts the form from the account. A key never tried is not dropped without a
// word: put away, the person hears of it; every other way asks first, on the
// Mailing Lists panel, whether to go back to it or on without it.

#include "ByHand.h"
#include "FormSettingsAdapter.h"
#include "LocalizationManager.h"
#include "MailchimpStandIn.h"
#include "SettingsAdapter.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/dataview.h>

#include <filesystem>
#include <optional>
#include <tuple>

using namespace appguitest;
using qvsettings::PanelId;

namespace {

const char* const kKeyedAccount = R"({"lists": [
  {"id": "a1", "name": "Customers", "merge_fields": [], "categories": []},
  {"id": "b2", "name": "Partners", "merge_fields": [], "categories": []}
]})";

// Another key of the stand-in's data centre, with a typo: the service refuses it.
const char* const kTypoKey = "0f1e2d3c4b5a-us6";

enum class Way {
    CloseBox,
    CtrlW,
    Escape,
    CtrlQInTheSettingsWindow,
    CtrlQInTheMainWindow,
    FileQuit,
    CtrlS,
    HandOver,
    New,
    Open,
    OpenRecent,
    Template,
    Revert,
    IFrameExport,
};
// A key tried (and refused), or never tried; never tried, the question
// about it is answered Go On Without It, or Go Back.
enum class Typed { Tried, NeverTried, NeverTriedGoBack };

struct WayCase {
    Way way;
    const char* name;
    // What the way does with the window's values: puts the window away, ends
    // the project (with the save question), or saves it where it is.
    enum { PutsAway, EndsTheProject, Saves, TakesTheSavedBack, Exports } kind;
};
const WayCase kWays[] = {
    {Way::CloseBox, "CloseBox", WayCase::PutsAway},
    {Way::CtrlW, "CtrlW", WayCase::PutsAway},
    {Way::Escape, "Escape", WayCase::PutsAway},
    {Way::CtrlQInTheSettingsWindow, "CtrlQInTheSettingsWindow", WayCase::EndsTheProject},
    {Way::CtrlQInTheMainWindow, "CtrlQInTheMainWindow", WayCase::EndsTheProject},
    {Way::FileQuit, "FileQuit", WayCase::EndsTheProject},
    {Way::CtrlS, "CtrlS", WayCase::Saves},
    {Way::HandOver, "HandOver", WayCase::EndsTheProject},
    {Way::New, "New", WayCase::EndsTheProject},
    {Way::Open, "Open", WayCase::EndsTheProject},
    {Way::OpenRecent, "OpenRecent", WayCase::EndsTheProject},
    {Way::Template, "Template", WayCase::EndsTheProject},
    {Way::Revert, "Revert", WayCase::TakesTheSavedBack},
    {Way::IFrameExport, "IFrameExport", WayCase::Exports},
};

const char* typedName(Typed typed)
{
    switch (typed) {
    case Typed::Tried:
        return "Refused";
    case Typed::NeverTried:
        return "NeverTried";
    case Typed::NeverTriedGoBack:
        break;
    }
    return "NeverTriedGoBack";
}

const WayCase& wayCase(Way way)
{
    for (const WayCase& c : kWays)
        if (c.way == way)
            return c;
    return kWays[0];
}

class MailingListKeyByHandTest : public ByHandTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        ASSERT_TRUE(standIn.start(kKeyedAccount));
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    }

    // The keyed project, its settings window on Mailing Lists, and Change
    // pressed: the key field ready for the person.
    void keyedProjectAtItsKey()
    {
        ASSERT_NO_FATAL_FAILURE(keyedProject());
        ASSERT_NO_FATAL_FAILURE(openSettings());
        ASSERT_NO_FATAL_FAILURE(clickTool(PanelId::MailingLists));
        ASSERT_TRUE(titled("Mailing List Configuration")) << window()->GetTitle().utf8_string();
        ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("changeApiKey")));
        ASSERT_TRUE(titled("Mailing Lists"));
    }

    // Keyed.qv: the account's working key, Customers ticked, nothing left
    // to save; Other.qv beside it, a copy, for the ways that open another.
    void keyedProject()
    {
        MailChimpSettings account;
        ASSERT_TRUE(pm().MailChimpGetInfo(peers::MailchimpStandIn::kApiKey, account));
        ASSERT_EQ(2u, account.lists.size());
        account.lists[0].is_present = true;
        pm().formSettingsAdapter()->setMailChimpSettings(&account);
        project = saveWithKeys("Keyed.qv");
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
        std::filesystem::copy_file(project, tmp.file("Other.qv"));
        m_encryptKey = pm().settingsAdapter()->getEncryptKey();
        ASSERT_NO_FATAL_FAILURE(keptAsSaved(false));
    }

    // The mailing-list settings the project file holds; none while it
    // cannot be read.
    std::optional<MailChimpSettings> saved() const
    {
        std::string text;
        if (qvtest::runProgram("unzip", {"-p", project, "settings.json"}, "", text) != 0)
            return std::nullopt;
        FormSettingsAdapter file;
        try {
            file.initSettings(wxString::FromUTF8(text), m_encryptKey, "4500");
        } catch (const DamagedSettingsError&) {
            return std::nullopt;
        }
        return *file.getMailChimpSettings();
    }

    // What the project file keeps: the working key, Customers ticked, and
    // Partners as the person left it.
    void keptAsSaved(bool partnersTicked)
    {
        const std::optional<MailChimpSettings> mailChimp = saved();
        ASSERT_TRUE(mailChimp.has_value());
        EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey), mailChimp->apiKey)
            << "the working key is lost";
        ASSERT_EQ(2u, mailChimp->lists.size());
        EXPECT_TRUE(mailChimp->lists[0].is_present);
        EXPECT_EQ(partnersTicked, mailChimp->lists[1].is_present);
    }

    bool titled(const wxString& title) const
    {
        return runUntil([&]() { return window()->GetTitle() == title; });
    }

    // The settings opened on the account's lists; Partners ticked with the
    // pointer (an edit the project is to be saved with); Change API Key; the
    // field emptied, a person's pause, and the typo key typed and read over.
    void anotherKeyTyped(Typed typed)
    {
        ASSERT_NO_FATAL_FAILURE(openSettings());
        ASSERT_NO_FATAL_FAILURE(clickTool(PanelId::MailingLists));
        ASSERT_TRUE(titled("Mailing List Configuration")) << window()->GetTitle().utf8_string();
        auto* table = named<wxDataViewListCtrl>("newsLettersTable");
        ASSERT_NE(nullptr, table);
        ASSERT_TRUE(runUntil([&]() { return table->GetItemCount() == 2; }));
        personsPause();
        const wxPoint box = cellMiddle(table, 1, 0);
        ASSERT_TRUE(qvguitest::pointAndClick(table, box));
        ASSERT_TRUE(runUntil([&]() { return table->GetToggleValue(1, 0); }));
        ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));

        ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("changeApiKey")));
        ASSERT_TRUE(titled("Mailing Lists"));
        auto* key = named<wxTextCtrl>("userApiKey");
        ASSERT_NO_FATAL_FAILURE(emptyByHand(key));
        lookUpWhatToType();
        ASSERT_NO_FATAL_FAILURE(typeByHand(key, kTypoKey));
        readWhatWasTyped();
        if (typed != Typed::Tried)
            return;
        ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("go")));
        ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() != nullptr; }));
        ASSERT_TRUE(waitUntilOnScreen(window()->currentAlert()));
        screenshotIfAsked("mailing-list-typo-key-refused");
        ASSERT_NO_FATAL_FAILURE(click(window()->currentAlert()->GetDefaultItem()));
        ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
        ASSERT_TRUE(runUntil([&]() { return window()->IsActive(); }));
        personsPause();
    }

    // The save question, answered Save...
    void saveAsked()
    {
        qvdesktop::AlertSheet* question = saveQuestion();
        ASSERT_NE(nullptr, question);
        personsPause();
        ASSERT_NO_FATAL_FAILURE(click(question->button(qvapp::AlertDefault)));
    }

    void chooseFromTheMainMenu(const std::vector<wxString>& path)
    {
        if (!frame()->IsActive())
            frame()->Raise();
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
        personsPause();
        ASSERT_TRUE(chooseFromMenuBar(frame(), path)) << path.back().utf8_string();
    }

    // The question about the key never tried, on the settings window over
    // the Mailing Lists panel, while the title still marks unsaved changes.
    qvdesktop::Sheet* untriedKeyQuestion()
    {
        qvdesktop::Sheet* question = nullptr;
        EXPECT_TRUE(runUntil([&]() { return (question = window()->currentAlert()) != nullptr; }))
            << "nothing told of the key never tried; the title reads "
            << frame()->GetTitle().utf8_string();
        if (!question)
            return nullptr;
        EXPECT_TRUE(waitUntilOnScreen(question));
        EXPECT_EQ(pm().getLocalizedString(LS_MAILCHIMP_KEY_UNTRIED), question->GetTitle());
        EXPECT_TRUE(titleMarked()) << "the project looks saved without the key";
        EXPECT_EQ(PanelId::MailingLists, window()->selectedItem());
        EXPECT_EQ(wxString(kTypoKey), named<wxTextCtrl>("userApiKey")->GetValue());
        return question;
    }

    // The question answered with a button of its own, the window back.
    void answered(qvdesktop::Sheet* question, const wxString& button)
    {
        ASSERT_NE(nullptr, question);
        personsPause();
        wxButton* chosen = buttonTitled(question, button);
        ASSERT_NE(nullptr, chosen) << button.utf8_string();
        ASSERT_NO_FATAL_FAILURE(click(chosen));
        ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
    }

    // Gone back from the question: nothing has ended, the key is there to
    // be tried and the project still marked as changed.
    void wentBack(qvdesktop::Sheet* question)
    {
        ASSERT_NO_FATAL_FAILURE(answered(question, "Go Back"));
        ASSERT_TRUE(runUntil([&]() { return window()->IsActive(); }));
        EXPECT_EQ(wxString(kTypoKey), named<wxTextCtrl>("userApiKey")->GetValue());
        EXPECT_TRUE(titleMarked());
        EXPECT_EQ(nullptr, frame()->currentAlert());
        EXPECT_EQ(0, terminations);
    }

    // What the panel shows once the project is back: its working key.
    void panelShowsTheWorkingKey()
    {
        ASSERT_NO_FATAL_FAILURE(startEditing());
        if (!window()->IsShown()) {
            ASSERT_NO_FATAL_FAILURE(openSettings());
        }
        ASSERT_NO_FATAL_FAILURE(clickTool(PanelId::MailingLists));
        EXPECT_TRUE(titled("Mailing List Configuration")) << window()->GetTitle().utf8_string();
        EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey),
                  named<wxTextCtrl>("userApiKey")->GetValue());
    }

    peers::MailchimpStandIn standIn;
    std::string project;

private:
    wxString m_encryptKey;
};

class MailingListKeyEveryWayTest : public MailingListKeyByHandTest,
                                   public testing::WithParamInterface<std::tuple<Way, Typed>> {};

TEST_P(MailingListKeyEveryWayTest, TheWorkingKeyAndItsListsStay)
{
    const auto [way, typed] = GetParam();
    const WayCase& how = wayCase(way);
    HandOverWiring handOver;
    if (way == Way::HandOver) {
        ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    }
    ASSERT_NO_FATAL_FAILURE(keyedProject());
    ASSERT_NO_FATAL_FAILURE(anotherKeyTyped(typed));

    std::unique_ptr<qvguitest::ProgramProcess> later;
    switch (way) {
    case Way::CloseBox:
        ASSERT_NO_FATAL_FAILURE(clickCloseBox(window()));
        break;
    case Way::CtrlW:
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+w"));
        break;
    case Way::Escape:
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), "Escape"));
        break;
    case Way::CtrlQInTheSettingsWindow:
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+q"));
        break;
    case Way::CtrlQInTheMainWindow:
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+q"));
        break;
    case Way::FileQuit:
        ASSERT_NO_FATAL_FAILURE(chooseFromTheMainMenu({"File", "Quit"}));
        break;
    case Way::CtrlS:
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        break;
    case Way::HandOver:
        // Two projects, as several are selected in a file manager.
        std::filesystem::copy_file(project, tmp.file("Third.qv"));
        later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"Other.qv", "Third.qv"}, tmp.path(),
                                           tmp.file("later.txt"));
        ASSERT_EQ(0, later->finish()) << later->errors();
        ASSERT_TRUE(runUntil([&]() { return handOver.handOvers == 1; }));
        break;
    case Way::New:
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
        break;
    case Way::Open:
        pickProject(tmp.file("Other.qv"));
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
        break;
    case Way::OpenRecent:
        ASSERT_NO_FATAL_FAILURE(chooseFromTheMainMenu({"File", "Open Recent", "Keyed.qv"}));
        break;
    case Way::Template:
        ASSERT_NO_FATAL_FAILURE(
            chooseFromTheMainMenu({"File", "New from Template", "Form Templates", "Contact Form"}));
        break;
    case Way::Revert:
        ASSERT_NO_FATAL_FAILURE(chooseFromTheMainMenu({"File", "Revert to Saved"}));
        break;
    case Way::IFrameExport:
        ASSERT_NO_FATAL_FAILURE(chooseFromTheMainMenu({"File", "Export", "iFrame Export..."}));
        break;
    }

    // Every way but putting the window away tells of a key never tried
    // before anything is saved, ended or replaced; the person may go back.
    if (typed != Typed::Tried && how.kind != WayCase::PutsAway) {
        qvdesktop::Sheet* question = untriedKeyQuestion();
        ASSERT_NE(nullptr, question);
        screenshotIfAsked(std::string("mailing-list-key-untried-") + how.name);
        if (typed == Typed::NeverTriedGoBack) {
            // Nothing has ended: the project stays open as it is, marked,
            // its file untouched; a project handed over is not opened, and
            // the person is told so.
            ASSERT_NO_FATAL_FAILURE(answered(question, "Go Back"));
            EXPECT_EQ(wxString(kTypoKey), named<wxTextCtrl>("userApiKey")->GetValue());
            if (way != Way::HandOver) {
                EXPECT_TRUE(runUntil([&]() { return window()->IsActive(); }));
            } else {
                qvdesktop::AlertSheet* told = mainWindowAlert();
                ASSERT_NE(nullptr, told);
                wxString said = told->messageText();
                said.Replace("\n", " ");
                const std::string text = said.utf8_string();
                EXPECT_NE(std::string::npos, text.find("\"Other.qv\" is not opened: you went back"))
                    << text;
                EXPECT_NE(std::string::npos, text.find("Third.qv")) << text;
                EXPECT_EQ(std::string::npos, text.find("is opened")) << text;
                screenshotIfAsked("mailing-list-key-went-back-told");
                personsPause();
                ASSERT_NO_FATAL_FAILURE(click(told->button(qvapp::AlertDefault)));
            }
            liveFor(1000);
            EXPECT_EQ(nullptr, frame()->currentAlert());
            EXPECT_TRUE(frame()->GetTitle().StartsWith("*Keyed.qv"))
                << frame()->GetTitle().utf8_string();
            EXPECT_EQ(0, terminations);
            ASSERT_NO_FATAL_FAILURE(keptAsSaved(false));
            handOver.unwire();
            return;
        }
        if (how.kind == WayCase::Exports) {
            ASSERT_NO_FATAL_FAILURE(wentBack(question));
            ASSERT_NO_FATAL_FAILURE(keptAsSaved(false));
            handOver.unwire();
            return;
        }
        if (how.kind == WayCase::Saves) {
            ASSERT_NO_FATAL_FAILURE(wentBack(question));
            ASSERT_NO_FATAL_FAILURE(keptAsSaved(false));
            ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+s"));
            question = untriedKeyQuestion();
        }
        ASSERT_NO_FATAL_FAILURE(answered(question, "Go On Without It"));
    }

    switch (how.kind) {
    case WayCase::PutsAway: {
        ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
        if (typed == Typed::NeverTried) {
            // The person hears that the key typed was not kept.
            qvdesktop::AlertSheet* notice = mainWindowAlert();
            ASSERT_NE(nullptr, notice);
            wxString told = notice->messageText();
            told.Replace("\n", " "); // wrapped to the alert's width
            EXPECT_EQ(pm().getLocalizedString(LS_MAILCHIMP_KEY_NOT_TRIED), told);
            screenshotIfAsked("mailing-list-key-not-kept");
            personsPause();
            ASSERT_NO_FATAL_FAILURE(click(notice->button(qvapp::AlertDefault)));
            ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
        } else {
            personsPause();
            EXPECT_EQ(nullptr, frame()->currentAlert());
        }
        // Saved from the main window, with Partners ticked.
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }))
            << frame()->GetTitle().utf8_string();
        ASSERT_NO_FATAL_FAILURE(keptAsSaved(true));
        ASSERT_NO_FATAL_FAILURE(panelShowsTheWorkingKey());
        break;
    }
    case WayCase::EndsTheProject:
        ASSERT_NO_FATAL_FAILURE(saveAsked());
        ASSERT_TRUE(runUntil([&]() {
            const std::optional<MailChimpSettings> mailChimp = saved();
            return mailChimp && mailChimp->lists.size() == 2 && mailChimp->lists[1].is_present;
        })) << "the project was not saved with Partners ticked";
        ASSERT_NO_FATAL_FAILURE(keptAsSaved(true));
        if (way == Way::CtrlQInTheSettingsWindow || way == Way::CtrlQInTheMainWindow ||
            way == Way::FileQuit) {
            EXPECT_TRUE(runUntil([&]() { return terminations == 1; }));
        }
        break;
    case WayCase::Saves:
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }))
            << frame()->GetTitle().utf8_string();
        ASSERT_NO_FATAL_FAILURE(keptAsSaved(true));
        break;
    case WayCase::Exports:
        break;
    case WayCase::TakesTheSavedBack: {
        qvdesktop::AlertSheet* question = mainWindowAlert();
        ASSERT_NE(nullptr, question);
        personsPause();
        ASSERT_NO_FATAL_FAILURE(click(question->button(qvapp::AlertDefault)));
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
        ASSERT_NO_FATAL_FAILURE(keptAsSaved(false));
        ASSERT_NO_FATAL_FAILURE(panelShowsTheWorkingKey());
        break;
    }
    }
    screenshotIfAsked(std::string("mailing-list-key-kept-") + how.name);
    handOver.unwire();
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, MailingListKeyEveryWayTest,
    testing::Values(std::make_tuple(Way::CloseBox, Typed::NeverTried),
                    std::make_tuple(Way::CtrlW, Typed::Tried),
                    std::make_tuple(Way::Escape, Typed::NeverTried),
                    std::make_tuple(Way::CtrlQInTheSettingsWindow, Typed::Tried),
                    std::make_tuple(Way::CtrlQInTheMainWindow, Typed::NeverTried),
                    std::make_tuple(Way::FileQuit, Typed::Tried),
                    std::make_tuple(Way::CtrlS, Typed::NeverTried),
                    std::make_tuple(Way::HandOver, Typed::NeverTried),
                    std::make_tuple(Way::New, Typed::Tried),
                    std::make_tuple(Way::Open, Typed::NeverTried),
                    std::make_tuple(Way::OpenRecent, Typed::Tried),
                    std::make_tuple(Way::Template, Typed::NeverTried),
                    std::make_tuple(Way::Revert, Typed::Tried),
                    // Every way with a key never tried.
                    std::make_tuple(Way::CtrlW, Typed::NeverTried),
                    std::make_tuple(Way::CtrlQInTheSettingsWindow, Typed::NeverTried),
                    std::make_tuple(Way::FileQuit, Typed::NeverTried),
                    std::make_tuple(Way::New, Typed::NeverTried),
                    std::make_tuple(Way::OpenRecent, Typed::NeverTried),
                    std::make_tuple(Way::Revert, Typed::NeverTried),
                    std::make_tuple(Way::IFrameExport, Typed::NeverTried),
                    // Going back from each way that ends or replaces the project.
                    std::make_tuple(Way::CtrlQInTheMainWindow, Typed::NeverTriedGoBack),
                    std::make_tuple(Way::HandOver, Typed::NeverTriedGoBack),
                    std::make_tuple(Way::New, Typed::NeverTriedGoBack),
                    std::make_tuple(Way::Open, Typed::NeverTriedGoBack),
                    std::make_tuple(Way::OpenRecent, Typed::NeverTriedGoBack),
                    std::make_tuple(Way::Template, Typed::NeverTriedGoBack)),
    [](const testing::TestParamInfo<std::tuple<Way, Typed>>& param) {
        return std::string(wayCase(std::get<0>(param.param)).name) +
               typedName(std::get<1>(param.param));
    });

// A key typed and never tried, and nothing else changed: the project is
// marked as changed, for saving would leave the key out; Ctrl+S in the
// settings window asks first, and going on without it shows the kept key
// and leaves the project as it was saved.
TEST_F(MailingListKeyByHandTest, AKeyAloneMarksTheProjectAndCtrlSAsksAboutIt)
{
    ASSERT_NO_FATAL_FAILURE(keyedProjectAtItsKey());
    auto* key = named<wxTextCtrl>("userApiKey");
    ASSERT_NO_FATAL_FAILURE(emptyByHand(key));
    lookUpWhatToType();
    ASSERT_NO_FATAL_FAILURE(typeByHand(key, kTypoKey));
    readWhatWasTyped();
    EXPECT_TRUE(runUntil([&]() { return titleMarked(); }))
        << "the project looks saved with a key it does not hold";

    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+s"));
    qvdesktop::Sheet* question = untriedKeyQuestion();
    ASSERT_NE(nullptr, question);
    ASSERT_NO_FATAL_FAILURE(answered(question, "Go On Without It"));
    EXPECT_TRUE(runUntil([&]() { return !titleMarked(); })) << frame()->GetTitle().utf8_string();
    EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey), key->GetValue());
    ASSERT_NO_FATAL_FAILURE(keptAsSaved(false));
}

// A field left empty when the window is put away parts the form from the
// account, and that is what the project saves.
TEST_F(MailingListKeyByHandTest, AFieldLeftEmptyPartsTheFormFromItsAccount)
{
    ASSERT_NO_FATAL_FAILURE(keyedProjectAtItsKey());
    ASSERT_NO_FATAL_FAILURE(emptyByHand(named<wxTextCtrl>("userApiKey")));
    lookUpWhatToType();
    // Still the account's while the person is at the field.
    EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey),
              pm().formSettingsAdapter()->getMailChimpSettings()->apiKey);
    ASSERT_NO_FATAL_FAILURE(closeSettings("ctrl+w"));
    EXPECT_EQ(nullptr, frame()->currentAlert());
    EXPECT_EQ(wxString(), pm().formSettingsAdapter()->getMailChimpSettings()->apiKey);
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    const std::optional<MailChimpSettings> mailChimp = saved();
    ASSERT_TRUE(mailChimp.has_value());
    EXPECT_EQ(wxString(), mailChimp->apiKey);
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_TRUE(titled("Mailing Lists")) << window()->GetTitle().utf8_string();
    EXPECT_EQ(wxString(), named<wxTextCtrl>("userApiKey")->GetValue());
}

} // namespace
