/*
 * Checks the path FileSystem gives for every location number, and how these paths react to missing
 * resource files, environment variables, a translated product name and a second process. The
 * environment or translation is set up before the FileSystem is created, and the paths are then
 * asked for through pathTo. Expected paths are put together from the fixture's folders, so a
 * change to the folder layout has to be made in both places.
 */
#include "FileSystem.h"
#include "MessageCatalog.h"
#include "PlatformTestSupport.h"

#include <memory>

#include <sys/wait.h>

using namespace qvplatformtest;

namespace {

class FileSystemPathsTest : public PlatformTest {};

TEST_F(FileSystemPathsTest, EveryLocationOfAFixtureRoot)
{
    FileSystem files("en");
    // The short names stand for the roots the table builds on: resources, working folder, compres
    // folder and user folder.
    const std::string R = res, W = workDir(), P = compresDir(), U = userDir();
    const std::string maker = dataHome + "/Tarnwick Software";
    // The keys are plain numbers, not enumerators, so the table also pins the value of each
    // TypePath. An enumerator inserted in the middle would shift the later ones and fail here.
    // Several numbers share a path: 34 and 45 are both the user folder.
    const std::map<int, std::string> expected = {
        {0, R + "/editordata"},
        {1, R + "/common"},
        {2, R + "/theme"},
        {3, R + "/Quorvel.html"},
        {4, W},
        {5, P},
        {6, W + "/preview.html"},
        {7, W + "/common"},
        {8, W + "/theme"},
        {9, W + "/Quorvel.html"},
        {10, W + "/editordata"},
        {11, P + "/common"},
        {12, P + "/theme"},
        {13, P + "/container.data"},
        {14, P + "/counters.data"},
        {15, R + "/settings.json"},
        {16, W + "/settings.json"},
        {17, P + "/settings.json"},
        {18, P + "/validation.data"},
        {19, R + "/server-scripts/myform/qvapp"},
        {20, perProcessDir() + "/thumbs"},
        {21, U + "/themes"},
        {22, P + "/theme.data"},
        {23, P + "/descriptor.json"},
        {24, W + "/theme/descriptor/descriptor.json"},
        {25, U + "/themes/Quorvel_Default_Responsive.qvt"},
        {26, W + "/validation_data.js"},
        {27, R + "/SharedSettings.tws"},
        {28, maker + "/Common/SharedSettings.tws"},
        {29, U + "/options-list"},
        {30, R + "/htaccess"},
        {31, W + "/upload"},
        {32, R + "/option-lists"},
        {33, R + "/themes"},
        {34, U},
        {35, U + "/Templates"},
        {36, R + "/Templates"},
        {37, R + "/Images"},
        {38, U + "/Images"},
        {39, P + "/payments.data"},
        {40, U + "/timezones"},
        {41, R + "/timezones"},
        {42, U + "/colorbox"},
        {43, R + "/colorbox"},
        {44, R + "/resources"},
        {45, U},
        {46, W + "/autoresponse"},
        {47, W + "/notification"},
        {48, P + "/autoresponse"},
        {49, P + "/notification"},
        {50, W + "/notification/email.html"},
        {51, W + "/autoresponse/email.html"},
        {52, P + "/notification/name.txt"},
        {53, P + "/autoresponse/name.txt"},
        {54, W + "/notification/email.tlv"},
        {55, W + "/autoresponse/email.tlv"},
        {56, W + "/notification/elements.json"},
        {57, W + "/autoresponse/elements.json"},
        {58, U + "/Notifications"},
        {59, R + "/Notifications"},
        {60, U + "/Confirmations"},
        {61, R + "/Confirmations"},
        {62, W + "/notification_imported.qve"},
        {63, W + "/confirmation_imported.qve"},
        {64, W + "/notification/name.txt"},
        {65, W + "/autoresponse/name.txt"},
    };
    // A map silently drops a second entry with the same key, so the count catches a number that
    // was repeated or left out; 0 to 65 makes 66.
    ASSERT_EQ(66u, expected.size());
    for (const auto& [value, path] : expected) {
        SCOPED_TRACE(value);
        const TypePath location = static_cast<TypePath>(value);
        EXPECT_EQ(wxString::FromUTF8(path), files.pathTo(location, false));
        // The slash is added whatever the location is, even behind a file: number 3 gives
        // ".../Quorvel.html/". A caller that wants to open a file has to pass false.
        EXPECT_EQ(wxString::FromUTF8(path + "/"), files.pathTo(location, true));
    }
    // Beyond the last location there is nothing, with or without slash.
    for (int value : {66, 67, 1000, -1}) {
        EXPECT_EQ(wxString(), files.pathTo(static_cast<TypePath>(value), false)) << value;
        EXPECT_EQ(wxString(), files.pathTo(static_cast<TypePath>(value), true)) << value;
    }
    // The log folder and the user folder have separate enumerators but the same path.
    EXPECT_EQ(files.pathTo(PathLogDir, true), files.pathTo(PathUserDir, true));
    // Asking for locations creates the cache folder and the maker folder.
    EXPECT_TRUE(fs::is_directory(cacheHome));
    EXPECT_TRUE(fs::is_directory(maker));
}

TEST_F(FileSystemPathsTest, MissingResourceFilesGiveEmptyPaths)
{
    fs::remove(res + "/SharedSettings.tws");
    fs::remove(res + "/htaccess");
    FileSystem files("en");
    // The result must be wholly empty with the slash asked for as well; a lone "/" would name the
    // root of the file system.
    for (TypePath location : {PathResSharedSettings, PathResHtaccess}) {
        EXPECT_EQ(wxString(), files.pathTo(location, false));
        EXPECT_EQ(wxString(), files.pathTo(location, true));
    }
}

TEST_F(FileSystemPathsTest, DefaultFoldersFollowHomeWithoutXdgVariables)
{
    // Both variables are changed before the FileSystem is created and, being declared first, are
    // restored after it is destroyed.
    ScopedEnv noData("XDG_DATA_HOME", std::nullopt);
    // A relative value is not a valid XDG folder and is ignored.
    ScopedEnv relativeCache("XDG_CACHE_HOME", std::string("relative/cache"));
    FileSystem files("en");
    EXPECT_EQ(wxString::FromUTF8(home + "/.local/share/Tarnwick Software/Quorvel Skiv"),
              files.pathTo(PathUserDir, false));
    // The process id comes after the product name in the cache path, so working folders of
    // different processes stay apart under the default location too.
    EXPECT_EQ(wxString::FromUTF8(home + "/.cache/Tarnwick Software/Quorvel Skiv/" +
                                 std::to_string(::getpid()) + "/quorvel"),
              files.pathTo(PathTempDir, false));
}

TEST_F(FileSystemPathsTest, ResourcesBesideTheExecutableWithoutOverride)
{
    ScopedEnv noResources("QUORVEL_RESOURCES", std::nullopt);
    // On Linux this link leads to the running program, here the test binary, so the expected
    // resources folder is the one beside it whatever the current folder is.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    FileSystem files("en");
    EXPECT_EQ(wxString::FromUTF8((exe.parent_path() / "resources" / "common").string()),
              files.pathTo(PathResCommon, false));
}

TEST_F(FileSystemPathsTest, TranslatedProductNameNamesTheAppFoldersButNotTheMaker)
{
    // Held by pointer so that the translation can be ended in the middle of the test. The literal
    // is split after \x9C because a hex escape takes every hex digit that follows, and the 'b'
    // would become part of it.
    auto translations = std::make_unique<qvtest::ScopedTranslations>(
        qvtest::Translated{{"Quorvel Skiv", "Quorvel \xC3\x9C"
                                            "bersetzt"}});
    ASSERT_TRUE(translations->loaded());

    FileSystem files("en");
    const wxString translated = wxString::FromUTF8("Quorvel \xC3\x9C"
                                                   "bersetzt");
    // The paths must be fetched while the translation is active; the comparisons can wait until it
    // has ended, since they work on the stored strings.
    const wxString userDirPath = files.pathTo(PathUserDir, false);
    const wxString workPath = files.pathTo(PathTempDir, false);
    const wxString sharedPath = files.pathTo(PathSharedSettings, false);
    translations.reset();

    EXPECT_EQ(wxString::FromUTF8(dataHome + "/Tarnwick Software/") + translated, userDirPath);
    EXPECT_EQ(wxString::FromUTF8(cacheHome + "/Tarnwick Software/") + translated + "/" +
                  wxString::Format("%d/quorvel", static_cast<int>(::getpid())),
              workPath);
    // The shared settings path holds neither the product name nor its translation, so it stays the
    // same in every language.
    EXPECT_EQ(wxString::FromUTF8(dataHome + "/Tarnwick Software/Common/SharedSettings.tws"),
              sharedPath);
}

TEST_F(FileSystemPathsTest, WorkingFoldersOfTwoProcessesDifferOnlyInTheProcessId)
{
    FileSystem files("en");
    const wxString mine = files.pathTo(PathTempDir, false);
    // Another process of the same user, asked the same question.
    int fds[2];
    // The pipe has to exist before the fork, so that both processes hold its ends.
    ASSERT_EQ(0, ::pipe(fds));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // The child creates a FileSystem of its own, so the path is worked out under the child's
        // process id and not taken over from the parent's object.
        const std::string path = qvdesktop::toNative(FileSystem("en").pathTo(PathTempDir, false));
        ssize_t ignored = ::write(fds[1], path.data(), path.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its writing end by now. With it open, read would never report the end
    // of the data and the loop below would wait forever.
    std::string theirs;
    char buf[512];
    ssize_t n;
    // A read may return just part of the path, so the pieces are joined until read gives 0, once
    // the child has exited.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        theirs.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);

    const std::string prefix = cacheHome + "/Tarnwick Software/Quorvel Skiv/";
    // Both paths are checked against the same prefix, so the process id is the one part in which
    // they can differ.
    EXPECT_EQ(wxString::FromUTF8(prefix + std::to_string(::getpid()) + "/quorvel"), mine);
    EXPECT_EQ(prefix + std::to_string(child) + "/quorvel", theirs);
}

} // namespace
