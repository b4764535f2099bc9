// The publish progress as the platform bridge reports it to the controller:
// every report reaches the publish window unchanged, in order.

#include "AppTestSupport.h"

using namespace apptest;

namespace {

// Feeds transfer reports to the controller and checks the publish window that the recording view
// holds. A transfer begins with startTransfer, takes messages and notifications, and ends with
// finishedProgress, which hides the window on true and keeps it up on false. The journal is empty
// after launch(), so its entries come from the test's own calls.
class TransferTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
    }
    RecordingView::TransferWindow& window() { return view.transferWindow; }
};

TEST_F(TransferTest, TheReportsOfATransferReachTheWindow)
{
    controller->startTransfer();
    EXPECT_EQ((Journal{"transfer.show"}), journal);
    EXPECT_TRUE(window().animating);
    controller->setMessageProgress("Upload");
    controller->setNotification("Retrieving account information...");
    controller->setNotification("Uploaded file: Contact.html");
    EXPECT_EQ(wxString("Upload"), window().message);
    // lines() reads the rows back through the transfer controller, so this checks the stored list
    // and its order.
    EXPECT_EQ(
        (std::vector<wxString>{"Retrieving account information...", "Uploaded file: Contact.html"}),
        window().lines());

    // A failure leaves the window up, offering Retry; the retry's start
    // empties the list and shows the same window.
    controller->finishedProgress(false);
    EXPECT_TRUE(window().shown);
    EXPECT_TRUE(window().retryEnabled);
    EXPECT_FALSE(window().animating);
    controller->startTransfer();
    EXPECT_TRUE(window().lines().empty());
    EXPECT_FALSE(window().retryEnabled);
    // The view journals a show only when the window was hidden, so a count of 1 proves it stayed
    // up through the retry.
    EXPECT_EQ(1u, count("transfer.show"));

    controller->finishedProgress(true);
    EXPECT_FALSE(window().shown);
}

TEST_F(TransferTest, TheReplaceQuestionIsAskedWithoutWaitingAndNoClosesTheWindow)
{
    controller->startTransfer();
    controller->confirmReplaceForm();
    ASSERT_EQ(1u, window().questions.size());
    EXPECT_EQ(1u, count("transfer.question(A form with this name already exists. This action will "
                        "replace the existing form, but will not erase the submitted data or "
                        "statistics for that form.\n\nIf you'd like to erase the existing form "
                        "and statistics data, please sign in to the Zentra Dashboard and delete "
                        "the form with this name before publishing.)"));
    EXPECT_TRUE(window().shown);
    // The handler was kept when the question was shown; calling it with 0 answers No.
    window().questions.back()(0);
    EXPECT_FALSE(window().shown);
}

TEST_F(TransferTest, AfterTheWindowsHaveGoneReportsShowNothing)
{
    controller->startTransfer();
    controller->detachView();
    // Drops the entries of the start and the detaching, so that only late reports could fill the
    // journal. Even hiding an already hidden window would be noted.
    journal.clear();
    controller->setNotification("late");
    controller->finishedProgress(false);
    controller->confirmReplaceForm();
    controller->finishedProgress(true);
    EXPECT_TRUE(journal.empty());
}

} // namespace
