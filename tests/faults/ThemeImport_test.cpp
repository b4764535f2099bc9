// Importing a theme with each write-side call failing in turn: the theme is
// installed whole and registered, or the themes folder and the earlier
// theme's descriptor are as they were and the import reports failure; the
// next import works. Once as a new theme, once beside an installed theme of
// the same file name, which stays as it is.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <cstdio>

using namespace pmplatform;
using qvplatformtest::snapshotOf;

namespace {

class ThemeImportFaultTest : public RealProjectTest {
protected:
    // Imports `source` as "My Sea.qvt" with each call failing once, to be
    // installed as `installedAs` and shown as `displayName`; an installed
    // "My Sea.qvt" (when `earlier` names one) is there in each run. Returns
    // the number of calls.
    long eachCallFails(const std::string& source, const std::string& earlier,
                       const std::string& installedAs, const std::string& displayName)
    {
        pm->initThemes();
        const std::string file = tmp.file("downloads/My Sea.qvt");
        fs::create_directories(tmp.file("downloads"));
        fs::copy_file(source, file, fs::copy_options::overwrite_existing);
        const std::string installed = themes() + "/" + installedAs;
        const std::string stem = fs::path(installedAs).stem().string();
        const std::string thumb = thumbsDir() + "/" + stem;
        const std::string earlierThumb = thumbsDir() + "/My Sea";
        auto putBack = [&] {
            fs::remove(installed);
            fs::remove(themes() + "/" + stem + ".name");
            fs::remove_all(thumb);
            if (!earlier.empty())
                fs::copy_file(earlier, themes() + "/My Sea.qvt",
                              fs::copy_options::overwrite_existing);
        };
        putBack();
        if (!earlier.empty()) {
            // The earlier theme as the launch scan left it: registered, with
            // its descriptor extracted.
            pm->initThemes();
            EXPECT_TRUE(fs::exists(earlierThumb + "/descriptor.json"));
        }
        const auto themesBefore = snapshotOf(themes());
        const auto thumbBefore = snapshotOf(thumb);
        const auto earlierThumbBefore = snapshotOf(earlierThumb);
        bool imported = false;

        const long calls = qvfault::failEachCall(
            qvfault::AllKinds, ENOSPC,
            [&] {
                putBack();
                // A manager as at launch, which has not seen the theme yet.
                pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
                pm->setSettingsUI(&settingsUI);
                pm->initThemes();
                for (const auto& [name, bytes] : thumbBefore) {
                    fs::create_directories(thumb);
                    writeFile(thumb + "/" + name, bytes);
                }
                ASSERT_EQ(themesBefore, snapshotOf(themes()));
            },
            [&] { imported = pm->importTheme(wx(file)).installed(); },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                if (imported) {
                    EXPECT_EQ(readFile(file), readFile(installed));
                    EXPECT_EQ(utf8(pm->getThemeDisplayName(wx(installedAs))), displayName);
                    // The descriptor the core registered is the new file's.
                    EXPECT_NE(readFile(thumb + "/descriptor.json").find("\"Seaside\""),
                              std::string::npos);
                    if (!earlier.empty()) {
                        EXPECT_EQ(readFile(earlier), readFile(themes() + "/My Sea.qvt"));
                        EXPECT_EQ(earlierThumbBefore, snapshotOf(earlierThumb));
                    }
                } else {
                    // Nothing half-installed, nothing left behind, and the
                    // earlier theme keeps its own descriptor.
                    EXPECT_EQ(themesBefore, snapshotOf(themes()));
                    EXPECT_EQ(thumbBefore, snapshotOf(thumb));
                    EXPECT_EQ(earlierThumbBefore, snapshotOf(earlierThumb));
                }
            });
        EXPECT_GT(calls, 5);

        putBack();
        EXPECT_TRUE(pm->importTheme(wx(file)).installed());
        EXPECT_EQ(readFile(file), readFile(installed));
        return calls;
    }

    std::string themes() const { return userDir() + "/themes"; }
};

TEST_F(ThemeImportFaultTest, EachFailedCallInstallsTheWholeNewThemeOrNothing)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    // The shipped Seaside shows its display name already.
    const long calls =
        eachCallFails(resources + "/themes/Quorvel_Seaside.qvt", "", "My Sea.qvt", "Seaside (2)");
    std::printf("theme import: %ld calls, each failed once\n", calls);
}

TEST_F(ThemeImportFaultTest, EachFailedCallBesideAnInstalledThemeKeepsItWithItsDescriptor)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    const long calls =
        eachCallFails(resources + "/themes/Quorvel_Seaside.qvt",
                      resources + "/themes/Quorvel_Dark_Grey.qvt", "My Sea(1).qvt", "Seaside (2)");
    std::printf("theme import beside an installed theme: %ld calls, each failed once\n", calls);
}

} // namespace
