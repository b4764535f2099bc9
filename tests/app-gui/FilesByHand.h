// The fixture of the main window's files driven by hand: the save and
// open dialogs, the export's folder chooser and another start handing a
// project over, each met on the screen as a person meets it.

#pragma once

#include "AppController.h"
#include "ByHand.h"
#include "Desktop.h"
#include "FileOps.h"
#include "PreferencesControl.h"
#include "ResultWindowsView.h"
#include "Sheet.h"

#include <gmock/gmock.h>
#include <wx/button.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

using namespace appguitest;
namespace fs = std::filesystem;

namespace {

class FilesByHandTest : public ByHandTest {
protected:
    // The texts a dialog shows, as a person reads them.
    static void shownTexts(GtkWidget* widget, std::vector<std::string>& texts)
    {
        if (!gtk_widget_get_mapped(widget))
            return;
        if (GTK_IS_LABEL(widget))
            texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        if (GTK_IS_CONTAINER(widget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* c = children; c; c = c->next)
                shownTexts(GTK_WIDGET(c->data), texts);
            g_list_free(children);
        }
    }

    // File -> Open..., the file's path typed into the toolkit's chooser and
    // answered with Enter.
    void openWithChooser(const std::string& path)
    {
        GtkWidget* chooser = nullptr;
        gpointer up = nullptr;
        bool enterIgnored = false;
        const auto open = pathIntoChooser(path, chooser, up, enterIgnored);
        ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Open..."}));
        ASSERT_TRUE(runThroughDialogs([&]() { return open->done() && up == nullptr; }));
        ASSERT_FALSE(enterIgnored);
    }

    // Ctrl+O with changes on screen: the save question answered "Don't
    // Save" with the pointer, then the file's path typed into the toolkit's
    // chooser and answered with Enter.
    void openWithoutSaving(const std::string& path)
    {
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != nullptr; }));
        qvdesktop::AlertSheet* question = frame()->currentAlert();
        EXPECT_EQ(wxString("Do you want to save the current project?"), question->messageText());
        ASSERT_TRUE(waitUntilOnScreen(question));
        GtkWidget* chooser = nullptr;
        gpointer up = nullptr;
        bool enterIgnored = false;
        const auto open = pathIntoChooser(path, chooser, up, enterIgnored);
        personsPause();
        click(question->button(qvapp::AlertAlternate)); // Don't Save
        ASSERT_TRUE(runThroughDialogs([&]() { return open->done() && up == nullptr; }));
        ASSERT_FALSE(enterIgnored);
    }

    // The refusal of a damaged project, read and answered with OK.
    void refusalAnswered(const std::string& file)
    {
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != nullptr; })) << file;
        qvdesktop::AlertSheet* alert = frame()->currentAlert();
        wxString said = alert->messageText();
        said.Replace("\n", " ");
        EXPECT_THAT(said.utf8_string(), testing::HasSubstr("its form could not be read"));
        EXPECT_THAT(said.utf8_string(), testing::HasSubstr(file));
        personsPause();
        click(alert->button(qvapp::AlertDefault));
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
    }

    std::string fieldCount()
    {
        return page().run("String(QV.app.editor.model.elements.length)").utf8_string();
    }

    // A form saved with Ctrl+S as Good.qv in the folder, made first.
    void goodSavedIn(const std::string& forms)
    {
        fs::create_directories(forms);
        act("qvt_add", {"email"});
        pickProject(forms + "/Good.qv");
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Good.qv"); }));
    }

    // File -> Export -> Manual Server Setup..., the chooser answered by the
    // steps; the notice on the form's settings, when it comes, is answered
    // with Continue.
    void manualExportThrough(const StepsInLoops& steps, const gpointer& up)
    {
        ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Export", "Manual Server Setup..."}));
        ASSERT_TRUE(runThroughDialogs([&]() {
            if (wxButton* go = shownButton("Continue"); go && !steps.done() && up == nullptr) {
                personsPause();
                click(go);
            }
            return steps.done() && up == nullptr;
        }));
    }

    // The file dragged with the pointer from a window of its own (as a file
    // manager shows it, offering it as "text/uri-list") onto the form's
    // canvas, at a person's pace, and let go there.
    void dropOnTheCanvas(const std::string& file)
    {
        qvguitest::ProgramProcess::Options options;
        options.output = tmp.file("drag-source.txt");
        options.emptyOutput = true;
        qvguitest::ProgramProcess source({QUORVEL_FILE_DRAG_SOURCE, file}, options);
        std::string found;
        ASSERT_TRUE(runUntil([&]() {
            wxMilliSleep(50);
            return qvtest::runProgram("xdotool",
                                      {"search", "--onlyvisible", "--name", "^Drag source$"}, "",
                                      found) == 0 &&
                   !found.empty();
        })) << source.errors();
        const std::string window = found.substr(0, found.find('\n'));
        // Where the window manager put it, once it stands still.
        std::string geometry;
        std::string last;
        ASSERT_TRUE(runUntil([&]() {
            liveFor(150);
            last = geometry;
            return qvtest::runProgram("xdotool", {"getwindowgeometry", "--shell", window}, "",
                                      geometry) == 0 &&
                   geometry == last;
        }));
        const auto value = [&geometry](const std::string& name) {
            const size_t at = geometry.find(name + "=");
            return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
        };
        const wxPoint from(value("X") + value("WIDTH") / 2, value("Y") + value("HEIGHT") / 2);
        // The canvas below the form, away from its fields.
        const std::string where = page().call("qvt_where", {".qe-canvas-host"}).utf8_string();
        std::istringstream in(where);
        int x = 0;
        int y = 0;
        char comma = 0;
        ASSERT_TRUE(in >> x >> comma >> y) << where;
        wxWindow* view = frame()->webView()->webView();
        const wxPoint to = view->GetScreenPosition() + wxPoint(x + 200, y);
        screenshotIfAsked("drop-source");

        xdotool({"mousemove", "--sync", std::to_string(from.x), std::to_string(from.y)});
        personsPause();
        xdotool({"mousedown", "1"});
        const int steps = 20;
        for (int i = 1; i <= steps; ++i) {
            liveFor(60);
            xdotool({"mousemove", std::to_string(from.x + (to.x - from.x) * i / steps),
                     std::to_string(from.y + (to.y - from.y) * i / steps)});
        }
        // Held over the canvas a moment, as a person aims, then let go.
        liveFor(400);
        xdotool({"mousemove", std::to_string(to.x + 2), std::to_string(to.y + 2)});
        liveFor(300);
        screenshotIfAsked("drop-over-the-canvas");
        xdotool({"mouseup", "1"});
        EXPECT_TRUE(runUntil([&]() { return source.errors().find('\n') != std::string::npos; }))
            << "the drag did not end";
        EXPECT_EQ("dropped\n", source.errors()) << "the drop was not taken";
        source.kill(SIGTERM);
        source.wait();
    }

    // A shown button with this label, in any window.
    static wxButton* shownButton(const wxString& label)
    {
        for (wxWindow* top : wxTopLevelWindows)
            for (wxWindow* child : top->GetChildren())
                if (auto* button = dynamic_cast<wxButton*>(child);
                    button && button->GetLabel() == label && button->IsShownOnScreen())
                    return button;
        return nullptr;
    }
};

} // namespace
