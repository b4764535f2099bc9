#pragma once
// Driving the form settings window of the running application as a person
// would, through the display's pointer and keyboard (xdotool): its toolbar's
// items, its controls by name, typing into fields. For tests on a display of
// their own, where no other window lies over the one clicked.

#include "GuiTestSupport.h"
#include "SettingsWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dataview.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace appguitest {

class SettingsWindowDriver {
public:
    explicit SettingsWindowDriver(std::function<qvsettings::SettingsWindow*()> window)
        : m_window(std::move(window))
    {
    }

    static void xdotool(const std::initializer_list<std::string>& args)
    {
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", args, "", out));
    }

    // Keys go to the window under the pointer: there is no window manager.
    static void key(wxWindow* window, const std::string& name)
    {
        window->Raise();
        qvguitest::settle();
        const wxRect rect = window->GetScreenRect();
        xdotool({"mousemove", "--sync", std::to_string(rect.x + 8), std::to_string(rect.y + 8),
                 "key", name});
    }

    static void keys(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            xdotool({"key", name});
        qvguitest::settle();
    }

    // Clicks the middle of a control.
    static void click(wxWindow* control)
    {
        qvguitest::settle();
        ASSERT_TRUE(qvguitest::waitUntilOnScreen(control));
        const wxRect rect = control->GetScreenRect();
        ASSERT_TRUE(
            qvguitest::pointAndClick(control, {rect.x + rect.width / 2, rect.y + rect.height / 2}));
        qvguitest::settle();
    }

    // A person reads what they typed before reaching for the button: a
    // second, in which the window's own timers (the values taken a moment
    // after an edit, a read, a hold) run first, as they do under a person's
    // hand. Typing and clicking faster than those timers tries a way no
    // person takes, and can hide what a person meets.
    static void readWhatWasTyped()
    {
        wxStopWatch watch;
        qvguitest::runUntil([&]() { return watch.Time() >= 1000; });
    }

    // Clicks into the field until it has the keyboard: a click the field did
    // not take (on a loaded machine the window may still be laying out the
    // panel) is made again, as a person does.
    static void clickInto(wxWindow* field)
    {
        ASSERT_NE(nullptr, field);
        for (int tries = 0; tries < 3 && !field->HasFocus(); ++tries) {
            click(field);
            wxStopWatch watch;
            while (!field->HasFocus() && watch.Time() < 5000)
                qvguitest::runUntil([]() { return true; }), wxMilliSleep(20);
        }
        ASSERT_TRUE(field->HasFocus());
    }

    // Clicks into the field, empties it and types the text.
    static void typeInto(wxTextCtrl* field, const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(clickInto(field));
        keys({"ctrl+a", "BackSpace"});
        xdotool({"type", "--delay", "30", text});
        ASSERT_TRUE(qvguitest::runUntil([&]() {
            return field->GetValue() == wxString::FromUTF8(text);
        })) << field->GetValue().utf8_string();
    }

    // The middle of a cell of a table (the mailing lists'), on the screen,
    // once the toolkit has laid the row out: until then it names an empty
    // cell, and the middle of that was the table's corner, where a click
    // only gave the table the keyboard.
    static wxPoint cellMiddle(wxDataViewListCtrl* table, int row, unsigned column)
    {
        wxRect cell;
        EXPECT_TRUE(qvguitest::runUntil([&]() {
            cell = table->GetItemRect(table->RowToItem(row), table->GetColumn(column));
            return !cell.IsEmpty();
        })) << "row "
            << row << " was never laid out";
        const wxPoint origin = table->GetScreenPosition();
        return wxPoint(origin.x + cell.x + cell.width / 2, origin.y + cell.y + cell.height / 2);
    }

    // A control of the settings window by its name.
    template <typename T>
    T* named(const wxString& name) const
    {
        auto* control = dynamic_cast<T*>(wxWindow::FindWindowByName(name, m_window()));
        EXPECT_NE(nullptr, control) << name.utf8_string();
        return control;
    }

    // Clicks the toolbar item, where the toolkit laid it out (the toolbar's
    // own hit test is not there on this toolkit).
    void clickTool(qvsettings::PanelId item) const
    {
        const std::map<int, wxPoint> middles = toolMiddles();
        const auto it = middles.find(m_window()->toolId(item));
        ASSERT_NE(middles.end(), it) << "no tool on screen for the item";
        m_window()->Raise();
        qvguitest::settle();
        xdotool({"mousemove", "--sync", std::to_string(it->second.x), std::to_string(it->second.y),
                 "click", "1"});
    }

private:
    std::map<int, wxPoint> toolMiddles() const
    {
        wxToolBar* toolbar = m_window()->toolbar();
        GtkWidget* widget = toolbar->GetHandle();
        if (!GTK_IS_TOOLBAR(widget) && GTK_IS_BIN(widget))
            widget = gtk_bin_get_child(GTK_BIN(widget));
        std::map<int, wxPoint> middles;
        if (!GTK_IS_TOOLBAR(widget))
            return middles;
        GtkToolbar* bar = GTK_TOOLBAR(widget);
        const int count = gtk_toolbar_get_n_items(bar);
        for (int i = 0; i < count && i < static_cast<int>(toolbar->GetToolsCount()); ++i) {
            GtkWidget* item = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, i));
            GtkAllocation area;
            gtk_widget_get_allocation(item, &area);
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gtk_widget_get_window(item), &x, &y);
            middles[toolbar->GetToolByPos(static_cast<size_t>(i))->GetId()] =
                wxPoint(x + area.x + area.width / 2, y + area.y + area.height / 2);
        }
        return middles;
    }

    std::function<qvsettings::SettingsWindow*()> m_window;
};

} // namespace appguitest
