#pragma once
// The windows that tell the user how an export or a publish went: the pop-up
// export, the automated export, the hosting publish and the iFrame export
// result windows, the help window of each, and the actions behind their
// buttons (copying the code, opening the folder, opening our help pages).
//
// ResultWindows holds the logic and reaches the windows through
// IResultWindowsView, so that it runs without a display; ResultWindowsView
// is the wx view. Everything runs on the main thread, except setExporType,
// which the hosting adapter's worker may call: it only stores the kind, and
// the window that reads it is shown on the main thread afterwards.

#include <wx/string.h>

#include <atomic>

class ProjectManager;

namespace qvwindows {

// The result windows.
enum class ResultKind {
    PopUpExport,
    AutomatedExport,
    HostingPublish,
    IFrameExport,
};

// The help windows: four for the pop-up export's window (one per kind of
// export it shows), one for each other result window.
enum class HelpKind {
    ManualInPage,
    PopUpManual,
    PopUpAutomated,
    PopUpPublish,
    AutomatedExport,
    HostingPublish,
    IFrameExport,
};

// The controls whose text the actions read back from the windows.
enum class ResultField {
    HeadPublish,           // pop-up export: head code
    HtmlPublish,           // pop-up export: body code
    DirPublish,            // pop-up export: folder
    HeadEmbeddPublish,     // automated export: head code
    HtmlEmbeddPublish,     // automated export: body code
    DirAutomatedExportDir, // automated export: folder
    HtmlZentraPublish,     // hosting publish: embed code
    LinkZentraPublish,     // hosting publish: the published form's address
    HtmlIFrameExport,      // iFrame export: code
    DirIFrameExportDir,    // iFrame export: folder
};

// The heights of the pop-up window, in points, by what it shows: the folder
// step and the hosting link both, the folder step alone, the hosting link
// alone. The view keeps them in proportion.
inline constexpr int kPopUpHeightFull = 640;
inline constexpr int kPopUpHeightManual = 616;
inline constexpr int kPopUpHeightPublish = 526;

struct PopUpExportContent {
    wxString title; // the window's
    wxString headCode;
    wxString bodyCode;
    wxString bodyStep;    // what the body code is for
    wxString folder;      // the folder line's text and tool tip
    wxString description; // the three-step or the two-step text
    bool hostingLinkShown = true;
    bool folderStepShown = true; // the folder line and the third step
    int height = kPopUpHeightFull;
};

struct AutomatedExportContent {
    wxString headCode;
    wxString bodyCode;
    wxString folder;
};

struct HostingPublishContent {
    wxString embedCode;
    wxString address; // the link's title and target
};

struct IFrameExportContent {
    wxString code;
    wxString folder;
};

class ResultWindows;

class IResultWindowsView {
public:
    virtual ~IResultWindowsView() = default;

    // The controller the windows' buttons go to; null once it has gone.
    virtual void setController(ResultWindows* controller) = 0;

    // Each fills its window, replacing what it held, centres it on the main
    // window, and shows it in front as the key window.
    virtual void showPopUpExport(const PopUpExportContent& content) = 0;
    virtual void showAutomatedExport(const AutomatedExportContent& content) = 0;
    virtual void showHostingPublish(const HostingPublishContent& content) = 0;
    virtual void showIFrameExport(const IFrameExportContent& content) = 0;
    virtual void hideResult(ResultKind window) = 0;

    // Shows a help window centred on `over`, in front, as the key window.
    virtual void showHelp(HelpKind help, ResultKind over) = 0;
    virtual void hideHelp(HelpKind help) = 0;

    // The text a control shows now (a link's title for the address).
    virtual wxString fieldText(ResultField field) = 0;
    // Replaces the clipboard's contents with the text, as plain text.
    virtual void putOnClipboard(const wxString& text) = 0;
};

class ResultWindows {
public:
    // Neither is owned; the controller registers itself with the view.
    ResultWindows(ProjectManager& manager, IResultWindowsView* view);
    ~ResultWindows();
    ResultWindows(const ResultWindows&) = delete;
    ResultWindows& operator=(const ResultWindows&) = delete;

    // The view is going away: from now on nothing is shown.
    void detachView();

    // --- what the platform bridge asks for ------------------------------------

    // The kind of export of the next pop-up window; any thread.
    void setExporType(int exportType) { m_exportType = exportType; }
    int exportType() const { return m_exportType; }
    void showColorboxExportWin(const wxString& headCode, const wxString& bodyCode,
                               const wxString& folder);
    void showAutomatedExportSuccessWin(const wxString& headCode, const wxString& bodyCode,
                                       const wxString& folder);
    void showZentraPublishWin(const wxString& embedCode, const wxString& address);
    void showManualIFrameExportWin(const wxString& code, const wxString& folder);
    // A publish to the hosting service starts: the result windows an
    // earlier publish showed (and their help) go, so that none stays up
    // under the new publish as if it told of it.
    void hideTransferResults();

    // What a pop-up window of a kind of export shows.
    PopUpExportContent popUpContent(int exportType, const wxString& headCode,
                                    const wxString& bodyCode, const wxString& folder);

    // --- the windows' buttons ----------------------------------------------------

    void copyHeadToClipboard();
    void copyHtmlToClipboard();
    void copyZentraPublishEmbeddHeadCodeToClipboard();
    void copyZentraPublishEmbeddBodyCodeToClipboard();
    void copyZentraPublishSucessCodeToClipboard();
    void copyZentraPublishSucessLinkToClipboard();
    void copyIFrameHtmlToClipboard();
    // Opens the published form's address (http and https only).
    void launchZentraPublishSucessLink();
    // Open the folder a result window shows.
    void openFinder();
    void openAutomatedExportDirFinder();
    void openIFrameFinder();
    void hideZentraSuccessWindow();
    // Closing a result window some other way (its close box, Escape).
    void hideResult(ResultKind window);

    // The pop-up window's help belongs to the latest pop-up export: manual,
    // automated or hosting by its kind; another kind shows nothing.
    void showColorboxHelp();
    void hideColorboxHelp();
    void showAutomatedExportHelp();
    void hideAutomatedExportHelp();
    void showZentraHelp();
    void hideZentraHelp();
    void showManualIFrameExportHelp();
    void hideManualIframeExportHelp();
    // Closing a help window some other way (its close box, Escape).
    void hideHelp(HelpKind help);

    // The user's resource folder, and the image folder of the current theme
    // (started in the resource folder).
    void openResourcesFolder();
    void openThemeResourcesFolder();

    // Pages of our web site.
    void openHelp();
    void actionManualExportHelp();
    void actionColorboxHelp();
    void launchEmbedDomain();
    void launchAddFormToYourPage();
    void launchZentraDashBoard();

    // The address of one of our pages: the site's address and the path.
    static wxString siteAddress(const char* path);

private:
    void copyField(ResultField field);
    void openFolderOf(ResultField field);
    void showHelpOver(HelpKind help, ResultKind over);
    void openPage(const char* path);
    wxString text(int code);

    ProjectManager& m_manager;
    IResultWindowsView* m_view;
    std::atomic<int> m_exportType{0};
    // The kind of export the pop-up window was last shown for.
    int m_popUpShownFor = 0;
};

} // namespace qvwindows
