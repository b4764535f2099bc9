#pragma once
// Small value types that travel between the project core and the desktop
// implementations of its interfaces. Their numbers cross those interfaces
// unchanged (the windows hand an AfterSave value back as they got it), so a
// value never changes meaning.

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
