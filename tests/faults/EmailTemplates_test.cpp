// Importing, creating and renaming an email template with each write-side
// call failing in turn: the template folder has the whole template under
// its name, or is as it was and the user heard of it once; the next try
// works.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <cstdio>

using namespace pmplatform;
using qvplatformtest::restoreSnapshot;
using qvplatformtest::snapshotOf;

namespace {

class EmailTemplateFaultTest : public RealProjectTest {
protected:
    TLVTemplatesAdapter& templates() { return *pm->tlvTemplatesAdapter(); }
    std::string notifications() const { return userDir() + "/Notifications"; }
    std::string workingName() const { return workDir() + "/notification/name.txt"; }

    // Runs `operation` with each call failing once, the template folder
    // and the working email put back before each run. `done` says whether
    // the operation reported success; `complete` checks its outcome then.
    long eachCallFails(const std::function<bool()>& operation,
                       const std::function<void()>& complete)
    {
        const auto folderBefore = snapshotOf(notifications());
        const auto workingBefore = snapshotOf(workDir() + "/notification");
        bool done = false;
        const long calls = qvfault::failEachCall(
            qvfault::AllKinds, ENOSPC,
            [&] {
                restoreSnapshot(notifications(), folderBefore);
                restoreSnapshot(workDir() + "/notification", workingBefore);
                templates().loadTLVNotifTemplates();
                gui.clear();
            },
            [&] { done = operation(); },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                if (done) {
                    EXPECT_EQ(gui.count("displayAlert"), 0u);
                    complete();
                } else {
                    EXPECT_EQ(gui.count("displayAlert"), 1u);
                    EXPECT_EQ(folderBefore, snapshotOf(notifications()));
                }
            });
        restoreSnapshot(notifications(), folderBefore);
        restoreSnapshot(workDir() + "/notification", workingBefore);
        templates().loadTLVNotifTemplates();
        gui.clear();
        EXPECT_TRUE(operation());
        complete();
        return calls;
    }
};

TEST_F(EmailTemplateFaultTest, EachFailedCallOfAnImportInstallsTheWholeTemplateOrNothing)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    const std::string archive = form("Fancy.qve");
    fs::copy_file(resources + "/Notifications/en/designer.qve", archive);
    const std::string name = member(archive, "name.txt");
    ASSERT_FALSE(name.empty());

    const long calls =
        eachCallFails([&] { return templates().importEmailNotificationOK(wx(archive)) == "Fancy"; },
                      [&] {
                          EXPECT_EQ(readFile(archive), readFile(notifications() + "/Fancy.qve"));
                          EXPECT_EQ(name, readFile(notifications() + "/Fancy.txt"));
                          EXPECT_EQ(wx(name), templates().getNotifNameForKey("Fancy"));
                      });
    EXPECT_GT(calls, 5);
    std::printf("email template import: %ld calls, each failed once\n", calls);
}

TEST_F(EmailTemplateFaultTest, EachFailedCallOfANewTemplateWritesItWholeOrNothing)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    const long calls = eachCallFails(
        [&] {
            return templates().newNotifTemplate("Our mail", "<p>Hello</p>", "") == "custom-code";
        },
        [&] {
            EXPECT_EQ("<p>Hello</p>", readFile(notifications() + "/custom-code.html"));
            EXPECT_EQ("Our mail", readFile(notifications() + "/custom-code.txt"));
        });
    EXPECT_GT(calls, 2);
    std::printf("new email template: %ld calls, each failed once\n", calls);
}

TEST_F(EmailTemplateFaultTest, EachFailedCallOfARenameKeepsBothNamesAsTheyWereOrRenamesBoth)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    // A template in use: its working copy carries the name too.
    ASSERT_EQ(templates().newNotifTemplate("Our mail", "<p>Hello</p>", ""), "custom-code");
    writeFile(workingName(), "Our mail");
    const long calls = eachCallFails(
        [&] {
            const bool renamed = templates().renameNotifTemplate("custom-code", "Renamed mail");
            if (!renamed) {
                EXPECT_EQ("Our mail", readFile(workingName()));
                EXPECT_EQ(wx("Our mail"), templates().getNotifNameForKey("custom-code"));
            }
            return renamed;
        },
        [&] {
            EXPECT_EQ("Renamed mail", readFile(notifications() + "/custom-code.txt"));
            EXPECT_EQ("Renamed mail", readFile(workingName()));
        });
    EXPECT_GT(calls, 2);
    std::printf("email template rename: %ld calls, each failed once\n", calls);
}

} // namespace
