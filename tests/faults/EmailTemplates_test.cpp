// Importing, creating and renaming an email template with each write-side
// call failing in turn: the template folder has the whole template under
// its name, or is as it was and the user heard of it once; the email in use
// is the new one whole, or the one before; the next try works.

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
    std::string workingFolder() const { return workDir() + "/notification"; }
    std::string workingName() const { return workingFolder() + "/name.txt"; }
    std::string workingEmail() const { return workingFolder() + "/email.html"; }

    // Runs `operation` with each call failing once, the template folder
    // and the working email put back before each run. `done` says whether
    // the operation reported success; `complete` checks its outcome then.
    // An operation that `applies` the template it made may fail to put it
    // in place after making it: the email in use is then the one before,
    // and the user heard of it once.
    long eachCallFails(const std::function<bool()>& operation,
                       const std::function<void()>& complete, bool applies = false)
    {
        const auto folderBefore = snapshotOf(notifications());
        const auto workingBefore = snapshotOf(workingFolder());
        bool done = false;
        const long calls = qvfault::failEachCall(
            qvfault::AllKinds, ENOSPC,
            [&] {
                restoreSnapshot(notifications(), folderBefore);
                restoreSnapshot(workingFolder(), workingBefore);
                templates().loadTLVNotifTemplates();
                gui.clear();
            },
            [&] { done = operation(); },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                if (done && applies && gui.count("setEmailTemplate") == 0) {
                    EXPECT_EQ(gui.count("displayAlert"), 1u);
                    EXPECT_EQ(workingBefore, snapshotOf(workingFolder()));
                    complete();
                } else if (done) {
                    EXPECT_EQ(gui.count("displayAlert"), 0u);
                    complete();
                } else {
                    EXPECT_EQ(gui.count("displayAlert"), 1u);
                    EXPECT_EQ(folderBefore, snapshotOf(notifications()));
                }
            });
        restoreSnapshot(notifications(), folderBefore);
        restoreSnapshot(workingFolder(), workingBefore);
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
    const std::string importedEmail = member(archive, "email.html");
    ASSERT_FALSE(name.empty());
    // An email in use before the import: a failure while the imported
    // template is put in its place keeps it.
    ASSERT_EQ(templates().newNotifTemplate("Our mail", "<p>Hello</p>", ""), "custom-code");
    ASSERT_EQ("<p>Hello</p>", readFile(workingEmail()));
    const auto folderBefore = snapshotOf(notifications());
    const auto workingBefore = snapshotOf(workingFolder());
    const auto prepare = [&] {
        restoreSnapshot(notifications(), folderBefore);
        restoreSnapshot(workingFolder(), workingBefore);
        templates().loadTLVNotifTemplates();
        gui.clear();
    };

    wxString key;
    long appliedAfterFailure = 0;
    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC, prepare,
        [&] { key = templates().importEmailNotificationOK(wx(archive)); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            const RecordedCall shown = gui.lastCall("setEmailTemplate");
            const bool applied = !shown.args.empty() && shown.args[0] == "Fancy";
            if (key.empty()) {
                EXPECT_EQ(folderBefore, snapshotOf(notifications()));
            } else {
                EXPECT_EQ("Fancy", key);
                EXPECT_EQ(readFile(archive), readFile(notifications() + "/Fancy.qve"));
                // The archive's name is the built-in template's: the copy
                // takes a number after it, or keeps the archive's name when
                // that write failed.
                const std::string kept = readFile(notifications() + "/Fancy.txt");
                EXPECT_TRUE(kept == name + " (2)" || kept == name) << kept;
                EXPECT_EQ(wx(kept), templates().getNotifNameForKey("Fancy"));
            }
            // The working email is the imported one whole, or the one before.
            if (applied) {
                EXPECT_EQ(importedEmail, readFile(workingEmail()));
                EXPECT_EQ(gui.count("displayAlert"), 0u);
            } else {
                EXPECT_EQ(workingBefore, snapshotOf(workingFolder()));
                EXPECT_EQ(gui.count("setEmailTemplate"), 0u);
                EXPECT_EQ(gui.count("displayAlert"), 1u);
                appliedAfterFailure += key.empty() ? 0 : 1;
            }
        });
    EXPECT_GT(calls, 5);
    // Some failures hit the unpacking into the working folder, after the
    // template was installed.
    EXPECT_GT(appliedAfterFailure, 0);
    std::printf("email template import: %ld calls, each failed once\n", calls);

    prepare();
    EXPECT_EQ("Fancy", templates().importEmailNotificationOK(wx(archive)));
    EXPECT_EQ(importedEmail, readFile(workingEmail()));
    EXPECT_EQ(name + " (2)", readFile(notifications() + "/Fancy.txt"));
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
        },
        true);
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
