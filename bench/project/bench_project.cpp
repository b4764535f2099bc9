// The project benchmark: a large project (an editor page of 2 MB and 200
// pictures, made with a fixed seed) is saved and opened again through the
// project core and the real FileSystem, as the application does it, and
// the same folder is packed and unpacked by the zip and unzip command lines;
// in turns, a few times each. The table gives the wall times (min, median,
// max), our median over the command line's, and whether the files that came
// out of each archive are byte for byte those that went in.
//
//   bench_project [--runs N] [--html-kb K] [--pictures N]
//
// The editor page is the recording IGui of the tests, which answers with
// the page's HTML at once; everything else is the application's own code,
// with its working folders, settings store and user folder in a temporary
// folder. It prints figures; it passes or fails on nothing but a broken
// setup.

#include "BenchFiles.h"
#include "BenchFolders.h"
#include "BenchProgram.h"
#include "BenchRuns.h"
#include "BenchTable.h"
#include "Desktop.h"
#include "FileSystem.h"
#include "ProjectManager.h"
#include "RecordingGui.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Options {
    int runs = 5;
    unsigned htmlKb = 2048;
    unsigned pictures = 200;
};

// An editor page of about `bytes` bytes: rows of labelled fields with some
// UTF-8 in the labels, and every few rows one of the pictures.
std::string makePage(size_t bytes, unsigned pictures)
{
    static const char* const words[] = {"Name",   "Straße", "E-mail", "Größe", "café",
                                        "Order",  "Menge",  "naïve",  "Datum", "Telefon",
                                        "Remark", "Ville",  "Montag", "€",     "size"};
    const size_t wordCount = sizeof words / sizeof words[0];
    PseudoRandom random(11);
    std::string page = "<form id=\"qv-form\" class=\"qv-form\">\n";
    for (unsigned row = 0; page.size() < bytes; ++row) {
        const std::string id = "f" + std::to_string(row);
        std::string label;
        for (int w = 0; w < 4; ++w)
            label += std::string(w ? " " : "") + words[random.next() % wordCount];
        page += "<div class=\"qv-row\" id=\"row-" + id + "\"><label for=\"" + id + "\">" + label +
                "</label><input type=\"text\" id=\"" + id + "\" name=\"" + id +
                "\" data-required=\"" + (random.next() % 2 ? "true" : "false") + "\" /></div>\n";
        if (pictures > 0 && row % 7 == 0)
            page += "<img src=\"common/images/" + numbered("picture-", row / 7 % pictures, ".png") +
                    "\" alt=\"" + label + "\" />\n";
    }
    return page + "</form>\n";
}

// The pictures: PNG signature, then 20 to 120 KB of noise (pictures are
// packed data already).
bool makePictures(const std::string& folder, unsigned count, std::vector<std::string>& names)
{
    static const std::string png("\x89PNG\r\n\x1a\n", 8);
    PseudoRandom sizes(13);
    fs::create_directories(folder);
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = numbered("picture-", i, ".png");
        const uint64_t size = (20 + sizes.next() % 101) * 1024;
        if (!writeRandomFile(folder + "/" + name, size, 100 + i, png))
            return false;
        names.push_back(name);
    }
    return true;
}

// The editor page, always showing the same form: it answers with the form's
// HTML and checks what it is given against it. The test double's record of
// every call (a copy of the whole page per call) would be timed with the
// project's code.
class PageGui : public RecordingGui {
public:
    explicit PageGui(const std::string& html) : m_html(wxString::FromUTF8(html)) {}
    wxString getHtml() override { return m_html; }
    // It reads its own form.
    UnreadablePart checkProjectTexts(const wxString&, const wxString&) override
    {
        return UnreadablePart::None;
    }
    void setHtml(const wxString& html) override
    {
        m_given = html == m_html ? Given::Same : Given::Other;
    }
    // Whether the page was given its own form since the last call.
    bool givenSame() { return std::exchange(m_given, Given::Nothing) == Given::Same; }

private:
    enum class Given { Nothing, Same, Other };
    const wxString m_html;
    Given m_given = Given::Nothing;
};

struct Bench {
    Options options;
    qvtest::TempDir work;
    std::string source; // the project's files as made: container.data, common/images/...
    std::string html;   // the page, as UTF-8
    std::vector<std::string> files; // checked after each open, relative to the project folder
    std::map<std::string, std::string> reference;
    std::vector<wxString> errors; // what the platform would have shown the user
};

// A reference tool's run: its time, or why it failed.
bool runTool(const std::vector<std::string>& argv, const std::string& folder,
             const std::string& errors, double& seconds, std::string& error)
{
    const ProcessRun run = runTimed(argv, "", errors, folder);
    seconds = run.seconds;
    if (run.status != 0)
        error = argv[0] + " ended with " + std::to_string(run.status) + ": " + run.errors;
    return run.status == 0;
}

void record(Row& row, bool ok, double seconds, const std::string& error, size_t differing,
            size_t checked)
{
    if (!ok) {
        row.error = error;
        return;
    }
    row.seconds.push_back(seconds);
    row.differing += differing;
    row.checked += checked;
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    Options& options = bench.options;
    Arguments arguments("bench_project [--runs N] [--html-kb K] [--pictures N]");
    arguments.number("--runs", options.runs);
    arguments.number("--html-kb", options.htmlKb);
    arguments.number("--pictures", options.pictures, 0);
    if (!arguments.parse(argc, argv))
        return 2;
    const BaseLibrary base;
    if (!base.ok())
        return 1;
    // The desktop's log would get a line per picture; what the user would
    // be shown makes a run fail.
    qvdesktop::setSystemLogSink([](const wxString&) {});
    qvdesktop::setErrorPresenter([&bench](const wxString& text) { bench.errors.push_back(text); });

    const std::string root = bench.work.path();
    const AppFolders folders(root, QUORVEL_BUILD_RESOURCES);

    fprintf(stderr, "bench: making the project's files\n");
    bench.source = root + "/source";
    std::vector<std::string> pictures;
    if (!makePictures(bench.source + "/common/images", options.pictures, pictures)) {
        fprintf(stderr, "bench: cannot write the pictures\n");
        return 1;
    }
    bench.html = makePage(static_cast<size_t>(options.htmlKb) * 1024, options.pictures);
    if (!qvtest::writeFile(bench.source + "/container.data", bench.html)) {
        fprintf(stderr, "bench: cannot write the page\n");
        return 1;
    }
    bench.files.push_back("container.data");
    for (const std::string& name : pictures)
        bench.files.push_back("common/images/" + name);
    bench.reference = digests(bench.files, bench.source);

    PageGui gui(bench.html);
    const wxString version = qvdesktop::bundleVersion();
    gui.setAnswer("getBuildVersion", version.AfterLast('.'));
    gui.setAnswer("getCounters", "{\"text\":12,\"image\":30}");
    gui.setAnswer("getValidation", "{}");
    gui.setAnswer("getPaymentsRules", "{}");
    // The page shows every picture.
    wxString applied;
    for (const std::string& name : pictures)
        applied += (applied.empty() ? "" : "|") + wxString::FromUTF8(name);
    gui.setAnswer("getImagesApplied", applied);
    FileSystem files("en");
    ProjectManager pm(&files, &gui, "en");
    pm.newProject();
    // The pictures come in as the user adds them: through the working folder.
    for (const std::string& name : pictures)
        if (pm.copyImageToTempDir(wxString::FromUTF8(bench.source + "/common/images/" + name))
                .empty()) {
            fprintf(stderr, "bench: the picture %s was not taken in\n", name.c_str());
            return 1;
        }

    const std::string projectFolder(files.pathTo(PathCompresDir, false).utf8_str());
    const std::string workFolder(files.pathTo(PathTempDir, false).utf8_str());
    const std::vector<std::string> pictureFiles(bench.files.begin() + 1, bench.files.end());
    const std::string project = root + "/forms/Large.qv";
    const wxString projectName = "Large.qv";
    // Each save replaces the file the open before it read, as a person's
    // Ctrl+S does: a new file takes its place (another inode).
    auto inodeOf = [&project]() {
        struct stat st;
        return ::stat(project.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    auto save = [&](double& seconds, std::string& error) {
        const ino_t before = inodeOf();
        gui.clear();
        bench.errors.clear();
        const Clock::time_point start = Clock::now();
        pm.saveProjectOK(wxString::FromUTF8(project), projectName, AfterSaveNothing);
        seconds = secondsSince(start);
        const bool ok = inodeOf() != 0 && inodeOf() != before && gui.count("displayAlert") == 0 &&
                        gui.count("displayProjectChanged") == 0 && bench.errors.empty();
        if (!ok)
            error = "the save failed" +
                    (bench.errors.empty() ? std::string() : ": " + bench.errors[0].utf8_string());
        return ok;
    };
    auto open = [&](double& seconds, std::string& error) {
        // The open replaces a fresh form, as after "New".
        pm.newProject();
        gui.clear();
        bench.errors.clear();
        const Clock::time_point start = Clock::now();
        pm.openProjectOK(wxString::FromUTF8(project), projectName, false);
        seconds = secondsSince(start);
        const bool ok = gui.count("displayAlert") == 0 && bench.errors.empty();
        if (!ok)
            error = "the open failed" +
                    (bench.errors.empty() ? std::string() : ": " + bench.errors[0].utf8_string());
        return ok;
    };

    // The folder the command lines pack: the project folder as a save
    // leaves it, copied once.
    const std::string packed = root + "/packed";
    {
        double seconds = 0;
        std::string error;
        if (!save(seconds, error)) {
            fprintf(stderr, "bench: %s\n", error.c_str());
            return 1;
        }
        fs::copy(projectFolder, packed, fs::copy_options::recursive);
    }
    const std::string archive = root + "/reference.zip";
    const std::string unpacked = root + "/unpacked";

    const std::string set = std::to_string(options.htmlKb) + " KB page, " +
                            std::to_string(options.pictures) + " pictures";
    const size_t checked = bench.files.size();
    RowPair saving = rowPair({"save", set}, "ours", "zip", static_cast<double>(checked), "file");
    RowPair opening = rowPair({"open", set}, "ours", "unzip", static_cast<double>(checked), "file");
    const std::string errors = root + "/tool.err";
    for (int run = 0; run < options.runs; ++run) {
        fprintf(stderr, "bench: run %d\n", run + 1);
        double seconds = 0;
        std::string error;
        inTurns(
            run,
            [&] {
                const bool ok = save(seconds, error);
                record(saving.ours, ok, seconds, error, 0, 0);
            },
            [&] {
                fs::remove(archive);
                const bool ok = runTool({"/usr/bin/zip", "-r", "-q", archive, "."}, packed, errors,
                                        seconds, error);
                record(saving.reference, ok, seconds, error, 0, 0);
            });
        inTurns(
            run,
            [&] {
                const bool ok = open(seconds, error);
                // What the page was given, what the project folder holds, and
                // the pictures in the working folder the form uses from then on.
                const size_t wrong = ok ? differing(bench.files, bench.reference, projectFolder) +
                                              differing(pictureFiles, bench.reference, workFolder) +
                                              (gui.givenSame() ? 0 : 1)
                                        : 0;
                record(opening.ours, ok, seconds, error, wrong, checked + pictureFiles.size() + 1);
            },
            [&] {
                fs::remove_all(unpacked);
                const bool ok = runTool({"/usr/bin/unzip", "-q", archive, "-d", unpacked}, "",
                                        errors, seconds, error);
                record(opening.reference, ok, seconds, error,
                       ok ? differing(bench.files, bench.reference, unpacked) : 0, checked);
            });
    }
    // A save's archive is checked by the open after it.
    saving.ours.differing = opening.ours.differing;
    saving.ours.checked = opening.ours.checked;
    saving.reference.differing = opening.reference.differing;
    saving.reference.checked = opening.reference.checked;

    std::vector<Row> rows;
    saving.addTo(rows);
    opening.addTo(rows);
    printTitle("Project benchmark", options.runs);
    printTable({"task", "project"}, rows, "integrity (SHA-256 equal after the open)");
    printf("\nratio: ours median / the command line's median (above 1: ours is slower).\n"
           "zip, unzip: zip -r -q of the project folder as a save leaves it, unzip -q of that "
           "archive into a new folder.\n"
           "ours save: the page's data files, the settings (with the encryption key from the "
           "settings store),\n"
           "      a copy of the working folder's pictures into the project folder, zip -r -q of "
           "it, a flush\n"
           "      and a rename over the project file, the recent projects.\n"
           "ours open: our own zip reader (every entry checked and inflated into a scratch "
           "folder, renamed\n"
           "      into place), each picture's signature checked, the project's parts copied "
           "into the working\n"
           "      folder, the settings read.\n");
    return 0;
}
