#pragma once
// How the project core asks the settings window to show the form settings
// again after it replaced them (a new or an opened project).

class ISettingsUI {
public:
    // Every panel re-reads its settings group; the shown panel stays selected.
    virtual void refresh() = 0;
    virtual ~ISettingsUI() = default;
};
