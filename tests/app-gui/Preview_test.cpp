// The preview in the real application: browsers found from entry files in a
// desktop of our own (XDG_DATA_DIRS), listed in both preview menus, and the
// preview of the form opened in one of them. The browsers are scripts that
// write the arguments they were started with, so the test sees exactly what
// a browser would get, in a working folder whose path has spaces and quotes.

#include "DesktopEntry.h"
#include "IFileSystem.h"
#include "PreferencesControl.h"
#include "RunningApplication.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>

using namespace qvguitest;
namespace fs = std::filesystem;

namespace {

class PreviewTest : public appguitest::RunningApplicationTest {
protected:
    PreviewTest()
        : folder(tmp.file("fake \"browsers\" it's")),
          envCache("XDG_CACHE_HOME", tmp.file("cache with space, 'quote' and \"double\"")),
          envDirs("XDG_DATA_DIRS", tmp.file("desktop data"))
    {
    }

    void SetUp() override
    {
        fs::create_directories(folder);
        fs::create_directories(tmp.file("desktop data/applications"));

        // An icon file for the first browser.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage icon(16, 16);
        icon.SetRGB(wxRect(0, 0, 16, 16), 40, 110, 200);
        ASSERT_TRUE(icon.SaveFile(wxString::FromUTF8(folder + "/icon.png"), wxBITMAP_TYPE_PNG));

        // The entries quote the programs' paths as the format asks: in a
        // quoted argument a backslash escapes " and is itself written
        // twice for the string escape.
        const std::string quotedFolder = "\"" + escapedInQuotes(folder);
        browser("fake-files.desktop", "Fake Files Browser",
                "Exec=" + quotedFolder +
                    "/files browser\" --new-window %f\n"
                    "Icon=" +
                    folder + "/icon.png\nX-AppImage-Version=9.8.7\n",
                "files browser", "files.txt");
        browser("fake-urls.desktop", "Fake URL Browser",
                "Exec=" + quotedFolder + "/url browser\" %U\n", "url browser", "urls.txt");

        ASSERT_NO_FATAL_FAILURE(startApplication());
    }

    // The text as it stands in a quoted argument of an entry file.
    static std::string escapedInQuotes(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '`' || c == '$')
                out += "\\\\";
            else if (c == '\\')
                out += "\\\\\\";
            out += c;
        }
        return out;
    }

    // A browser script that writes its arguments, one a line, to `record`,
    // and its entry file.
    void browser(const std::string& id, const std::string& name, const std::string& lines,
                 const std::string& script, const std::string& record)
    {
        // The record lies beside the script: its folder's name is no text
        // for a shell script to quote.
        const std::string program = folder + "/" + script;
        ASSERT_TRUE(qvtest::writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' "
                                               "\"$a\"; done > \"$0.part\"\nmv \"$0.part\" "
                                               "\"$(dirname \"$0\")/" +
                                                   record + "\"\n"));
        fs::permissions(program, fs::perms::owner_all);
        ASSERT_TRUE(qvtest::writeFile(tmp.file("desktop data/applications/" + id),
                                      "[Desktop Entry]\nType=Application\nName=" + name +
                                          "\nMimeType=text/html;x-scheme-handler/https;\n" +
                                          lines));
    }

    // Answers the preview notice with its Preview button, as the notice's
    // sheet does.
    void continuePastTheNotice()
    {
        qvwindows::PreferencesControl* prefs = controller().preferences();
        ASSERT_NE(nullptr, prefs);
        ASSERT_TRUE(runUntil([&]() { return prefs->previewNoticeUp(); }));
        prefs->doPreview();
        EXPECT_FALSE(prefs->previewNoticeUp());
    }

    // What a browser was started with; empty when it never ran.
    std::string recorded(const std::string& record)
    {
        const std::string path = folder + "/" + record;
        if (!runUntil([&]() { return fs::exists(path); }))
            return std::string();
        return qvtest::readFile(path);
    }

    std::string previewFile() const
    {
        return controller().fileSystem()->pathTo(PathTempPreview, false).utf8_string();
    }

    qvtest::TempDir tmp;
    std::string folder;
    qvtest::ScopedEnv envCache;
    qvtest::ScopedEnv envDirs;
};

std::vector<wxString> titlesOf(wxMenu* menu)
{
    std::vector<wxString> titles;
    for (wxMenuItem* item : menu->GetMenuItems())
        titles.push_back(item->IsSeparator() ? wxString("---") : item->GetItemLabelText());
    return titles;
}

TEST_F(PreviewTest, BothMenusListTheBrowsersFoundLastFirst)
{
    const std::vector<wxString> titles = {"Default Browser", "---", "Fake URL Browser",
                                          "Fake Files Browser"};
    EXPECT_EQ(titles, titlesOf(frame()->browsersMenu()));
    EXPECT_EQ(titles, titlesOf(frame()->actionsPreviewMenu()));

    const int files = qvapp::MainFrame::ID_BrowserFirst;
    wxMenuItem* item = frame()->browsersMenu()->FindItem(files);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(wxString("Fake Files Browser"), item->GetItemLabelText());
    EXPECT_EQ(wxString("9.8.7"), item->GetHelp());
    // The button's menu shows the icon, the menu bar's does not.
    EXPECT_TRUE(item->GetBitmap().IsOk());
    wxMenuItem* barItem = frame()->actionsPreviewMenu()->FindItem(files);
    ASSERT_NE(nullptr, barItem);
    EXPECT_FALSE(barItem->GetBitmap().IsOk());
    EXPECT_EQ(wxString("9.8.7"), barItem->GetHelp());
    EXPECT_EQ(wxString("0.0.0"), frame()->actionsPreviewMenu()->FindItem(files + 1)->GetHelp());
    EXPECT_NE(nullptr, frame()->previewButton());
}

TEST_F(PreviewTest, TheFormOpensInTheChosenBrowserAsOneArgument)
{
    const std::string preview = previewFile();
    // The working folder's path is as awkward as the test could make it.
    ASSERT_NE(std::string::npos, preview.find("'quote' and \"double\""));

    menu(qvapp::MainFrame::ID_BrowserFirst);
    continuePastTheNotice();
    EXPECT_EQ("--new-window\n" + preview + "\n", recorded("files.txt"));
    // What the browser opens is the form's preview page.
    EXPECT_NE(std::string::npos, qvtest::readFile(preview).find("<html"));

    // The other browser takes addresses: the same file as a file:// URL.
    menu(qvapp::MainFrame::ID_BrowserFirst + 1);
    continuePastTheNotice();
    EXPECT_EQ(qvdesktop::fileUrl(preview) + "\n", recorded("urls.txt"));
}

} // namespace
