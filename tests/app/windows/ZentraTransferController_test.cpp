// The publish progress window's controller with a fake view over the real
// project core: the notifications, the states a transfer goes through, the
// cancel confirmation, Retry, closing, and the replace question. The buttons'
// requests reach the core's hosting adapter, whose effects are read back
// through the recording interface: the service address points at a loopback
// listener that never answers, so a transfer the core starts stays under way.

#include "RequestWindowsFixture.h"
#include "SettingsAdapter.h"
#include "ZentraTransferController.h"

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace requestwindows;
using qvwindows::TransferButton;
using qvwindows::ZentraTransferController;

namespace {

using Lines = std::vector<wxString>;

class FakeTransferView : public qvwindows::IZentraTransferView {
public:
    ZentraTransferController* controller = nullptr;
    bool shown = false;
    bool confirmationShown = false;
    bool animating = false;
    bool retryEnabled = false;
    bool cancelEnabled = false;
    TransferButton defaultButton = TransferButton::None;
    wxString message;
    // What the table showed at each reload, as the view reads it.
    std::vector<Lines> reloads;
    struct Question {
        qvwindows::ReplaceQuestion texts;
        EndHandler onEnd;
    };
    std::vector<Question> questions;
    std::vector<std::string> journal;

    Lines table() const
    {
        Lines rows;
        for (int row = 0; controller && row < controller->numberOfRows(); ++row)
            rows.push_back(controller->valueForRow(row));
        return rows;
    }
    void answer(int code)
    {
        ASSERT_FALSE(questions.empty());
        Question question = questions.back();
        questions.pop_back();
        question.onEnd(code);
    }

    void setController(ZentraTransferController* c) override { controller = c; }
    void reloadNotifications() override { reloads.push_back(table()); }
    void setMessage(const wxString& text) override { message = text; }
    void setProgressAnimating(bool on) override { animating = on; }
    void setRetryEnabled(bool enabled) override { retryEnabled = enabled; }
    void setCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    void setDefaultButton(TransferButton button) override { defaultButton = button; }
    void showTransferWindow() override
    {
        journal.push_back("show");
        shown = true;
    }
    void hideTransferWindow() override
    {
        // The confirmation always goes first.
        journal.push_back(confirmationShown ? "hide with the confirmation up" : "hide");
        shown = false;
    }
    bool isTransferWindowVisible() override { return shown; }
    wxWindow* transferWindow() override { return nullptr; }
    void showCancelConfirmation() override
    {
        journal.push_back("confirm");
        confirmationShown = true;
    }
    void hideCancelConfirmation() override
    {
        journal.push_back("confirm.hide");
        confirmationShown = false;
    }
    bool isCancelConfirmationVisible() override { return confirmationShown; }
    void showReplaceQuestion(const qvwindows::ReplaceQuestion& texts, EndHandler onEnd) override
    {
        journal.push_back("question");
        questions.push_back({texts, std::move(onEnd)});
    }
    void showIncompleteNotice(const qvwindows::TransferWindowTexts&,
                              std::function<void()> onEnd) override
    {
        journal.push_back("incomplete");
        noticeEnds.push_back(std::move(onEnd));
    }
    std::vector<std::function<void()>> noticeEnds;
};

// A loopback listener that takes connections and never answers: a sign-in
// sent there waits, so the core's transfer stays under way for the test.
class SilentListener {
public:
    SilentListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(m_socket, 8) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { close(m_socket); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

class TransferControllerTest : public RealCoreTest {
protected:
    void SetUp() override
    {
        RealCoreTest::SetUp();
        ASSERT_NE(0, listener.port());
        ASSERT_TRUE(pm->settingsAdapter()->setZentraServiceAddress(
            wxString::Format("http://127.0.0.1:%d", listener.port())));
        controller.setManager(pm.get());
    }
    void TearDown() override
    {
        controller.setManager(nullptr);
        // The core stops its transfer before the listener goes.
        RealCoreTest::TearDown();
    }

    // The window as the application shows it when a transfer starts.
    void started()
    {
        controller.startTransfer();
        controller.showTransferWindow();
    }
    // A publish the core really runs: its sign-in waits for an answer.
    void runningInTheCore()
    {
        gui.clear();
        pm->ZentraStartTransfer(false, wxString(), ExportPublish);
        ASSERT_EQ(1u, gui.count("startTransfer"));
        gui.clear();
    }
    // Whether the core's transfer was stopped: a stopped one ignores a
    // replace, a live one tries the upload and reports why it cannot.
    bool coreStopped()
    {
        gui.clear();
        pm->ReplaceZentraForm();
        return gui.calls().empty();
    }

    SilentListener listener;
    FakeTransferView view;
    ZentraTransferController controller{&view};
};

TEST_F(TransferControllerTest, StartingEmptiesTheListAnimatesAndMakesCancelTheDefault)
{
    started();
    controller.setNotification("Uploaded file: a.html");
    controller.finishedProgress("NO");
    ASSERT_TRUE(view.retryEnabled);

    // The retry: the same window, the lines of the failed attempt gone.
    controller.startTransfer();
    controller.showTransferWindow();
    EXPECT_TRUE(view.shown);
    EXPECT_TRUE(controller.notifications().empty());
    EXPECT_EQ(Lines{}, view.reloads.back());
    EXPECT_TRUE(view.animating);
    EXPECT_FALSE(view.retryEnabled);
    EXPECT_FALSE(controller.isRetryEnabled());
    EXPECT_TRUE(view.cancelEnabled);
    EXPECT_EQ(TransferButton::Cancel, view.defaultButton);
    EXPECT_EQ(TransferButton::Cancel, controller.defaultButton());
}

TEST_F(TransferControllerTest, NotificationsKeepTheirOrderAndEachOneIsShown)
{
    started();
    const Lines arriving = {"Retrieving account information...", "Uploading to Zentra...",
                            "Uploaded file: Contact.html", "Uploaded file: uid.php",
                            "Finished files synchronization."};
    Lines expected;
    for (const wxString& line : arriving) {
        controller.setNotification(line);
        expected.push_back(line);
        // Every line reloads the table, which then holds all of them, the
        // newest last.
        EXPECT_EQ(expected, view.reloads.back());
    }
    EXPECT_EQ(arriving, controller.notifications());
    EXPECT_EQ(wxString("Finished files synchronization."), controller.valueForRow(4));
    EXPECT_EQ(wxString(), controller.valueForRow(5));
    EXPECT_EQ(wxString(), controller.valueForRow(-1));

    controller.setMessageProgress("Communicating with Zentra.");
    EXPECT_EQ(wxString("Communicating with Zentra."), view.message);
    EXPECT_EQ(wxString("Communicating with Zentra."), controller.message());
}

TEST_F(TransferControllerTest, TheEndOfATransferClosesOnSuccessAndOffersRetryOtherwise)
{
    struct Case {
        const char* result;
        bool success;
    };
    for (const Case& c : {Case{"YES", true}, Case{"NO", false}, Case{"", false}, Case{"yes", false},
                          Case{"true", false}}) {
        SCOPED_TRACE(c.result);
        started();
        controller.finishedProgress(c.result);
        EXPECT_FALSE(view.animating);
        EXPECT_FALSE(controller.isAnimating());
        EXPECT_EQ(!c.success, view.shown);
        EXPECT_EQ(!c.success, view.retryEnabled);
        EXPECT_EQ(c.success ? TransferButton::Cancel : TransferButton::Retry, view.defaultButton);
        controller.finishedProgress("YES");
    }
}

TEST_F(TransferControllerTest, RetryAsksTheCoreForANewAttemptOnlyAfterAFailure)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    started();
    // While running, Retry is disabled and asks nothing.
    controller.buttonRetryAction();
    EXPECT_EQ(0u, gui.count("startTransfer"));

    controller.finishedProgress("NO");
    controller.buttonRetryAction();
    // The adapter starts over from the sign-in: its start reaches the
    // window's interface at once.
    EXPECT_EQ(1u, gui.count("startTransfer"));
    EXPECT_EQ(Lines{"Upload"}, gui.lastCall("setMessageProgress").args);
    EXPECT_EQ(Lines{"Retrieving account information..."}, gui.lastCall("setNotification").args);
    EXPECT_FALSE(coreStopped());
}

TEST_F(TransferControllerTest, CancelAfterAFailureClosesWithoutAskingAndStopsNothing)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    started();
    // The window heard of a failure (the core's own state aside).
    controller.finishedProgress("NO");
    controller.buttonCancelAction();
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(view.confirmationShown);
    EXPECT_EQ((std::vector<std::string>{"show", "hide"}), view.journal);
    EXPECT_FALSE(coreStopped());
}

TEST_F(TransferControllerTest, CancelWhileRunningAsksAndNoLetsTheTransferGoOn)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    started();
    controller.buttonCancelAction();
    EXPECT_TRUE(view.confirmationShown);
    EXPECT_TRUE(view.shown);

    controller.buttonNoAction();
    EXPECT_FALSE(view.confirmationShown);
    EXPECT_TRUE(view.shown);
    EXPECT_TRUE(gui.calls().empty());

    // The later success still closes the window.
    controller.finishedProgress("YES");
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(coreStopped());
}

TEST_F(TransferControllerTest, YesToTheConfirmationClosesBothWindowsAndStopsTheTransfer)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    started();
    controller.buttonCancelAction();
    controller.buttonYesAction();
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(view.confirmationShown);
    EXPECT_FALSE(view.animating);
    EXPECT_EQ((std::vector<std::string>{"show", "confirm", "confirm.hide", "hide"}), view.journal);
    EXPECT_TRUE(coreStopped());
}

TEST_F(TransferControllerTest, EveryWayOfClosingTakesTheConfirmationAwayFirst)
{
    // A success or a failure that arrives while the user is being asked:
    // there is no running transfer left to cancel.
    for (const char* result : {"YES", "NO"}) {
        SCOPED_TRACE(result);
        view.journal.clear();
        started();
        controller.buttonCancelAction();
        ASSERT_TRUE(view.confirmationShown);
        controller.finishedProgress(result);
        EXPECT_FALSE(view.confirmationShown);
        for (const std::string& step : view.journal)
            EXPECT_NE("hide with the confirmation up", step);
        controller.finishedProgress("YES");
    }
}

TEST_F(TransferControllerTest, TheReplaceQuestionAsksWithTheCoresTexts)
{
    started();
    controller.showConfirmReplaceForm();
    ASSERT_EQ(1u, view.questions.size());
    EXPECT_TRUE(controller.isReplaceQuestionUp());
    const qvwindows::ReplaceQuestion& texts = view.questions.back().texts;
    EXPECT_TRUE(texts.message.StartsWith("A form with this name already exists. This action will "
                                         "replace the existing form"))
        << utf8(texts.message);
    EXPECT_TRUE(texts.message.EndsWith("delete the form with this name before publishing."));
    EXPECT_EQ(wxString("Do you want to replace it?"), texts.question);
    EXPECT_EQ(wxString("Yes"), texts.defaultButton);
    EXPECT_EQ(wxString("No"), texts.alternateButton);
    // Asking does not wait: the window is still the running transfer's.
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(view.retryEnabled);
}

TEST_F(TransferControllerTest, YesToReplaceStartsTheUploadInTheSameWindow)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    started();
    controller.showConfirmReplaceForm();
    view.answer(1);
    EXPECT_FALSE(controller.isReplaceQuestionUp());
    EXPECT_TRUE(view.shown);
    // The core tried the upload; with no session it says why it cannot.
    EXPECT_FALSE(gui.calls().empty());
    EXPECT_EQ(1u, gui.count("finishedProgress"));
}

TEST_F(TransferControllerTest, NoToReplaceClosesTheWindowAndStopsTheTransfer)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    started();
    controller.showConfirmReplaceForm();
    view.answer(0);
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(controller.isReplaceQuestionUp());
    EXPECT_TRUE(gui.calls().empty());
    EXPECT_TRUE(coreStopped());
}

// The upload set's configuration holds secrets in clear in the hosting
// service's format: it goes once nothing can send it again, and only then.
TEST_F(TransferControllerTest, EveryEndOfTheTransferDeletesTheUploadSetsConfigurationOnly)
{
    const std::string staging = files->pathTo(PathTempUpload, false).utf8_string();
    ASSERT_FALSE(staging.empty());
    std::filesystem::create_directories(staging);
    struct Case {
        const char* label;
        std::function<void()> end;
    };
    const std::vector<Case> cases = {{"success", [&] { controller.finishedProgress("YES"); }},
                                     {"closed after a failure",
                                      [&] {
                                          controller.finishedProgress("NO");
                                          // Retry can still send it.
                                          EXPECT_TRUE(
                                              std::filesystem::exists(staging + "/form.cfg.dat"));
                                          controller.buttonCancelAction();
                                      }},
                                     {"cancelled",
                                      [&] {
                                          controller.buttonCancelAction();
                                          controller.buttonYesAction();
                                      }},
                                     {"no to replacing the published form", [&] {
                                          controller.showConfirmReplaceForm();
                                          view.answer(0);
                                      }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(qvtest::writeFile(staging + "/form.cfg.dat", "<?php exit(0); ?> {}"));
        ASSERT_TRUE(qvtest::writeFile(staging + "/Contact.html", "<html>page</html>"));
        started();
        EXPECT_TRUE(std::filesystem::exists(staging + "/form.cfg.dat"));
        c.end();
        EXPECT_FALSE(view.shown);
        EXPECT_FALSE(std::filesystem::exists(staging + "/form.cfg.dat"));
        EXPECT_TRUE(std::filesystem::exists(staging + "/Contact.html"));
    }
}

TEST_F(TransferControllerTest, AnAnswerAfterTheWindowWentCountsForNothing)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    started();
    controller.showConfirmReplaceForm();
    // The forms-limit sheet closed the window meanwhile.
    controller.finishedProgress("YES");
    EXPECT_FALSE(controller.isReplaceQuestionUp());
    started();
    view.answer(1);
    EXPECT_TRUE(view.shown);
    EXPECT_TRUE(gui.calls().empty());
    EXPECT_FALSE(coreStopped());
}

TEST_F(TransferControllerTest, WithoutAWindowTheQuestionIsAnsweredNoSoNothingWaits)
{
    ASSERT_NO_FATAL_FAILURE(runningInTheCore());
    ZentraTransferController unseen;
    unseen.setManager(pm.get());
    unseen.startTransfer();
    unseen.showConfirmReplaceForm();
    EXPECT_FALSE(unseen.isReplaceQuestionUp());
    EXPECT_TRUE(coreStopped());
    unseen.setManager(nullptr);
}

TEST_F(TransferControllerTest, WithoutTheCoreTheButtonsActOnTheWindowsOnly)
{
    controller.setManager(nullptr);
    started();
    controller.buttonCancelAction();
    controller.buttonYesAction();
    EXPECT_FALSE(view.shown);
    started();
    controller.finishedProgress("NO");
    controller.buttonRetryAction();
    controller.showConfirmReplaceForm();
    view.answer(0);
    EXPECT_FALSE(view.shown);
    EXPECT_TRUE(gui.calls().empty());
    // The labels fall back to their English texts.
    EXPECT_EQ(wxString("Cancel"), controller.windowTexts().cancel);
}

TEST_F(TransferControllerTest, TheWindowsLabelsComeFromTheCore)
{
    const qvwindows::TransferWindowTexts texts = controller.windowTexts();
    EXPECT_EQ(wxString("Retry"), texts.retry);
    EXPECT_EQ(wxString("Cancel"), texts.cancel);
    EXPECT_EQ(wxString("Yes"), texts.yes);
    EXPECT_EQ(wxString("No"), texts.no);
    EXPECT_FALSE(texts.title.empty());
    EXPECT_FALSE(texts.confirmMessage.empty());
}

TEST_F(TransferControllerTest, TheViewIsToldWhenTheControllerGoes)
{
    FakeTransferView other;
    {
        ZentraTransferController shortLived(&other);
        EXPECT_EQ(&shortLived, other.controller);
        shortLived.startTransfer();
        shortLived.showTransferWindow();
        shortLived.showConfirmReplaceForm();
    }
    EXPECT_EQ(nullptr, other.controller);
    // The question outlived its controller: its answer finds nothing.
    other.answer(1);
    EXPECT_TRUE(gui.calls().empty());
}

} // namespace
