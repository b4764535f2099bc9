// A manual export (and its iFrame variant) over an earlier export in the
// same place, with each write-side call of the export failing in turn: the
// export folder, its server configuration file included, is either the new
// complete export or the earlier one byte for byte, nothing is left beside
// it, the user hears of it, and the next export works.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <map>

using namespace pmplatform;

namespace {

// Every item below `root`: files with their bytes, folders with a "/" and
// links with their target, so two snapshots are equal only when the trees
// are byte for byte the same.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshotOf(const std::string& root)
{
    Snapshot items;
    if (!fs::exists(root))
        return items;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (entry.is_symlink())
            items[rel] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            items[rel + "/"] = "";
        else
            items[rel] = readFile(entry.path().string());
    }
    return items;
}

void restore(const std::string& root, const Snapshot& items)
{
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [rel, bytes] : items) {
        if (!rel.empty() && rel.back() == '/')
            fs::create_directories(root + "/" + rel);
        else
            writeFile(root + "/" + rel, bytes);
    }
}

const std::string kOldRules = R"({"name":{"name":"Name","type":"text","required":true,"values":[]}})";
const std::string kNewRules = R"({"mail":{"name":"Mail","type":"email","required":true,"values":[]}})";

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
        gui.setAnswer("getExampleForPublish", now ? "<html>new page</html>" : "<html>old page</html>");
        gui.setAnswer("getValidationForServer", wx(now ? kNewRules : kOldRules));
    }

    using Confirm = void (ProjectManager::*)(const wxString&);

    // Runs the export over the earlier one with each call failing once;
    // returns the number of calls.
    long eachCallFails(Confirm confirm, const std::string& shown)
    {
        page(false);
        (pm.get()->*confirm)(wx(sites));
        const Snapshot before = snapshotOf(sites);
        EXPECT_EQ(readFile(configFile()).find("\"mail\""), std::string::npos);

        page(true);
        (pm.get()->*confirm)(wx(sites));
        const Snapshot after = snapshotOf(sites);
        EXPECT_NE(before, after);
        EXPECT_NE(readFile(configFile()).find("\"mail\""), std::string::npos);
        EXPECT_EQ(gui.count("displayAlert"), 0u);

        std::size_t errorsBefore = 0;
        const long calls = qvfault::failEachCall(
            qvfault::AllKinds, ENOSPC,
            [&] {
                restore(sites, before);
                gui.clear();
                errorsBefore = recorders.errors().size();
            },
            [&] { (pm.get()->*confirm)(wx(sites)); },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" +
                             injection.site + ")");
                const Snapshot now = snapshotOf(sites);
                const bool told = gui.count("displayAlert") + recorders.errors().size() >
                                  errorsBefore;
                if (now == after) {
                    EXPECT_EQ(gui.count(shown), 1u);
                } else {
                    // Nothing beside the export folder and not one byte of
                    // the earlier export changed, the configuration file the
                    // server reads included.
                    EXPECT_EQ(now, before);
                    EXPECT_EQ(now.count("Contact_exported/Contact/form.cfg.php"), 1u);
                    EXPECT_TRUE(told);
                    EXPECT_EQ(gui.count(shown), 0u);
                }
            });

        // Without a fault the same export goes through.
        restore(sites, before);
        gui.clear();
        (pm.get()->*confirm)(wx(sites));
        EXPECT_EQ(snapshotOf(sites), after);
        EXPECT_EQ(gui.count("displayAlert"), 0u);
        return calls;
    }

    std::string configFile() const { return sites + "/Contact_exported/Contact/form.cfg.php"; }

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

} // namespace
