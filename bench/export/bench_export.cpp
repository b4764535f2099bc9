// The export benchmark: a manual export made again over an earlier one
// whose form's storage holds 2 GB of uploads (and a CSV file), against the
// same export made again over an earlier one whose storage is empty; in
// turns, a few times each. Both go through the project core and the real
// FileSystem, as File > Export does. What an export costs should not grow
// with what its form has received: the ratio of the medians says how far
// it does. Afterwards every stored file is checked against its digest from
// before the runs, and the two exports' own files against each other.
//
//   bench_export [--runs N] [--storage-mb M]
//
// The editor page is the recording IGui of the tests. It prints figures;
// it passes or fails on nothing but a broken setup.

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

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Options {
    // Each export is a few hundredths of a second, mostly the flushes of
    // its files: more runs than elsewhere, for a median the disk's other
    // users move less.
    int runs = 11;
    unsigned storageMb = 2048;
};

// Uploads of 16 MB (the last one what is left) and one CSV file, in the
// storage folder of the form folder; their paths relative to it.
bool fillStorage(const std::string& storage, unsigned megabytes, std::vector<std::string>& files)
{
    constexpr unsigned kUploadMb = 16;
    unsigned left = megabytes;
    std::string csv = "\"Name\",\"Upload\"\r\n";
    for (unsigned n = 0; left > 0; ++n) {
        const unsigned mb = left < kUploadMb ? left : kUploadMb;
        left -= mb;
        const std::string name = "files/" + numbered("20261217-1015-", n, ".bin");
        if (!writeRandomFile(storage + "/" + name, uint64_t{mb} << 20, 500 + n))
            return false;
        files.push_back(name);
        csv += "\"Visitor " + std::to_string(n) + "\",\"" + name + "\"\r\n";
    }
    files.push_back("csv/form-results.csv");
    return qvtest::writeFile(storage + "/csv/form-results.csv", csv);
}

// The storage folder of the export of Contact.qv below `sites`.
std::string storageOf(const std::string& sites)
{
    const std::string form = sites + "/Contact_exported/Contact";
    for (const auto& entry : fs::directory_iterator(form))
        if (entry.path().filename().string().rfind("storage-", 0) == 0)
            return entry.path().string();
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    Arguments arguments("bench_export [--runs N] [--storage-mb M]");
    arguments.number("--runs", options.runs);
    arguments.number("--storage-mb", options.storageMb);
    if (!arguments.parse(argc, argv))
        return 2;
    const BaseLibrary base;
    if (!base.ok())
        return 1;
    std::vector<wxString> shown;
    qvdesktop::setSystemLogSink([](const wxString&) {});
    qvdesktop::setErrorPresenter([&shown](const wxString& text) { shown.push_back(text); });

    qvtest::TempDir work;
    const std::string root = work.path();
    const AppFolders folders(root, QUORVEL_BUILD_RESOURCES);

    RecordingGui gui;
    const wxString version = qvdesktop::bundleVersion();
    gui.setAnswer("getBuildVersion", version.AfterLast('.'));
    gui.setAnswer("getHtml", "<form id=\"qv-form\"><input name=\"name\"/></form>");
    gui.setAnswer("checkProjectTexts", "");
    gui.setAnswer("getCounters", "{\"text\":1}");
    gui.setAnswer("getValidation", "{}");
    gui.setAnswer("getPaymentsRules", "{}");
    gui.setAnswer("getExampleForPublish", "<html><form action=\"Contact.php\"></form></html>");
    gui.setAnswer("getValidationForClient", "window.QV_FORM_RULES = {};");
    gui.setAnswer("getValidationForServer",
                  "{\"name\":{\"name\":\"Name\",\"type\":\"text\",\"values\":[]}}");
    gui.setAnswer("getPaymentsRulesForServer", "{}");
    gui.setAnswer("getConditionalRulesForServer", "{}");
    gui.setAnswer("getHtmlForPublish", "<form>body</form>");
    gui.setAnswer("getHeadForPublish", "<link head>");
    FileSystem files("en");
    ProjectManager pm(&files, &gui, "en");
    pm.newProject();
    pm.saveProjectOK(wxString::FromUTF8(root + "/forms/Contact.qv"), "Contact.qv",
                     AfterSaveNothing);
    if (!fs::exists(root + "/forms/Contact.qv")) {
        fprintf(stderr, "bench: the project could not be saved\n");
        return 1;
    }

    // One export of each, then the full one's storage filled.
    auto exportTo = [&](const std::string& sites, double& seconds, std::string& error) {
        gui.clear();
        shown.clear();
        const Clock::time_point start = Clock::now();
        pm.manualExportOK(wxString::FromUTF8(sites));
        seconds = secondsSince(start);
        const bool ok = gui.count("displayColorboxExportWin") == 1 &&
                        gui.count("displayAlert") == 0 && shown.empty();
        if (!ok)
            error = "the export failed" +
                    (gui.count("displayAlert")
                         ? ": " + gui.lastCall("displayAlert").args.at(0).utf8_string()
                         : std::string());
        return ok;
    };
    const std::string full = root + "/sites-full";
    const std::string empty = root + "/sites-empty";
    for (const std::string& sites : {full, empty}) {
        fs::create_directories(sites);
        double seconds = 0;
        std::string error;
        if (!exportTo(sites, seconds, error)) {
            fprintf(stderr, "bench: %s\n", error.c_str());
            return 1;
        }
    }
    fprintf(stderr, "bench: filling the storage with %u MB\n", options.storageMb);
    const std::string storage = storageOf(full);
    std::vector<std::string> stored;
    if (storage.empty() || !fillStorage(storage, options.storageMb, stored)) {
        fprintf(stderr, "bench: cannot fill the storage folder\n");
        return 1;
    }
    const auto reference = digests(stored, storage);
    // What was just written reaches the disk before the runs: the first
    // export's flush would otherwise wait for it.
    ::sync();

    const std::string set = "storage of " + std::to_string(options.storageMb) + " MB";
    RowPair again = rowPair({"export again", set}, "ours", "over empty storage", 1, "export");
    // One run of a side: its time, or why it failed.
    auto side = [&](Row& row, const std::string& sites) {
        double seconds = 0;
        std::string error;
        if (exportTo(sites, seconds, error))
            row.seconds.push_back(seconds);
        else
            row.error = error;
    };
    for (int run = 0; run < options.runs; ++run) {
        fprintf(stderr, "bench: run %d\n", run + 1);
        inTurns(
            run, [&] { side(again.ours, full); }, [&] { side(again.reference, empty); });
    }
    // What the form received is there, byte for byte, in the storage of
    // the same name; the two exports' own files are the same.
    const size_t changed =
        storageOf(full) == storage ? differing(stored, reference, storage) : stored.size();
    again.ours.integrity =
        changed == 0 ? "yes: " + std::to_string(stored.size()) + " stored files unchanged"
                     : "NO: " + std::to_string(changed) + " of " + std::to_string(stored.size()) +
                           " stored files changed or gone";
    const std::vector<std::string> own = {"Contact.php", "Contact/Contact.html",
                                          "Contact/validation_data.js", "Contact/uid.php"};
    const size_t unequal =
        differing(own, digests(own, full + "/Contact_exported"), empty + "/Contact_exported");
    again.reference.integrity =
        unequal == 0 ? "yes: the export's own files equal"
                     : "NO: " + std::to_string(unequal) + " of the export's own files differ";

    std::vector<Row> rows;
    again.addTo(rows);
    printTitle("Export benchmark", options.runs);
    printTable({"task", "earlier export"}, rows, "integrity");
    printf("\nratio: the export over a full storage, median, over the same export over an "
           "empty one (above 1: a full storage costs more).\n"
           "both: File > Export > Manual Server Setup... of the same saved project over an "
           "earlier export of it,\n"
           "      through the project core and the real file system; the earlier export's "
           "storage holds uploads\n"
           "      of 16 MB and a CSV file, or nothing.\n");
    return 0;
}
