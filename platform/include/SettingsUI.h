#pragma once
// The desktop ISettingsUI: the project core's way to have the settings window
// show the form settings again after it replaced them (a new or an opened
// project). Main thread only.

#include "AppShell.h"
#include "ISettingsUI.h"

namespace qvdesktop {

class SettingsUI : public ISettingsUI {
public:
    // The settings window is not owned and must outlive this object.
    explicit SettingsUI(ISettingsController& controller) : m_controller(controller) {}
    SettingsUI(const SettingsUI&) = delete;
    SettingsUI& operator=(const SettingsUI&) = delete;

    // Every panel re-reads its settings group; the shown panel stays
    // selected. Called off the main thread it is logged and ignored.
    void refresh() override;

private:
    ISettingsController& m_controller;
};

} // namespace qvdesktop
