// Importing a theme with each write-side call failing in turn: the theme is
// installed whole and registered, or the themes folder and the earlier
// theme's descriptor are as they were and the import reports failure; the
// next import works. Once as a new theme, once over an installed theme of
// the same name.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <cstdio>

using namespace pmplatform;
using qvplatformtest::snapshotOf;

namespace {

class ThemeImportFaultTest : public RealProjectTest {
protected:
    // Imports `source` as "My Sea.qvt" with each call failing once; an
    // installed "My Sea.qvt" (when `earlier` names one) is put back before
    // each run. Returns the number of calls.
    long eachCallFails(const std::string& source, const std::string& earlier,
                       const std::string& displayName)
    {
        pm->initThemes();
        const std::string file = tmp.file("downloads/My Sea.qvt");
        fs::create_directories(tmp.file("downloads"));
        fs::copy_file(source, file, fs::copy_options::overwrite_existing);
        const std::string installed = themes() + "/My Sea.qvt";
        const std::string thumb = thumbsDir() + "/My Sea";
        auto putBack = [&] {
            fs::remove(installed);
            fs::remove_all(thumb);
            if (!earlier.empty())
                fs::copy_file(earlier, installed);
        };
        putBack();
        if (!earlier.empty()) {
            // The earlier theme as the launch scan left it: registered, with
            // its descriptor extracted.
            pm->initThemes();
            EXPECT_TRUE(fs::exists(thumb + "/descriptor.json"));
        }
        const auto themesBefore = snapshotOf(themes());
        const auto thumbBefore = snapshotOf(thumb);
        bool imported = false;

        const long calls = qvfault::failEachCall(
            qvfault::AllKinds, ENOSPC,
            [&] {
                fs::remove(installed);
                fs::remove_all(thumb);
                if (!earlier.empty()) {
                    fs::copy_file(earlier, installed);
                    fs::create_directories(thumb);
                    for (const auto& [name, bytes] : thumbBefore)
                        writeFile(thumb + "/" + name, bytes);
                }
                ASSERT_EQ(themesBefore, snapshotOf(themes()));
            },
            [&] { imported = pm->importTheme(wx(file)); },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                if (imported) {
                    EXPECT_EQ(readFile(file), readFile(installed));
                    EXPECT_EQ(utf8(pm->getThemeDisplayName("My Sea.qvt")), displayName);
                    // The descriptor the core registered is the new file's.
                    EXPECT_NE(readFile(thumb + "/descriptor.json").find(displayName),
                              std::string::npos);
                } else {
                    // Nothing half-installed, nothing left behind, and the
                    // earlier theme keeps its own descriptor.
                    EXPECT_EQ(themesBefore, snapshotOf(themes()));
                    EXPECT_EQ(thumbBefore, snapshotOf(thumb));
                }
            });
        EXPECT_GT(calls, 5);

        putBack();
        EXPECT_TRUE(pm->importTheme(wx(file)));
        EXPECT_EQ(readFile(file), readFile(installed));
        return calls;
    }

    std::string themes() const { return userDir() + "/themes"; }
};

TEST_F(ThemeImportFaultTest, EachFailedCallInstallsTheWholeNewThemeOrNothing)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    const long calls = eachCallFails(resources + "/themes/Quorvel_Seaside.qvt", "", "Seaside");
    std::printf("theme import: %ld calls, each failed once\n", calls);
}

TEST_F(ThemeImportFaultTest, EachFailedCallOverAnInstalledThemeKeepsItWithItsDescriptor)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    const long calls = eachCallFails(resources + "/themes/Quorvel_Seaside.qvt",
                                     resources + "/themes/Quorvel_Dark_Grey.qvt", "Seaside");
    std::printf("theme import over an installed theme: %ld calls, each failed once\n", calls);
}

} // namespace
