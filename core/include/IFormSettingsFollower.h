#pragma once
// Who shows the form's stored settings and must follow the changes made to
// them elsewhere: a field renamed or removed on the form, or the settings
// given back whole (an undo). The form settings adapter tells it before and
// after each such change; the changes the follower makes itself are not
// told. Main thread only.

#include <wx/string.h>

// What changed outside the follower.
struct FormSettingsChange {
    // A field renamed, or removed (an empty new token): its token before and
    // after. Both empty when the settings were replaced whole.
    wxString oldToken;
    wxString newToken;

    bool isRename() const { return !oldToken.empty(); }
};

class IFormSettingsFollower {
public:
    virtual ~IFormSettingsFollower() = default;
    // The stored settings are about to change: what is shown and not yet
    // handed back goes in first, so that the change reaches it too.
    virtual void formSettingsWillChange() = 0;
    // They changed: what is shown follows them.
    virtual void formSettingsChanged(const FormSettingsChange& change) = 0;
};
