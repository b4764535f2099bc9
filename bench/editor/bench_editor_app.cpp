// How the editor keeps up with a person in the application itself: its main
// window and web engine (WebKitGTK, the page's calls answered by the native
// side), under a virtual X server with a window manager, driven with the
// display's keyboard and pointer (xdotool), in forms of several sizes.
//
// Each run, in the Label box of the form's second field: the text
// " abcdefghij klmnopqrst uvwxyz" typed faster than the page takes keys (a
// key every --key-ms, 5 by default), so that the web engine holds a backlog;
// another field of the canvas clicked right after the last key, Ctrl+Z 150
// ms later and Ctrl+S 150 ms after that. Measured from the last key (when
// xdotool has sent it): until the canvas shows the whole typed text (the
// first frame after it, as the page tells by its own clock, which is the
// same wall clock), and until the project file is written (its time of
// change). Counted: the undo entries the typing made (the application's log
// of the editor states the page hands it), and whether the saved form holds
// the label as it was before the typing (one Ctrl+Z took it back whole).
// Before each run an untimed edit of another field leaves something to
// save after the undo.
//
// Not a test: nothing passes or fails on a figure. Options come from the
// environment, as scripts/bench sets them:
//   QUORVEL_BENCH_SIZES      10,100,400,1000
//   QUORVEL_BENCH_RUNS       runs per size (10)
//   QUORVEL_BENCH_KEY_MS     the delay between two keys (5)
//   QUORVEL_BENCH_RESOURCES  another copy of the application's resources
//                            (an earlier editor page, to compare with)

#include "BenchTable.h"
#include "ByHand.h"
#include "LargeForm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace appguitest;

namespace {

const std::string kTyped = " abcdefghij klmnopqrst uvwxyz";

std::string setting(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::vector<int> sizes()
{
    std::vector<int> out;
    std::istringstream in(setting("QUORVEL_BENCH_SIZES", "10,100,400,1000"));
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::stoi(item));
    return out;
}

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

double fileTimeMs(const std::string& path)
{
    using namespace std::chrono;
    const auto written = file_clock::to_sys(std::filesystem::last_write_time(path));
    return duration<double, std::milli>(written.time_since_epoch()).count();
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Watches the canvas from the page: the wall-clock time of the first frame
// after the element shows the text (window.qvbShownAt, 0 until then).
const char* const kCanvasWatch = R"(
(function (id, text) {
  var view = window.QV.app.view;
  window.qvbShownAt = 0;
  var watch = new MutationObserver(function () {
    var node = view.content.querySelector('[data-qv-id="' + id + '"]');
    if (!node || node.textContent.indexOf(text) < 0) { return; }
    watch.disconnect();
    window.requestAnimationFrame(function () {
      window.setTimeout(function () {
        window.qvbShownAt = window.performance.timeOrigin + window.performance.now();
      }, 0);
    });
  });
  watch.observe(view.content, { subtree: true, childList: true, characterData: true });
  return 'watching';
})
)";

struct Figures {
    double toCanvas = 0;
    double toSaved = 0;
    int entries = 0;
    bool undoneWhole = false;
};

class EditorInTheApplication : public ByHandTest {
protected:
    EditorInTheApplication()
    {
        const std::string other = setting("QUORVEL_BENCH_RESOURCES", "");
        if (!other.empty())
            resources = other;
    }

    Figures oneRun(const std::string& project, int edit, int keyMs)
    {
        Figures run;
        // Something to save after the undo: another field's label.
        page().run(wxString::Format("(function () { var ed = window.QV.app.editor;"
                                    " ed.updateElement('e3', { label: 'Edit %d' }, true);"
                                    " return ''; })()",
                                    edit));
        clickInPage("[data-qv-id=\"e2\"]", "qvt_where_in_canvas");
        runUntil([&]() { return page().call("qvt_property", {"label"}) == "Question 2"; });
        personsPause();
        clickInPage(".qe-props [data-key=\"label\"]");
        personsPause();
        keysWhileLive({"key", "End"});
        const wxPoint other = whereInPage("[data-qv-id=\"e4\"]", "qvt_where_in_canvas");
        page().run(wxString::FromUTF8(std::string(kCanvasWatch) + "('e2', " + "'Question 2" +
                                      kTyped + "')"));
        personsPause();
        const double before = fileTimeMs(project);

        UndoEntries entries;
        keysWhileLive({"type", "--delay", std::to_string(keyMs), kTyped});
        const double lastKey = nowMs();
        qvguitest::pointAndClick(frame()->webView()->webView(), other);
        liveFor(150);
        screenshotIfAsked("editor-bench-" + std::to_string(edit) + "-clicked");
        keysWhileLive({"key", "ctrl+z"});
        liveFor(150);
        keysWhileLive({"key", "ctrl+s"});
        runUntil([&]() { return fileTimeMs(project) != before; });
        run.toSaved = fileTimeMs(project) - lastKey;
        runUntil([&]() { return page().run("String(window.qvbShownAt)") != "0"; });
        double shown = 0;
        page().run("String(window.qvbShownAt)").ToCDouble(&shown);
        run.toCanvas = shown - lastKey;
        runUntil([&]() { return !titleMarked(); });
        run.entries = entries.count;
        run.undoneWhole = savedLabel(savedForm(project)) == "Question 2";
        personsPause();
        return run;
    }
};

std::string figures(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.0f / %.0f / %.0f", sorted.front(), bench::median(values),
                  sorted.back());
    return text;
}

TEST_F(EditorInTheApplication, TypingThenAClickCtrlZAndSave)
{
    const int runs = std::stoi(setting("QUORVEL_BENCH_RUNS", "10"));
    const int keyMs = std::stoi(setting("QUORVEL_BENCH_KEY_MS", "5"));
    const std::vector<int> forms = sizes();
    const std::string loadBefore = loadAverage();

    std::vector<std::vector<Figures>> results;
    for (size_t i = 0; i < forms.size(); ++i) {
        if (i > 0) {
            // A fresh application for each size.
            finishApplication();
            ASSERT_NO_FATAL_FAILURE(startApplication());
            ASSERT_NO_FATAL_FAILURE(startEditing());
        }
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
        ASSERT_EQ(std::to_string(forms[i]), page().run(wxString::FromUTF8(largeForm(forms[i]))));
        const std::string project = saveWithKeys("Bench" + std::to_string(forms[i]) + ".qv");
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
        std::vector<Figures> sizeRuns;
        for (int r = 0; r < runs; ++r)
            sizeRuns.push_back(oneRun(project, r, keyMs));
        results.push_back(sizeRuns);
        std::fprintf(stderr, "form of %d elements done\n", forms[i]);
    }

    std::printf("Editor in the application (WebKitGTK under Xvfb, openbox), %d runs per size, "
                "a key every %d ms; %d core(s) available to the process; load average %s before, "
                "%s after\n\n",
                runs, keyMs, bench::coresAvailable(), loadBefore.c_str(), loadAverage().c_str());
    std::printf("| elements | last key to the canvas, ms (min / median / max) | ratio | "
                "last key to the saved file, ms (min / median / max) | ratio | undo entries "
                "the typing made | one Ctrl+Z took the typing back |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    double baseCanvas = 0;
    double baseSaved = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
        std::vector<double> canvas, saved;
        int fewest = 1 << 30, most = 0, whole = 0;
        for (const Figures& r : results[i]) {
            canvas.push_back(r.toCanvas);
            saved.push_back(r.toSaved);
            fewest = std::min(fewest, r.entries);
            most = std::max(most, r.entries);
            whole += r.undoneWhole ? 1 : 0;
        }
        if (i == 0) {
            baseCanvas = bench::median(canvas);
            baseSaved = bench::median(saved);
        }
        const std::string entries = fewest == most
                                        ? std::to_string(most)
                                        : std::to_string(fewest) + " to " + std::to_string(most);
        std::printf("| %d | %s | %.2f | %s | %.2f | %s | %d of %d |\n", forms[i],
                    figures(canvas).c_str(), bench::median(canvas) / baseCanvas,
                    figures(saved).c_str(), bench::median(saved) / baseSaved, entries.c_str(),
                    whole, runs);
    }
    std::fflush(stdout);
}

} // namespace
