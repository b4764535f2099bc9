/*
 * Runs doPreview and checks the two files it leaves in the working folder, the runtime it
 * refreshes there and the program it starts on the page. Most tests call newTempDir first, since
 * the preview goes into that folder. The start is observed in one of two ways: a stub script
 * really runs and records its arguments, or a callback installed with setOpener takes the call and
 * nothing is started.
 */
#include "FileSystem.h"
#include "PlatformTestSupport.h"

#include <chrono>
#include <thread>

using namespace qvplatformtest;

namespace {

class PreviewTest : public PlatformTest {
protected:
    // A program that writes its arguments, one per line, to `record`.
    std::string makeStub(const std::string& path, const std::string& record)
    {
        // The record is written under another name and then renamed, so waitForRecord, which only
        // looks for the file, cannot read it half written. The paths stand in single quotes, so
        // they may hold spaces but no single quote.
        writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                            ".part' && mv '" + record + ".part' '" + record + "'\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // The started program is not waited for: look for its record until it
    // shows up (the deadline only keeps a broken run from hanging).
    std::string waitForRecord(const std::string& record)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return readFile(record);
    }
};

TEST_F(PreviewTest, WritesThePreviewAndOpensItWithTheChosenBrowser)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string record = tmp.file("browser-args.txt");
    // The space in the name shows that the browser's path is used whole and not split into words.
    const std::string browser = makeStub(tmp.file("bin/my browser"), record);

    files.doPreview(wxString::FromUTF8("<html>caf\xC3\xA9</html>"), "var rules = [];",
                    wxString::FromUTF8(browser));

    EXPECT_EQ("<html>caf\xC3\xA9</html>", readFile(workDir() + "/preview.html"));
    EXPECT_EQ("var rules = [];", readFile(workDir() + "/validation_data.js"));
    // Exactly one line means one argument, the page's path.
    EXPECT_EQ(workDir() + "/preview.html\n", waitForRecord(record));
    EXPECT_FALSE(fs::exists(workDir() + "/common/js/lang"));
}

TEST_F(PreviewTest, WithoutABrowserTheDefaultOpenerIsUsed)
{
    const std::string record = tmp.file("xdg-open-args.txt");
    makeStub(tmp.file("bin/xdg-open"), record);
    // The stub's folder comes first so that it is found before an installed xdg-open. The rest of
    // PATH stays because the stub calls mv by name.
    ScopedEnv path("PATH", tmp.file("bin") + ":" + std::string(std::getenv("PATH")));
    FileSystem files("en");
    files.newTempDir();

    files.doPreview("<html/>", "", "");

    EXPECT_EQ(workDir() + "/preview.html\n", waitForRecord(record));
}

TEST_F(PreviewTest, RefreshesTheRuntimeAndKeepsTheImages)
{
    std::vector<std::pair<std::string, std::string>> opened;
    // The callback refers to the local list, so the previous opener must be put back before the
    // test ends.
    auto previous = qvdesktop::setOpener([&](const std::string& target, const std::string& app) {
        opened.emplace_back(target, app);
        return true;
    });
    FileSystem files("de");
    files.newTempDir();
    // Three fates follow: the image stays, the stale script goes and the edited style sheet is
    // overwritten.
    writeFile(workDir() + "/common/images/photo.png", "photo");
    writeFile(workDir() + "/common/js/stale.js", "stale");
    writeFile(workDir() + "/common/css/form.css", "edited");

    files.doPreview("<html>one</html>", "one", "firefox");
    files.doPreview("<html>two</html>", "two", "");
    qvdesktop::setOpener(previous);

    EXPECT_EQ("<html>two</html>", readFile(workDir() + "/preview.html"));
    EXPECT_EQ("two", readFile(workDir() + "/validation_data.js"));
    // The lang entries come from the localization folder, not from common/js, so they are left out
    // here and compared on their own below.
    EXPECT_EQ(treeOf(res + "/common/js"), [&] {
        std::vector<std::string> items;
        for (const std::string& item : treeOf(workDir() + "/common/js"))
            if (item.rfind("lang", 0) != 0)
                items.push_back(item);
        return items;
    }());
    EXPECT_EQ(readFile(res + "/common/css/form.css"), readFile(workDir() + "/common/css/form.css"));
    EXPECT_EQ(treeOf(res + "/editordata/localization/de"), treeOf(workDir() + "/common/js/lang"));
    EXPECT_EQ("photo", readFile(workDir() + "/common/images/photo.png"));
    const std::string page = workDir() + "/preview.html";
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{page, "firefox"}, {page, ""}}),
              opened);
}

TEST_F(PreviewTest, AFailedPageWriteIsShownAndTheBrowserStillOpens)
{
    int opens = 0;
    auto previous = qvdesktop::setOpener([&](const std::string&, const std::string&) {
        ++opens;
        return true;
    });
    FileSystem files("en");
    // No working folder: neither file can be written.
    files.doPreview("<html/>", "", "");
    qvdesktop::setOpener(previous);
    // One error for each of the two files.
    EXPECT_EQ(2u, recorders.errors().size());
    EXPECT_EQ(1, opens);
}

} // namespace
