// The four exports over an earlier export in the same place (publishing has
// none), with each write-side call of the export failing in turn: the
// export folder, its server configuration file included, is either the new
// complete export or the earlier one byte for byte, nothing is left beside
// it, the user hears of it, and the next export works. What the earlier
// export's storage holds stays in the new one. The hosting upload
// starts only from a complete upload set.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <map>

#include <sys/stat.h>

using namespace pmplatform;
using qvplatformtest::restoreSnapshot;
using qvplatformtest::snapshotOf;
using qvplatformtest::storageNameIn;

namespace {

using Snapshot = std::map<std::string, std::string>;

const std::string kOldRules =
    R"({"name":{"name":"Name","type":"text","required":true,"values":[]}})";
const std::string kNewRules =
    R"({"mail":{"name":"Mail","type":"email","required":true,"values":[]}})";

class ExportFaultTest : public RealProjectTest {
protected:
    void SetUp() override
    {
        RealProjectTest::SetUp();
        gui.setAnswer("getValidationForClient", "window.QV_FORM_RULES = {};");
        gui.setAnswer("getPaymentsRulesForServer",
                      R"({"size":{"name":"Size","type":"options","prices":{"L":"5.00"}}})");
        gui.setAnswer("getConditionalRulesForServer", "{}");
        gui.setAnswer("getHtmlForPublish", "<form>body</form>");
        gui.setAnswer("getHeadForPublish", "<link head>");
        gui.setAnswer("getColorboxBody", "<a>lightbox</a>");
        gui.setAnswer("getColorboxHeader", "<link lightbox>");
        gui.setAnswer("getManualIFrameCode", "<iframe/>");
        fs::create_directories(sites);
    }

    // A saved project Contact.qv every export accepts.
    void savedContact(bool lightbox)
    {
        setFormName("Contact form");
        PaymentSettings payment = *pm->formSettingsAdapter()->getPaymentSettings();
        payment.is_present = true;
        pm->formSettingsAdapter()->setPaymentSettings(&payment);
        GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
        general.colorboxenabled = lightbox;
        general.colorboxname = "Smooth Grey";
        pm->formSettingsAdapter()->setGeneralSettings(&general);
        saved("Contact.qv");
        ASSERT_FALSE(pm->isThereChanges());
    }

    // The page as it was for the earlier export, or as it is now.
    void page(bool now)
    {
        gui.setAnswer("getExampleForPublish",
                      now ? "<html>new page</html>" : "<html>old page</html>");
        gui.setAnswer("getValidationForServer", wx(now ? kNewRules : kOldRules));
    }

    using Confirm = void (ProjectManager::*)(const wxString&);

    // Runs the export over the earlier one with each call failing once;
    // returns the number of calls. `shown` is what follows a complete
    // export: its result window, or the start of the hosting upload (whose
    // export has no server files).
    long eachCallFails(Confirm confirm, const std::string& shown)
    {
        const bool hosting = shown == "startTransfer";
        page(false);
        (pm.get()->*confirm)(wx(sites));
        // What the earlier export's form received, and a file of the
        // person's: each is carried into the new export.
        const Snapshot received = receivedByTheForm(hosting);
        for (const auto& [rel, bytes] : received)
            writeFile(sites + "/" + rel, bytes);
        const Snapshot before = snapshotOf(sites);
        if (!hosting) {
            EXPECT_EQ(readFile(configFile()).find("\"mail\""), std::string::npos);
        }

        page(true);
        (pm.get()->*confirm)(wx(sites));
        const Snapshot after = snapshotOf(sites);
        const Snapshot uploadAfter = snapshotOf(upload());
        EXPECT_NE(before, after);
        for (const auto& [rel, bytes] : received)
            EXPECT_TRUE(after.count(rel) && after.at(rel) == bytes) << rel;
        if (!hosting) {
            EXPECT_NE(readFile(configFile()).find("\"mail\""), std::string::npos);
        }
        EXPECT_EQ(gui.count("displayAlert"), 0u);

        std::size_t errorsBefore = 0;
        const long calls = qvfault::failEachCall(
            qvfault::AllKinds, ENOSPC,
            [&] {
                restoreSnapshot(sites, before);
                gui.clear();
                errorsBefore = recorders.errors().size();
            },
            [&] { (pm.get()->*confirm)(wx(sites)); },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                const Snapshot now = snapshotOf(sites);
                const bool told =
                    gui.count("displayAlert") + recorders.errors().size() > errorsBefore;
                if (now == after) {
                    EXPECT_EQ(gui.count(shown), 1u);
                    if (hosting) {
                        EXPECT_EQ(snapshotOf(upload()), uploadAfter);
                    }
                } else {
                    // Nothing beside the export folder and not one byte of
                    // the earlier export changed, the configuration file the
                    // server reads included.
                    EXPECT_EQ(now, before);
                    EXPECT_EQ(now.count("Contact_exported/Contact/form.cfg.php"),
                              hosting ? 0u : 1u);
                    EXPECT_TRUE(told);
                    EXPECT_EQ(gui.count(shown), 0u);
                }
            });

        // Without a fault the same export goes through.
        restoreSnapshot(sites, before);
        gui.clear();
        (pm.get()->*confirm)(wx(sites));
        EXPECT_EQ(snapshotOf(sites), after);
        EXPECT_EQ(gui.count("displayAlert"), 0u);
        return calls;
    }

    // A CSV row and an upload in the storage of the manual export in
    // `sites`, and a note of the person's beside the form folder.
    Snapshot receivedByTheForm(bool hosting) const
    {
        Snapshot put = {{"Contact_exported/notes.txt", "the person's"}};
        if (hosting)
            return put;
        const std::string form = sites + "/Contact_exported/Contact";
        const std::string storage = "Contact_exported/Contact/" + storageNameIn(form);
        EXPECT_NE(storage, "Contact_exported/Contact/");
        put[storage + "/csv/form-results.csv"] = "\"Name\"\r\n\"Ann\"\r\n";
        put[storage + "/files/20261217-101500-0123456789abcdef.bin"] =
            std::string("\x89PNG\r\n\x1a\n\0upload", 14);
        return put;
    }

    std::string configFile() const { return sites + "/Contact_exported/Contact/form.cfg.php"; }
    std::string upload() const { return workDir() + "/upload"; }

    const std::string sites = tmp.file("sites");
};

TEST_F(ExportFaultTest, EachFailedCallOfAManualExportKeepsTheEarlierExportOrWritesTheWholeNewOne)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    savedContact(false);
    const long calls = eachCallFails(&ProjectManager::manualExportOK, "displayColorboxExportWin");
    EXPECT_GT(calls, 20);
    std::printf("manual export over an earlier export: %ld calls, each failed once\n", calls);
}

TEST_F(ExportFaultTest, EachFailedCallOfAnIFrameExportKeepsTheEarlierExportOrWritesTheWholeNewOne)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    // The lightbox adds its theme folder to what can fail.
    savedContact(true);
    const long calls =
        eachCallFails(&ProjectManager::manualIFrameExportOK, "displayColorboxExportWin");
    EXPECT_GT(calls, 20);
    std::printf("iFrame export over an earlier export: %ld calls, each failed once\n", calls);
}

TEST_F(ExportFaultTest, EachFailedCallOfAnAutomatedExportKeepsTheEarlierExportOrUploadsTheWholeSet)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    savedContact(true);
    const long calls = eachCallFails(&ProjectManager::automatedExportOK, "startTransfer");
    EXPECT_GT(calls, 20);
    std::printf("automated export over an earlier export: %ld calls, each failed once\n", calls);
}

// No room for a copy of what the earlier export's storage holds: none is
// needed, the storage stays where it is, the same files, and the export
// goes through.
TEST_F(ExportFaultTest, AStorageLargerThanTheRoomLeftIsKeptWithoutACopy)
{
    savedContact(false);
    page(false);
    pm->manualExportOK(wx(sites));
    const std::string form = sites + "/Contact_exported/Contact";
    const std::string upload =
        form + "/" + storageNameIn(form) + "/files/20261217-101500-0123456789abcdef.bin";
    std::string large(3u << 20, 'u');
    large[17] = '\0';
    writeFile(upload, large);
    struct stat before {};
    ASSERT_EQ(0, ::stat(upload.c_str(), &before));
    gui.clear();

    page(true);
    {
        const qvfault::FileSizeLimit room(2u << 20);
        pm->manualExportOK(wx(sites));
    }
    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_EQ(gui.count("displayColorboxExportWin"), 1u);
    struct stat after {};
    ASSERT_EQ(0, ::stat(upload.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(readFile(upload) == large);
    EXPECT_NE(readFile(configFile()).find("\"mail\""), std::string::npos);
}

TEST_F(ExportFaultTest, EachFailedCallOfAPublishStartsNoUploadOrUploadsTheWholeSet)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    savedContact(true);
    page(true);
    pm->zentrapublishOK();
    ASSERT_EQ(gui.count("startTransfer"), 1u);
    const Snapshot complete = snapshotOf(upload());
    ASSERT_NE(complete.count("form.cfg.dat"), 0u);

    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC, [&] { gui.clear(); }, [&] { pm->zentrapublishOK(); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            if (gui.count("startTransfer") == 1) {
                EXPECT_EQ(snapshotOf(upload()), complete);
            } else {
                EXPECT_EQ(gui.count("startTransfer"), 0u);
                EXPECT_EQ(gui.count("displayAlert"), 1u);
            }
        });
    EXPECT_GT(calls, 20);

    gui.clear();
    pm->zentrapublishOK();
    EXPECT_EQ(gui.count("startTransfer"), 1u);
    EXPECT_EQ(snapshotOf(upload()), complete);
    std::printf("publish: %ld calls, each failed once\n", calls);
}

} // namespace
