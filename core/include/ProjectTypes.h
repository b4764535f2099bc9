#pragma once
// Small value types that travel between the project core and the desktop
// implementations of its interfaces. Their numbers cross those interfaces
// unchanged (the windows hand an AfterSave value back as they got it), so a
// value never changes meaning.

#include <wx/string.h>

#include <string>

// What runs after a successful save.
enum AfterSave {
    AfterSaveNothing = 0,
    AfterSaveNewProject = 1,
    AfterSaveOpenProject = 2,
    AfterSaveOpenRecent = 3,
    AfterSaveOpenDragged = 4,
    AfterSaveExit = 5,
    AfterSaveCloseWindow = 6,
    AfterSaveManualExport = 7,
    AfterSavePublish = 8,
    AfterSaveAutomatedExport = 9,
    AfterSaveManualIFrameExport = 10,
    AfterSaveOpenTemplate = 11,
};

// The first part of a project that cannot be read: None when every part
// reads. The editor page judges the form and the field counters, the
// project core the settings.
enum class UnreadablePart {
    None,
    Form,
    Settings,
    Counters,
};

// The kind of a finished export or publish.
enum ExportType {
    ExportManual = 1, // also the manual iFrame export in its lightbox form
    ExportAutomated = 2,
    ExportAutomatedLightbox = 3,
    ExportPublish = 4,
    ExportPublishLightbox = 5,
    // The manual export (Manual Server Setup): the form itself goes into
    // the page, without a lightbox.
    ExportManualInPage = 6,
};

// What became of a theme file the user imported.
struct ThemeImport {
    enum Outcome {
        Refused,          // damaged, or no usable theme: nothing installed
        Installed,        // installed under its own file name
        InstalledBeside,  // a different theme had its file name: installed under a free one
        AlreadyInstalled, // the very same theme was installed: nothing changed
    };
    Outcome outcome = Refused;
    wxString themeName;   // the installed theme's file name
    wxString displayName; // its name as the themes browser shows it
    // InstalledBeside: the theme whose file name the imported one had, and
    // how it is shown.
    wxString takenName;
    wxString takenDisplayName;

    bool installed() const { return outcome != Refused; }
};

// What a project file holds, as far as telling two versions of it apart
// goes: whether a file is there, and a checksum of its bytes. Versions are
// compared by content, so a file touched, or copied back as it was, is the
// same version, while one written in place, replaced through a rename or
// given back its old times is another.
struct FileVersion {
    enum class State {
        Missing, // no file at the path (moved away, renamed or deleted)
        Present, // a file whose bytes were read
        // Not known: the file could not be read, or it changed while it
        // was being read. Never the same as any version.
        Unknown,
    };
    State state = State::Missing;
    std::string digest; // of the bytes, while Present; opaque

    // Whether two looks at a file found the same version.
    bool sameAs(const FileVersion& other) const
    {
        return state == other.state && state != State::Unknown && digest == other.digest;
    }
};

// How a save over a project file ended.
enum class ArchiveWrite {
    Written,
    // The file was not replaced; the user has been told why.
    Failed,
    // The file was not replaced: it no longer held the version it had to
    // hold. Nothing has been told.
    Changed,
};
