/*
 * Checks the alert sheets shown over a window and the line breaking of their texts. The sheet
 * tests share a fixture that makes a fresh frame for each test, and they press buttons by sending
 * the event straight to them, so no pointer or focus is needed. A sheet answers and releases its
 * window while the click is still being handled, but is deleted later, which is why settle() comes
 * before checks on deletion. The wrapping test needs no window: it feeds random texts and an
 * invented font to wrapToWidth and compares the result with its source.
 */
#include "GuiTestSupport.h"
#include "Sheet.h"
#include "WrappedText.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <random>
#include <string>
#include <vector>

using namespace qvguitest;
using namespace qvdesktop;

namespace {

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel sheet test", wxDefaultPosition,
                            wxSize(640, 480));
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy() on a top-level window only queues the deletion, so settle() follows to let it
        // happen before the next test makes its frame.
        frame->Destroy();
        settle();
    }

    static void click(wxButton* button)
    {
        // A failed ASSERT returns from click() only; the calling test goes on after it.
        ASSERT_NE(nullptr, button);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        // ProcessEvent runs the handlers before it returns, so a test may look at the answers
        // right after click().
        button->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
};

TEST_F(SheetTest, AlertAnswersWithTheCodeOfItsButtonAndDoesNotBlock)
{
    struct Case {
        AlertTexts texts;
        // Both the button pressed and the code the handler must receive.
        int clicked;
    };
    // Texts stand in the order message, informative text, default, alternate and other button. The
    // first three cases are one alert, ended by each of its buttons in turn.
    const std::vector<Case> cases = {
        {{"Save?", "Changes are lost otherwise.", "Save", "Cancel", "Don't Save"},
         AlertDefaultReturn},
        {{"Save?", "Changes are lost otherwise.", "Save", "Cancel", "Don't Save"},
         AlertAlternateReturn},
        {{"Save?", "Changes are lost otherwise.", "Save", "Cancel", "Don't Save"},
         AlertOtherReturn},
        {{"Missing theme", "", "Cancel", "Choose", ""}, AlertAlternateReturn},
        {{"Note", "", "OK", "", ""}, AlertDefaultReturn},
    };
    for (const Case& c : cases) {
        std::vector<int> answers;
        // The weak reference turns null when the sheet is deleted, so it can still be tested after
        // settle(), where a plain pointer would dangle.
        wxWeakRef<AlertSheet> alert = AlertSheet::show(frame, c.texts, [&](int code) {
            // The window is usable again when the handler runs.
            EXPECT_TRUE(frame->IsEnabled());
            answers.push_back(code);
        });
        ASSERT_TRUE(alert);
        // Shown and waiting: the call returned before any answer.
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(alert->IsShown());
        EXPECT_TRUE(alert->isSheetUp());
        EXPECT_FALSE(frame->IsEnabled());
        EXPECT_TRUE(alert->IsEnabled());
        EXPECT_EQ(c.texts.message, alert->messageText());
        EXPECT_EQ(c.texts.informative, alert->informativeText());
        // An empty label must mean no button at all: "Missing theme" has "Choose" as its alternate
        // button but no other button, so only the latter must be null.
        EXPECT_EQ(c.texts.alternateButton.empty(), alert->button(AlertAlternateReturn) == nullptr);
        EXPECT_EQ(c.texts.otherButton.empty(), alert->button(AlertOtherReturn) == nullptr);

        click(alert->button(c.clicked));
        // Comparing the whole list catches a missing answer and a repeated one as well as a wrong
        // code.
        EXPECT_EQ(std::vector<int>{c.clicked}, answers);
        EXPECT_TRUE(frame->IsEnabled());
        EXPECT_EQ(0, Sheet::sheetsUpOn(frame));
        // Ending twice does not answer twice.
        if (alert)
            alert->endSheet(AlertDefaultReturn);
        EXPECT_EQ(1u, answers.size());
        settle();
        EXPECT_FALSE(alert) << "the sheet is destroyed after it ended";
    }
}

TEST_F(SheetTest, WindowStaysDisabledUntilItsLastSheetEnds)
{
    std::vector<std::string> ended;
    AlertSheet* first = AlertSheet::show(frame, {"First", "", "OK", "", ""},
                                         [&](int) { ended.push_back("first"); });
    AlertSheet* second = AlertSheet::show(frame, {"Second", "", "OK", "", ""},
                                          [&](int) { ended.push_back("second"); });
    EXPECT_EQ(2, Sheet::sheetsUpOn(frame));
    EXPECT_EQ(second, Sheet::frontSheetOn(frame));
    // The older sheet ends first, while the newer one is in front. The window must stay disabled
    // because one sheet is left, whichever it is.
    click(first->button(AlertDefaultReturn));
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_EQ(second, Sheet::frontSheetOn(frame));
    click(second->button(AlertDefaultReturn));
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_EQ(nullptr, Sheet::frontSheetOn(frame));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), ended);

    // A window disabled for its own reasons stays disabled.
    frame->Disable();
    // No end handler is given here: a sheet can be shown and ended without one.
    AlertSheet* third = AlertSheet::show(frame, {"Third", "", "OK", "", ""});
    click(third->button(AlertDefaultReturn));
    EXPECT_FALSE(frame->IsEnabled());
    frame->Enable();
}

TEST_F(SheetTest, AnEndHandlerMayBeginTheNextSheet)
{
    std::vector<int> answers;
    AlertSheet* second = nullptr;
    // The handler runs inside the click on the first sheet. The window is enabled by then, and
    // showing the second sheet disables it again; if ending the first enabled the window after its
    // handler, the check after the click would fail.
    AlertSheet* first = AlertSheet::show(frame, {"Question", "", "Yes", "No", ""}, [&](int code) {
        answers.push_back(code);
        second = AlertSheet::show(frame, {"Follow-up", "", "OK", "", ""},
                                  [&](int c) { answers.push_back(c); });
    });
    click(first->button(AlertAlternateReturn));
    ASSERT_NE(nullptr, second);
    EXPECT_FALSE(frame->IsEnabled());
    click(second->button(AlertDefaultReturn));
    // 0 is the alternate answer of the first sheet, 1 the default answer of the second.
    EXPECT_EQ((std::vector<int>{0, 1}), answers);
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(SheetTest, ClosingGivesTheAnswerThatDismisses)
{
    // Escape and the window manager's close: Cancel where there is one,
    // else the alternate answer, else the default button.
    const struct {
        AlertTexts texts;
        // The label decides before the position does: "Theme missing" has Cancel as its default
        // button, so closing gives the default answer although there is an alternate one. "Undo
        // past the save?" has no Cancel and gives the alternate answer. With only OK and Help the
        // other button is passed over for the default, which is also the answer when no button has
        // a label.
        int answer;
    } cases[] = {
        {{"Save changes?", "", "Save...", "Don't Save", "Cancel"}, AlertOtherReturn},
        {{"Revert?", "", "Revert", "Cancel", ""}, AlertAlternateReturn},
        {{"Theme missing", "", "Cancel", "Choose", ""}, AlertDefaultReturn},
        {{"Undo past the save?", "", "Undo", "Don't Undo", ""}, AlertAlternateReturn},
        {{"Could not read the lists", "", "OK", "", "Help"}, AlertDefaultReturn},
        {{"Notice", "", "OK", "", ""}, AlertDefaultReturn},
        {{"Notice", "", "", "", ""}, AlertDefaultReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.message.utf8_string());
        std::vector<int> answers;
        // The answer must have arrived by the time Close() returns, as nothing runs the event loop
        // before the check.
        AlertSheet::show(frame, c.texts, [&](int code) { answers.push_back(code); })->Close();
        EXPECT_EQ(std::vector<int>{c.answer}, answers);
        EXPECT_TRUE(frame->IsEnabled());
    }
}

TEST_F(SheetTest, SheetDestroyedWithItsWindowReleasesNothingElse)
{
    // A second window is destroyed under its sheet, so that the fixture's frame can show that it
    // was not touched.
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "Other");
    other->Show();
    bool answered = false;
    AlertSheet::show(other, {"Orphan", "", "OK", "", ""}, [&](int) { answered = true; });
    EXPECT_EQ(1, Sheet::sheetsUpOn(other));
    other->Destroy();
    settle();
    // Losing the window is no answer: the handler must not be called.
    EXPECT_FALSE(answered);
    EXPECT_EQ(0, Sheet::sheetsUpOn(other));
    EXPECT_TRUE(frame->IsEnabled());
}

// Text broken into lines: paths, addresses, sentences with and without
// blanks, Japanese written without them, accents written after their letter,
// and line feeds of the text's own, each wrapped to widths from a narrow
// column to a wide one. Every line fits (but a single character wider than
// the whole width), no line begins with an accent that belongs to the
// character before it, and the text is all there in its order: a break
// stands only where the text had a blank or a line feed, or within a word
// that did not fit a line.
TEST(WrapToWidth, EveryLineFitsAndTheTextIsAllThere)
{
    // Widths of a proportional font: narrow, wide, wider CJK, accents of no
    // width of their own.
    const auto widthOf = [](wxUniChar c) {
        // Accents of U+0300 to U+036F take 0, characters from U+3000 on 14, and the rest 3, 7 or
        // 11. So "the" is 21 wide, and at the smallest width tried, 20, even that word has to be
        // broken.
        const wxUint32 u = c.GetValue();
        if (u >= 0x0300 && u <= 0x036F)
            return 0;
        if (u >= 0x3000)
            return 14;
        return c == 'i' || c == 'l' || c == '.' || c == '/' ? 3 : (c == 'W' || c == 'M' ? 11 : 7);
    };
    const auto measure = [&](const wxString& line) {
        int width = 0;
        for (const wxUniChar c : line)
            width += widthOf(c);
        return width;
    };
    const std::vector<wxString> pieces = {
        "the",
        "export",
        "Nothing",
        "was",
        "changed.",
        "/home/anna/Kundenanfragen_Sommerkampagne_2026/Contact_exported/Contact/storage-"
        "0123456789abcdef0123456789abcdef/files/20261217-101500-0123456789abcdef.bin",
        "https://forms.example.com/acme/Contact/Contact.html?from=newsletter&x=1",
        wxString::FromUTF8("\xE3\x81\x8A\xE5\x95\x8F\xE3\x81\x84\xE5\x90\x88\xE3\x82\x8F"
                           "\xE3\x81\x9B\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xBC\xE3\x83\xA0"),
        wxString::FromUTF8("Cafe\xCC\x81"),
        wxString::FromUTF8("e\xCC\x81"
                           "e\xCC\x81"
                           "e\xCC\x81"
                           "e\xCC\x81"
                           "e\xCC\x81"),
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
        "\n",
        "",
    };
    // The fixed seed gives the same texts on each run. The remainders below are used instead of
    // the standard distributions, whose results differ between libraries.
    std::mt19937 random(80);
    for (int round = 0; round < 2000; ++round) {
        wxString text;
        const int words = 1 + static_cast<int>(random() % 30);
        for (int w = 0; w < words; ++w) {
            // No blank follows a line feed. An empty piece leaves two blanks in a row, or one at
            // the start or end of the text, so those cases are tried too.
            if (w > 0 && !text.EndsWith("\n"))
                text += ' ';
            text += pieces[random() % pieces.size()];
        }
        // Widths run from 20 to 439.
        const int width = 20 + static_cast<int>(random() % 420);
        const wxString out = qvdesktop::wrapToWidth(text, width, measure);
        SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width) + ": " +
                     text.utf8_string());

        // The '\0' turns off wxSplit's escape character, which is a backslash by default.
        for (const wxString& line : wxSplit(out, '\n', '\0')) {
            // Line feeds in a row give empty lines, which have no first character to look at.
            if (line.empty())
                continue;
            EXPECT_NE(0, widthOf(line[0])) << "a line begins with an accent: " << line;
            // Collects the first character with the accents that follow it. A line of nothing more
            // cannot be broken further, so it is excused from the width check.
            wxString first = line.Left(1);
            for (size_t i = 1; i < line.length() && widthOf(line[i]) == 0; ++i)
                first += line[i];
            if (first != line) {
                EXPECT_LE(measure(line), width) << line;
            }
        }
        // Walks the text with i and the result with j. For "the was" broken at its blank, the line
        // feed stands for the blank and both move on. For "export" broken as "exp" and "ort", the
        // line feed is extra and only j moves. A break added after a blank that was kept matches
        // neither case and fails.
        size_t i = 0;
        size_t j = 0;
        while (i < text.length() && j < out.length()) {
            if (out[j] == text[i] || (out[j] == '\n' && text[i] == ' ')) {
                ++i;
                ++j;
            } else if (out[j] == '\n' && i > 0 && text[i - 1] != ' ' && text[i] != '\n') {
                ++j; // a break within a word
            } else {
                ADD_FAILURE() << "at " << i << " of the text: " << out;
                break;
            }
        }
        // Both must reach their ends: text left over was lost, output left over was added.
        EXPECT_EQ(text.length(), i) << out;
        EXPECT_EQ(out.length(), j) << out;
    }
}

// An alert of a long path, on the screen: no wider than its text's column
// and the screen.
TEST_F(SheetTest, AnAlertOfALongPathWrapsItWithinItsColumn)
{
    // The path has no blanks, so it fits the column only if it is broken within.
    const wxString path = "/home/anna/Kundenanfragen_Sommerkampagne_2026_Niederlassung_Nord/"
                          "Contact_exported/Contact/storage-0123456789abcdef0123456789abcdef/files/"
                          "20261217-101500-0123456789abcdef.bin";
    AlertSheet* alert = AlertSheet::show(
        frame, {"Your form could not be exported.\n\n\"" + path + "\" could not be copied.",
                "\"" + path + "\" stays where it is. Nothing was changed.", "OK", "", ""});
    settle();
    EXPECT_LE(alert->GetSize().x, 520);
    EXPECT_LE(alert->messageLabel()->GetSize().x, 420);
    EXPECT_LE(alert->informativeLabel()->GetSize().x, 420);
    // The whole path is found only if messageText() returns the text without the breaks made for
    // display.
    EXPECT_NE(wxNOT_FOUND, alert->messageText().Find(path));
    EXPECT_NE(wxNOT_FOUND, alert->informativeText().Find(path));
    click(alert->button(AlertDefaultReturn));
}

} // namespace
