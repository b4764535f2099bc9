/*
 * Checks the text and resource tables that LocalizationManager serves: exact wording, behaviour
 * for numbers without text, help addresses, placeholders, logging and translation. The
 * LocalizationManagerTest cases share one manager, initialised once and then just read, while the
 * other suites build their own because they look at its state before, during or after Init.
 * Expected help texts are put together from the QVWeb paths, so table and expectation meet at the
 * final address. The last test writes a gettext catalogue to disk, registers its folder before
 * Init, and then initialises again without the file, because locale and translation state belong
 * to the whole process.
 */
#include "LocalizationManager.h"
#include "QVUtils.h"
#include "QVWebAddresses.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The highest code the table fills.
constexpr int kLastCode = LS_ZENTRA_PASSWORD_UNTRIED_INFO;

// Lets the loops walk the table by plain number and ask for numbers outside it, such as -1 or
// kLastCode + 1.
LocalizationStringsCodes code(int n)
{
    return static_cast<LocalizationStringsCodes>(n);
}

// Restarts the search one character after each hit rather than after the whole match, so
// overlapping hits count too: "aa" is found twice in "aaa". The separators, bullets and
// placeholders counted here can't overlap themselves, so for them this is the plain number of
// occurrences.
size_t countOf(const wxString& text, const wxString& part)
{
    size_t n = 0;
    for (size_t pos = text.find(part); pos != wxString::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// Builds the expected address through the same helper for each test, so a changed site address
// needs no edits here. What these comparisons pin down is which help path belongs to which code.
wxString address(const char* path)
{
    return wxString::FromUTF8(QVWeb::helpAddress(path).c_str());
}

// Numbers with no text.
const int kGaps[] = {22, 30, 31, 72};

// Gives the expected side of the scan over the whole table. A code that gains or loses its text
// needs a matching change in kGaps, or that scan fails.
bool isGap(int n)
{
    return std::find(std::begin(kGaps), std::end(kGaps), n) != std::end(kGaps);
}

// Records every log line while it is the active target.
class RecordingLog : public wxLog {
public:
    // Kept in order of arrival, because the logging test compares the full sequence and not just
    // the set of messages.
    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    // Overriding at record level keeps the severity beside the bare message, before wxLog adds a
    // timestamp. The base method isn't called, so nothing is printed or shown while this target is
    // active.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, msg);
    }
};

// The manager is static because the tests in this suite only look texts up. A test that needs to
// call Init again should create its own manager, or it would change the tables under the tests
// that follow.
class LocalizationManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_manager = new LocalizationManager;
        // The folder deliberately doesn't exist: the texts have to be there even when the path
        // leads to no catalogue.
        s_manager->Init("en", "/nonexistent/catalogues");
    }
    static void TearDownTestSuite()
    {
        delete s_manager;
        // Cleared so that the pointer doesn't dangle if the suite is set up again, as happens when
        // tests are repeated.
        s_manager = nullptr;
    }
    static LocalizationManager& manager() { return *s_manager; }

private:
    static inline LocalizationManager* s_manager = nullptr;
};

} // namespace

TEST(LocalizationManagerFresh, IsEmptyBeforeInit)
{
    // Init is deliberately not called. A lookup in the unfilled tables has to give an empty text
    // instead of failing.
    LocalizationManager m;
    EXPECT_TRUE(m.getString(LS_OK).empty());
    EXPECT_TRUE(m.getResourcePath(LR_DEFAULT).empty());
}

TEST_F(LocalizationManagerTest, SpotChecksTextsByteForByte)
{
    // A spread of codes, including every text with quotes, a backslash,
    // leading blanks or placeholders. Bullets are already in place.
    struct Case {
        // Inside Case this name hides the helper function code(). The loop below lies outside the
        // struct, so code(c.code) there still calls the helper.
        int code;
        const char* text; // UTF-8
        // Null when the text stands alone. Otherwise the path whose full address has to follow the
        // closing "|#|" of the text.
        const char* helpPath;
    };
    const Case cases[] = {
        {0,
         "The form name is used as a label for data collected from the form. The form's file "
         "name will be used if this field is left blank.\n\n"
         "The time zone configures the timestamp for confirmation messages and form results. "
         "Choose a major city that is in the desired time zone from the list.\n\n"
         " A form can appear as a pop-up over the webpage it is embedded within. You can even "
         "configure it to pop up automatically when the page is loaded.",
         nullptr},
        {1,
         "Enabling the notification message means an email will be sent to the address "
         "specified in the \"To:\" field each time the form is submitted.|#|",
         QVWeb::HelpEmailsPath},
        {2,
         "Enabling the confirm message means an email will be sent to the person who "
         "submitted the form, using the email address field selected in the \"To:\" "
         "drop-down.|#|",
         QVWeb::HelpEmailsPath},
        {3, "The notification \"To\" field does not contain a properly formatted email address.",
         nullptr},
        {4, "The notification \"CC\" field does not contain a properly formatted email address.",
         nullptr},
        {5, "The notification \"BCC\" field does not contain a properly formatted email address.",
         nullptr},
        {6, "The notification \"From\" field does not contain a properly formatted email address.",
         nullptr},
        {8,
         "The confirm email \"From\" field does not contain a properly formatted email "
         "address.",
         nullptr},
        {11, "Please Check Email Settings.", nullptr},
        {16,
         "Enable and configure your form's payment settings. If you choose \"Third Party "
         "Gateway\" as the Payment Type, you'll need to configure at least one payment option "
         "below.|#|",
         QVWeb::HelpPaymentsPath},
        {18,
         "Please enable and configure a payment option to use the \"Third Party Gateway\" "
         "payment type.",
         nullptr},
        {19, "Information for the following payment option(s) is missing:\n", nullptr},
        {20,
         "\n\n"
         "Please enter the required information before proceeding.",
         nullptr},
        {21, "Third Party Gateway", nullptr},
        {23, "Email Invoice", nullptr},
        {26, "{0} can save the form data to a CSV file on your server.", nullptr},
        {27, "form-results.csv", nullptr},
        {37, "The following characters are not valid: & \\ / : * ? \" < > |", nullptr},
        {38, "The project name can not exceed %i characters", nullptr},
        {39, "The project name can not exceed {0} characters", nullptr},
        {45,
         "The following theme is missing:\n\n"
         "%@",
         nullptr},
        {54,
         "A form with this name already exists. This action will replace the existing form, "
         "but will not erase the submitted data or statistics for that form.\n\n"
         "If you'd like to erase the existing form and statistics data, please sign in to the "
         "Zentra Dashboard and delete the form with this name before publishing.",
         nullptr},
        {61, "Version", nullptr},
        {65,
         "Conditions for \"subscribe\" and \"unsubscribe\" notices cannot be identical. "
         "Please change one or both values.",
         nullptr},
        {69, "Mailing List Configuration", nullptr},
        {73,
         "Using Zentra:\n"
         "• Enter your Tarnwick account information in the \"Form Publishing\" tab of the\n"
         "   Settings menu. Once this is set up, you can click Publish to upload your form to "
         "your\n"
         "   Zentra account.\n\n"
         "Using your own server:\n"
         "• Go to File Menu > Export > Manual Server Setup. This will export all of your "
         "form\n"
         "   files giving you full control to edit and/or upload them to your own server "
         "using an\n"
         "   FTP client (and you can use Portwell to do this!)\n\n",
         nullptr},
        {74,
         " • You've chosen to send a notification message, but didn't specify where to send "
         "it to\n"
         "   nor which template to use. Please choose a template and enter an email address "
         "that\n"
         "   will receive the emails located in the \"Notification\" section of the Settings "
         "menu.\n\n",
         nullptr},
        {75,
         " • You've chosen to send a confirmation email to the submitter, but didn't specify "
         "where\n"
         "   to send it or which template to use. Please select a template and an email field "
         "from\n"
         "   your form to use as the recipient in the \"Confirm Email\" section of the "
         "Settings menu.\n\n",
         nullptr},
        {76,
         " • You've chose to save data to a MySQL database, but there are some field(s) "
         "missing.\n"
         "    Please supply the necessary information in the \"Saving Data\" section of the\n"
         "    Settings menu.\n\n",
         nullptr},
        {77,
         " • Your form results will appear in your Zentra Dashboard, so you don't need\n"
         "    to configure other data saving methods. Note that the following option(s) you\n"
         "    selected will not be used by Zentra:\n\n",
         nullptr},
        {78, "        • Save to a text file\n", nullptr},
        {79, "        • Save to a MySQL database\n", nullptr},
        {80,
         " • You may not be able to receive form results with your current configuration.\n"
         "    Please configure at least one of the following options in the Settings menu:\n\n"
         "         • Enter an email address to receive email notifications \n"
         "         • Save to a text file \n"
         "         • Save to a MySQL database\n",
         nullptr},
        {99, "Notification Email", nullptr},
        {105, "Mailing List Configuration", nullptr},
        {108, "<center><h2>Thanks!</h2></center>", nullptr},
        {112,
         "Error:\n\n"
         "{0}\n\n"
         "Trying to get MailChimp List: {1} with name: {2} .\n"
         "Please try to Refresh your lists.",
         nullptr},
        {113,
         "Error:\n\n"
         "{0}\n\n"
         "Trying to set elements creation button enabled status",
         nullptr},
        {117,
         "If you have received a system warning about a script taking a long time to run, do "
         "not stop the script.\n\n"
         "Microsoft is aware of this issue and has posted a workaround.\n\n",
         nullptr},
        {124, "Problems updating general settings values", nullptr},
        {130, "Save as...", nullptr},
        {131, "Save...", nullptr},
        {132, "Don't Save", nullptr},
        {140, "Help", nullptr},
        {143, "OK", nullptr},
        {144, "_exported", nullptr},
        {145, "No responsive themes found.|#|", QVWeb::HelpResponsiveThemesPath},
        {146,
         "The theme is corrupted and could not be imported. This problem may be fixed by "
         "re-downloading the theme.|#|",
         QVWeb::HelpThemesPath},
        {200,
         "\"{0}\" was changed by another program or person since you opened or last saved it "
         "here.",
         nullptr},
        {202,
         "\"{0}\" was moved, renamed or deleted by another program or person since you opened "
         "or last saved it here.",
         nullptr},
        {204, "Save Over It", nullptr},
        {205, "Save As...", nullptr},
    };
    for (const Case& c : cases) {
        wxString expected = wxString::FromUTF8(c.text);
        // For code 1 the literal ends in "|#|", so the expected text becomes that literal followed
        // directly by the address of HelpEmailsPath. Entries with a null path are compared as
        // written.
        if (c.helpPath)
            expected += address(c.helpPath);
        EXPECT_EQ(manager().getString(code(c.code)), expected) << "code " << c.code;
    }
}

TEST_F(LocalizationManagerTest, EveryListedCodeHasATextAndGapsStayEmpty)
{
    for (int n = 0; n <= kLastCode; ++n) {
        // Comparing the two booleans checks both directions at once: 22 must be empty because it
        // is a gap, and 143 must not be empty because it isn't. Either kind of mismatch names its
        // code.
        EXPECT_EQ(manager().getString(code(n)).empty(), isGap(n)) << "code " << n;
    }
}

TEST_F(LocalizationManagerTest, UnknownCodesGiveTheSameEmptyText)
{
    // Covers gaps inside the table, the first number past its end, a negative number and one far
    // out of range. They should all be handled alike.
    for (int n : {22, 30, 72, kLastCode + 1, -1, 100000}) {
        // Bound by reference on purpose. The address comparison below holds only if both calls
        // hand out the same stored empty text; two separate temporaries would have different
        // addresses.
        const wxString& first = manager().getString(code(n));
        const wxString& second = manager().getString(code(n));
        EXPECT_TRUE(first.empty()) << "code " << n;
        EXPECT_EQ(&first, &second) << "code " << n;
    }
    // Asking for a missing code disturbs no other entry.
    EXPECT_EQ(manager().getString(LS_OK), "OK");
}

TEST_F(LocalizationManagerTest, BulletsReplaceMarkersOnlyInThePreferencesTexts)
{
    const wxString bullet = wxString::FromUTF8("•");
    // Each pair is a code and the number of bullets its text must hold. Code 80 has four: one
    // before its opening sentence and one before each of the three options it lists.
    const std::pair<int, size_t> bullets[] = {{73, 2}, {74, 1}, {75, 1}, {76, 1}, {77, 1},
                                              {78, 1}, {79, 1}, {80, 4}, {147, 1}};
    for (const auto& [n, count] : bullets)
        EXPECT_EQ(countOf(manager().getString(code(n)), bullet), count) << "code " << n;

    for (int n = 0; n <= kLastCode; ++n) {
        const wxString& text = manager().getString(code(n));
        // The raw marker must be gone from the whole table, including the texts that now show
        // bullets. A marker left in place would reach the user as "[*]".
        EXPECT_EQ(countOf(text, "[*]"), 0u) << "code " << n;
        // Leaves out 73 to 80 and 147, whose bullets were counted above. A bullet anywhere else
        // would mean that the replacement touched a text it shouldn't.
        if ((n < 73 || n > 80) && n != 147) {
            EXPECT_EQ(countOf(text, bullet), 0u) << "code " << n;
        }
    }
}

TEST_F(LocalizationManagerTest, HelpTextsCarryOneSeparatorAndAnAddress)
{
    const std::pair<int, const char*> withHelp[] = {{1, QVWeb::HelpEmailsPath},
                                                    {2, QVWeb::HelpEmailsPath},
                                                    {16, QVWeb::HelpPaymentsPath},
                                                    {145, QVWeb::HelpResponsiveThemesPath},
                                                    {146, QVWeb::HelpThemesPath}};
    // Remembers which codes were checked as help texts, so that the later scan can require every
    // other code to have no separator.
    std::set<int> helpCodes;
    for (const auto& [n, path] : withHelp) {
        helpCodes.insert(n);
        const wxString& text = manager().getString(code(n));
        // The alert splits at the separator and wants exactly two parts.
        ASSERT_EQ(countOf(text, "|#|"), 1u) << "code " << n;
        // The assertion above guarantees a match here. Without one, find would return npos, and
        // adding 3 to it would wrap round to a small, wrong position.
        const size_t sep = text.find("|#|");
        EXPECT_FALSE(text.substr(0, sep).empty()) << "code " << n;
        // Skips the three characters of "|#|". In "a|#|b" the separator is found at 1, so the
        // address starts at 4.
        const wxString url = text.substr(sep + 3);
        EXPECT_EQ(url, address(path)) << "code " << n;
        EXPECT_TRUE(url.StartsWith("https://")) << "code " << n;
    }
    for (int n = 0; n <= kLastCode; ++n) {
        // A separator in an ordinary text would make the alert split off a help address that isn't
        // there.
        if (!helpCodes.count(n)) {
            EXPECT_EQ(countOf(manager().getString(code(n)), "|#|"), 0u) << "code " << n;
        }
    }

    // The four help pages are different pages of one site.
    const std::set<wxString> pages = {
        address(QVWeb::HelpEmailsPath), address(QVWeb::HelpPaymentsPath),
        address(QVWeb::HelpResponsiveThemesPath), address(QVWeb::HelpThemesPath)};
    // The set drops duplicates, so if two of the paths led to the same page the size would be 3 or
    // less.
    EXPECT_EQ(pages.size(), 4u);
    for (const wxString& page : pages)
        EXPECT_TRUE(page.StartsWith(QVWeb::SiteAddress)) << page;
}

TEST_F(LocalizationManagerTest, SharedWordingAndPlaceholders)
{
    // The literal is checked before the two codes are compared, because two empty texts would also
    // be equal to each other. The same goes for "Help" below.
    EXPECT_EQ(manager().getString(code(69)), "Mailing List Configuration");
    EXPECT_EQ(manager().getString(code(69)), manager().getString(code(105)));
    EXPECT_EQ(manager().getString(code(90)), "Help");
    EXPECT_EQ(manager().getString(code(90)), manager().getString(code(140)));

    // Callers fill the placeholders in; the table must leave them alone.
    const std::pair<int, const char*> placeholders[] = {
        {38, "%i"},   {26, "{0}"},  {39, "{0}"},  {113, "{0}"}, {45, "%@"},   {112, "{0}"},
        {112, "{1}"}, {112, "{2}"}, {149, "{0}"}, {150, "{0}"}, {150, "{1}"}, {150, "{2}"},
        {150, "{3}"}, {151, "{0}"}, {151, "{1}"}, {158, "{0}"},
    };
    // Exactly one occurrence is required, so both a lost and a doubled placeholder fail. Code 150
    // is listed once for each of its four placeholders, and each row is counted on its own.
    for (const auto& [n, ph] : placeholders)
        EXPECT_EQ(countOf(manager().getString(code(n)), ph), 1u) << "code " << n << " " << ph;
}

TEST_F(LocalizationManagerTest, ResourceNames)
{
    EXPECT_EQ(manager().getResourcePath(LR_DEFAULT), "Default");
    EXPECT_EQ(manager().getResourcePath(LR_CLEAN_WHITE), "Clean White");
    EXPECT_EQ(manager().getResourcePath(LR_SMOOTH_GREY), "Smooth Grey");
    // Resource number 3 has no name. Like the text lookup, it must return a reference to one
    // lasting empty string, which the address comparison below confirms.
    const wxString& missing = manager().getResourcePath(static_cast<LocalizationResourceCodes>(3));
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(&missing, &manager().getResourcePath(static_cast<LocalizationResourceCodes>(3)));
}

TEST(LocalizationManagerInit, SecondInitRebuildsTheSameTablesAndKeepsALocale)
{
    LocalizationManager m;
    m.Init("en", "");
    // Holds copies, not references: the second Init rebuilds the table, and references into the
    // old contents could no longer serve as the earlier state.
    std::vector<wxString> before;
    for (int n = 0; n <= kLastCode; ++n)
        before.push_back(m.getString(code(n)));
    ASSERT_NE(wxGetLocale(), nullptr);

    // Arguments change nothing: still the English table.
    m.Init("de", "/somewhere/else");
    // The vector was filled from 0 upwards without skipping gaps, so index n is code n and empty
    // texts are compared too.
    for (int n = 0; n <= kLastCode; ++n)
        EXPECT_EQ(m.getString(code(n)), before[static_cast<size_t>(n)]) << "code " << n;
    EXPECT_EQ(m.getResourcePath(LR_SMOOTH_GREY), "Smooth Grey");
    // Replacing the locale on the second Init must not leave the process without one, nor without
    // the translations object checked next.
    EXPECT_NE(wxGetLocale(), nullptr);
    EXPECT_NE(wxTranslations::Get(), nullptr);
}

TEST(LocalizationManagerInit, LogsOnlyItsOwnProgressLines)
{
    // The English locale may well be missing on the machine; that must not
    // reach the user as a warning or an error.
    RecordingLog* recorder = new RecordingLog;
    // The call hands back the old target without deleting it, so this test has to put it back. The
    // recorder also stays the test's own to delete.
    wxLog* previous = wxLog::SetActiveTarget(recorder);
    {
        // The inner block makes the manager go out of scope while the recorder is still active, so
        // whatever its destruction logs is captured as well.
        LocalizationManager m;
        m.Init("en", "");
    }
    wxLog::SetActiveTarget(previous);

    std::vector<std::string> messages;
    for (const auto& [level, msg] : recorder->records) {
        // In wxLog a lower level is more severe, so a value above wxLOG_Warning means an ordinary
        // message, status, information or something milder still.
        EXPECT_GT(level, wxLOG_Warning) << msg;
        messages.push_back(msg.ToStdString());
    }
    // Safe at this point because the previous target is active again and the messages have been
    // copied out.
    delete recorder;
    // The whole vector is compared, so an extra line, a missing one or a different order fails.
    const std::vector<std::string> expected = {"Creating m_pLocale", "Not Initializing m_pLocale",
                                               "Exiting LocalizationManager"};
    EXPECT_EQ(messages, expected);
}

TEST(LocalizationManagerInit, LeavesNumbersWithADecimalPoint)
{
    // Init sets up a locale, and the C library's number functions follow the process locale. With
    // a decimal comma, atof("1.5") would stop at the point and return 1, and 3.5 would print as
    // "3,50".
    LocalizationManager m;
    m.Init("en", "");

    // Ends the test here on null, since the next line reads through this pointer.
    ASSERT_NE(std::localeconv(), nullptr);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_DOUBLE_EQ(std::atof("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 3.5);
    EXPECT_STREQ(buf, "3.50");
    // Checked separately because wxString::Format does its own wide-character formatting and
    // doesn't go through the snprintf call above.
    EXPECT_EQ(wxString::Format("%.1f", 0.5), "0.5");
}

// ---------------------------------------------------------------------------
// The translation lookup is really applied: a catalogue for the English
// locale, written as a gettext .mo file, changes the texts that pass through
// it and nothing else.

namespace {

// Writes the lowest byte first whatever the machine's own byte order: 0x950412de becomes de, 12,
// 04, 95.
void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A little-endian gettext catalogue with the given (original, translation)
// pairs, as the gettext tools lay it out.
std::string makeMoFile(std::vector<std::pair<std::string, std::string>> entries)
{
    // In a gettext catalogue the entry with the empty original holds the metadata. Its charset
    // tells the reader how to decode the translations. The vector was passed by value, so the
    // caller's list doesn't grow.
    entries.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n");
    // The format wants the originals in sorted order. Sorting also brings the empty original to
    // the front, whatever order the caller used.
    std::sort(entries.begin(), entries.end());
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    // The header is seven fields of four bytes, so the table of originals starts at byte 28.
    const std::uint32_t origTable = 28;
    const std::uint32_t transTable = origTable + 8 * n;
    // Each table row takes eight bytes, a length and an offset. With eight pairs plus the metadata
    // entry, n is 9: the second table starts at 28 + 72 = 100 and the strings at 100 + 72 = 172.
    std::uint32_t offset = transTable + 8 * n;

    std::string header, tables, strings;
    putU32(header, 0x950412de);
    putU32(header, 0);
    putU32(header, n);
    putU32(header, origTable);
    putU32(header, transTable);
    // This zero and the next are the size and offset of the optional hash table, which is left
    // out.
    putU32(header, 0);
    putU32(header, 0);

    std::string orig, trans;
    for (const auto& e : entries) {
        // The stored length leaves out the closing zero byte, but the offset moves past it. The
        // empty original gets length 0 at offset 172, and the next string starts at 173.
        putU32(orig, static_cast<std::uint32_t>(e.first.size()));
        putU32(orig, offset);
        strings += e.first;
        strings += '\0';
        offset += static_cast<std::uint32_t>(e.first.size() + 1);
    }
    // Continues with the same offset, so the translations lie behind the last original. Both loops
    // use the same order, because row i of one table belongs to row i of the other.
    for (const auto& e : entries) {
        putU32(trans, static_cast<std::uint32_t>(e.second.size()));
        putU32(trans, offset);
        strings += e.second;
        strings += '\0';
        offset += static_cast<std::uint32_t>(e.second.size() + 1);
    }
    // The parts have to be joined in this order, since the offsets were worked out for header,
    // originals table, translations table and then strings.
    return header + orig + trans + strings;
}

} // namespace

TEST(LocalizationManagerTranslation, CatalogueTranslatesTextsButNotCodes)
{
    qvtest::TempDir dir;
    // wxMkdir creates one level at a time, so the language folder has to come before LC_MESSAGES.
    ASSERT_TRUE(wxMkdir(dir.file("en_GB")));
    ASSERT_TRUE(wxMkdir(dir.file("en_GB/LC_MESSAGES")));
    // The keys are the texts before any processing: one still has "[*]" and one stops at "|#|"
    // without an address. They match only if the lookup comes before bullets and addresses are put
    // in. "EUR" is there as a trap, since a currency code sent through the lookup would turn into
    // "XXX".
    const std::string mo = makeMoFile({
        {"Version", "Release"},
        {"        [*] Save to a text file\n", "        [*] Write a text file\n"},
        {"Enabling the notification message means an email will be sent to the address "
         "specified in the \"To:\" field each time the form is submitted.|#|",
         "Notification help|#|"},
        {"Smooth Grey", "Smooth Gray"},
        {"Euro (EUR)", "Euro"},
        {"EUR", "XXX"},
        {"Authorize.Net", "Authorize dot Net"},
        {"Afghanistan", "Afg"},
    });
    ASSERT_TRUE(qvtest::writeFile(dir.file("en_GB/LC_MESSAGES/wxstd.mo"), mo));
    // Has to come before Init, which is when catalogues are looked for. The prefix is stored for
    // the whole process and stays registered after this test.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(dir.path().c_str()));

    LocalizationManager m;
    m.Init("en", "");
    EXPECT_EQ(m.getString(LS_VERSION), "Release");
    EXPECT_EQ(m.getString(LS_PREFS_TEXT_FILE), wxString::FromUTF8("        • Write a text file\n"));
    EXPECT_EQ(m.getString(LS_HELP_NOTIFICATION_EMAIL),
              "Notification help|#|" + address(QVWeb::HelpEmailsPath));
    // The catalogue has no entry for this text, so the lookup falls back to the English original.
    EXPECT_EQ(m.getString(LS_BUILD), "Build");
    EXPECT_EQ(m.getResourcePath(LR_SMOOTH_GREY), "Smooth Gray");

    // The data tables translate display names only.
    const PaymentGeneralData general = initPaymentGeneralData();
    // Stops the test before the entries are indexed if the list doesn't have the expected length.
    ASSERT_EQ(general.currencies.size(), 27u);
    EXPECT_EQ(general.currencies[1].name, "Euro");
    // The name beside it was translated, but the code has to stay as it is although the catalogue
    // offers "XXX" for it.
    EXPECT_EQ(general.currencies[1].code, "EUR");
    EXPECT_EQ(general.gateways[1], "Authorize dot Net");
    EXPECT_EQ(initAuthorizeNetData().name, "Authorize dot Net");
    EXPECT_EQ(initCountryChoices().front(), "Afghanistan");

    // Leave the process as the other tests expect it: no catalogue.
    wxRemoveFile(dir.file("en_GB/LC_MESSAGES/wxstd.mo"));
    // Deleting the file isn't enough, because its entries have already been loaded. Initialising
    // again builds the table without them, and the check below confirms that the English text is
    // back.
    m.Init("en", "");
    EXPECT_EQ(m.getString(LS_VERSION), "Version");
}
