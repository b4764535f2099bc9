#pragma once
// The project controller: one instance lives for the whole run. It creates,
// opens, saves and reverts projects (".qv" zip archives), keeps the undo
// history, applies themes and email templates, serves the lists the windows
// offer and the small services the editor page asks for, and drives the
// exports and publishing.
//
// User actions follow a request and confirm pattern: a request checks the
// state and, where the user must choose, asks IGui for a panel or sheet; the
// answer comes back as the operation of the same name with the suffix "OK"
// (saveProject and saveProjectOK).
//
// The interfaces are held, not owned. Everything runs on the main thread;
// the archive tools run as child processes the main thread waits for. No
// exception leaves an operation.
//
// Sources: ProjectManager.cpp (construction and project lifecycle),
// ProjectManagerSave.cpp (the save road), ProjectManagerUndo.cpp,
// ProjectManagerThemes.cpp (themes, templates, option lists),
// ProjectManagerForwarding.cpp (name filters and small services),
// ProjectManagerExports.cpp (preview, exports, publishing),
// ProjectManagerMailchimp.cpp (mailing-list field matching).

#include "FormSettingsAdapter.h"
#include "IFileSystem.h"
#include "IGui.h"
#include "IMailingListReader.h"
#include "ISettingsUI.h"
#include "LocalizationManager.h"
#include "MailchimpAdapter.h"
#include "ProjectTypes.h"
#include "QVUtils.h"
#include "QVZentraAdapter.h"
#include "SettingsAdapter.h"
#include "TLVTemplatesAdapter.h"
#include "ThemeSettingsAdapter.h"
#include "UndoRedo.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <vector>

class ProjectManager {
public:
    // Builds every component and initialises them in order: the application
    // settings (shared settings store), the hosting adapter (base library
    // and trace log), the texts, the payment data, the themes' language and
    // the email templates. The application controller then calls
    // setSettingsUI, initOptionsListMap, initTimeZonesMap, initColoboxThemes,
    // loadTemplates, newProject and, once the editor page shows,
    // prepareThemes.
    ProjectManager(IFileSystem* fileSystem, IGui* gui, const wxString& language);
    virtual ~ProjectManager();
    ProjectManager(const ProjectManager&) = delete;
    ProjectManager& operator=(const ProjectManager&) = delete;

    // --- project state and lifecycle (ProjectManager.cpp) -----------------

    void setSettingsUI(ISettingsUI* settingsUI);
    // Whether the project has a file (it was saved or opened from one).
    bool isSaved() const;
    // The project file's path; empty while the project has never been saved.
    const wxString& projectPath() const { return m_projectPath; }
    // Unsaved changes: undo steps, settings that differ from the saved ones,
    // or a saved project undone past its save point.
    bool isThereChanges() const;
    // True while a project is being made, opened or reverted: the settings
    // being loaded are not the ones the settings panels show, so the panels
    // hand nothing back until the load has refreshed them.
    bool isLoadingProject() const { return m_loadingDepth > 0; }
    // The project file's name without its ".qv"; percent-encoded byte for
    // byte when `encoded`, as the files an export names after it are named.
    // (A published form's folder on the hosting service is named by the
    // composed form of this name: ZentraFormFolder.h.) Empty while the
    // project has never been saved.
    wxString projectName(const bool& encoded) const;
    wxString applicationName() const;

    // A fresh, never-saved project with default settings.
    void newProject();
    // Asks for a project file to open.
    void openProject();
    // Opens the recent project with this id, or tells the user it is gone.
    void openProject(int id);
    // Opens a project file, or a template (a new, never-saved project made
    // from it). A file that is not a project is reported; the project that
    // was open before is then opened again, or a new one started. A project
    // this computer could not unpack or copy into the working folder leaves
    // the open one, page, settings and undo history, as it was; the user is
    // told why.
    void openProjectOK(const wxString& path, const wxString& fileName, bool isTemplate);
    void openTemplateProject();
    // A file handed over by the desktop before the editor page was ready.
    void fileFromFileManager(const wxString& path, const wxString& fileName);
    // Opens that file once the page has loaded.
    void processFileFromFileManager();
    // Opens the project's file again, dropping every unsaved change.
    void revertToSave();
    // Saves to the project's file, or asks for one first; `afterSave` runs
    // after a successful save.
    void saveProject(AfterSave afterSave);
    // The save panel, and `afterSave` after the save it leads to.
    void saveProjectAs(AfterSave afterSave = AfterSaveNothing);
    // Writes the project to `path`. A failed save leaves the file, the
    // edited mark and the recent projects as they were, and `afterSave` does
    // not run. A file (or folder) the user cannot write is not replaced: the
    // user is told it is read-only and gets the save panel, `afterSave` with
    // it. A path that is a symbolic link saves to the file it names.
    //
    // The project's own file is never written over once it holds another
    // version than the one this window read or wrote last (another program
    // or person saved it, moved it away or deleted it): nothing is written,
    // and IGui::displayProjectChanged asks the person, `afterSave` waiting
    // for the answer. The file is looked at before anything is written and
    // once more right before the new archive takes its place.
    void saveProjectOK(const wxString& path, const wxString& fileName, AfterSave afterSave);
    // The answer "Save Over It" to displayProjectChanged: writes while the
    // file still holds the version the person was told of, then runs
    // `afterSave`; a file that changed once more is asked about again.
    void saveProjectOverOK(const wxString& path, const wxString& fileName, AfterSave afterSave);
    void loadRecentProjects();
    // Loads a settings document into the form settings. False, with the
    // settings as they were, for a document that cannot be read.
    bool setSettings(const wxString& json);
    // Makes the opened project's own email bodies installed templates.
    void loadEmailTemplateFromProject();

    // --- what the person is told of the settings (ProjectManagerNotices.cpp)

    // What the person must know of a project just opened as `fileName`:
    // the values to enter again on this installation and why, a MailChimp
    // key an older version's file lost, a file of a newer build. Empty when
    // there is nothing to tell.
    wxString openNotice(const SettingsReadNotes& notes, const wxString& fileName);
    // Whether the settings store is open; when it is not, what that means
    // and what to do (`locked` tells whether trying again may help).
    bool settingsStoreOpen() const;
    wxString settingsStoreNotice(bool& locked) const;
    // Opens the settings store again (after another program let go of it);
    // true when it is open now, the recent projects then listed again.
    bool retrySettingsStore();

    // --- preview, exports and publishing (ProjectManagerExports.cpp) -------
    //
    // A request (manualExport, manualIFrameExport, automatedExport,
    // zentrapublish) first makes sure the project is saved and unchanged:
    // a never-saved project gets the save question, a changed one is saved
    // at once when the user switched the notice off (the save runs the
    // request again), else gets the notice. Then the form settings are
    // checked for the action; problems go to the errors-and-warnings sheet,
    // whose continue action calls exportChooseDir or zentrapublishOK.
    // Without problems the folder panel is asked for (publish: no folder).
    //
    // A confirmation writes the server copy of the settings to the working
    // folder and has IFileSystem::doPublish write the export. When that
    // fails the user gets an alert and no result window, and no transfer
    // starts. A result window names the export folder the platform wrote:
    // it is handed the chosen folder and the project file name (joined, or
    // apart for the iFrame window) and shows them without the extension and
    // with "_exported" appended.

    // Opens the preview in `browser` (the default browser when empty), after
    // the preview hint when the user has not switched it off.
    void preview(const wxString& browser);
    void previewOK(const wxString& browser);
    void manualExport();
    void manualIFrameExport();
    void automatedExport();
    void zentrapublish();
    void exportChooseDir(AfterSave afterSave);
    void manualExportOK(const wxString& folder);
    void manualIFrameExportOK(const wxString& folder);
    void automatedExportOK(const wxString& folder);
    void zentrapublishOK();
    // The snippet that shows the hosted confirmation page of the form at
    // `base` (the address ends with "/"); the address is escaped for the
    // HTML attributes it goes into.
    wxString getConfirmHtml(const wxString& base);

    // What a hosting transfer is started with.
    struct HostingTransfer {
        wxString user;     // of the stored hosting account named by the form
        wxString password; // of that account; never logged
        long accountId = 0;
        wxString formsAddress; // the form's urlSlug
        wxString uploadFolder; // the working folder's upload set
        bool automated = false;
        int resourcesVersion = 0;
        wxString localFolder; // the chosen folder and the project name
        ExportType type = ExportPublish;
    };
    // The arguments for the hosting adapter, from the form's hosting
    // settings and the stored account. An account that is not stored gives
    // empty credentials: the adapter's sign-in then fails and says so.
    HostingTransfer hostingTransfer(const bool& automated, const wxString& folder, ExportType type);
    // Hands hostingTransfer's arguments to the hosting adapter, which shows
    // the publish window and runs the upload.
    void ZentraStartTransfer(const bool& automated, const wxString& folder, ExportType type);
    void ZentraStartGetAccountInfo(const wxString& user, const wxString& password);
    int CancelZentraTransfer(bool flag);
    // Whether files of the running (or just cancelled) publish are already
    // on the hosting service.
    bool ZentraFilesUploaded() const;
    void RetryZentraTransfer();
    int ReplaceZentraForm();
    // The publish window went: its transfer is over for good (done,
    // cancelled, or failed and not retried). Deletes the upload set's
    // configuration file, the one file there with secrets in clear.
    void hostingTransferEnded();
    wxString GetZentraUrl(const wxString& name);

    // --- undo and redo (ProjectManagerUndo.cpp) ---------------------------

    // Records a snapshot of the form's HTML after an editing step.
    void pushUndo(const wxString& html);
    // The HTML to restore, or the empty text when the page has nothing to
    // apply (a theme step was undone, or the history is empty: the user is
    // then asked whether to undo past the last save).
    wxString undo();
    wxString redo();
    bool isThereUndo() const;
    bool isThereRedo() const;
    void cleanUndo();
    // The user confirmed undoing past the last save.
    void revertBeforeSave();

    // The page renamed (or, with an empty new token, removed) a field: the
    // settings follow it, as part of the step the page records next.
    void updateNameInSettings(const wxString& oldToken, const wxString& newToken);
    // A pasted field took back the name of a field a cut removed: what that
    // removal took out of the settings comes back, as part of the paste's
    // step. Nothing happens for a name no removal took out.
    void restoreNameInSettings(const wxString& token);
    // The page renamed (or, with an empty new text, removed) an option of
    // the element `element`: the mailing-list rules that test it follow, as
    // part of the step the page records next.
    void updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                const wxString& newOption);
    // The page is done applying an undo or redo. The names it told while
    // doing so (a field that left or came back with the form) made the
    // settings follow it: what they changed becomes part of the entry just
    // undone or redone, so that taking the entry the other way brings it
    // back.
    void endHistoryStep();

    // --- themes, templates and option lists (ProjectManagerThemes.cpp) -----

    // Registers every installed theme and makes its thumbnail; again on each
    // call.
    void initThemes();
    // initThemes, unless it has run already. The themes are prepared once
    // the editor page shows; whatever needs the whole list before then has
    // it made on the spot (every list reader below calls this), and a
    // question about one theme registers that theme alone, so no reader
    // ever sees a list half made.
    void prepareThemes();
    bool themesPrepared() const { return m_themesPrepared; }
    void populateThumbsThemesImages();
    // Installs and registers a theme file the user chose. An installed
    // theme is never replaced: projects know their theme by its file name,
    // and would open in another theme's looks. A theme whose display name
    // another one shows is given a name of its own ("Seaside (2)"), kept
    // from run to run.
    ThemeImport importTheme(const wxString& file);
    // What the user is told of an import that installed a theme or found it
    // installed already, naming it as the themes browser does; empty for a
    // refused one.
    wxString themeImportNotice(const ThemeImport& import);
    void openTheme();
    // Applies a theme to the form; with `recordUndo` the change can be
    // undone. Applying the theme in use does nothing. False when the theme
    // is not the one on the screen afterwards (missing or damaged).
    bool openThemeOK(const wxString& themePath, bool recordUndo);
    // Empty for a theme name that is not registered.
    wxString getThemeDisplayName(const wxString& name);
    wxString getThemeType(const wxString& name);
    bool themesFoundForType(const wxString& type);
    // The file name of the theme in use.
    wxString GetThemeName();
    wxString getOpenThemePath(const wxString& name);
    wxString getThumbThemesPath();
    wxString getLocalThemesPath();
    wxString getImagesForThemeFolder();
    void setDefaultTheme(const wxString& themePath);
    void addThemeSetting(const wxString& descriptorPath, const wxString& name);

    void loadTemplates();
    void initOptionsListMap();
    wxString getOptionListsTitles() const;
    // An unknown title is added with no values.
    wxString getValuesForListName(const wxString& title);
    void initTimeZonesMap();
    wxString getTimezonesTitles() const;
    wxString getValuesForTimezoneRegion(const wxString& region);
    void initColoboxThemes();
    wxString getColorBoxThemes() const;
    bool useColorbox() const;
    int getColorboxAutotime() const;

    // --- mailing-list field matching (ProjectManagerMailchimp.cpp) --------

    // The reader of mailing-list accounts; null (the default) is the
    // application's MailchimpAdapter. Not owned: it must outlive its use.
    void setMailingListReader(IMailingListReader* reader);
    bool MailChimpGetInfo(const wxString& apiKey, MailChimpSettings& out);
    bool MailChimpMatchFields(const wxString& listId, MailChimpList& out);
    bool MailChimpCheckMatchFields(const wxString& listId, const std::vector<wxString>& matches);
    std::vector<wxString> MailChimpGenerateFormFields(const wxString& listId,
                                                      const std::vector<wxString>& tags);
    // How a list's rule reads in the windows: "Always", "Never", "any
    // answer of <element>" for an element alone, "<element>=<option>", and
    // a rule whose element was removed as such.
    wxString listRuleLabel(const wxString& rule);
    // The ticked lists' rules that could not hold for the form as the last
    // export or publish request found it, for its notice to name.
    const std::vector<ListRuleNotHolding>& listRulesNotHolding() const
    {
        return m_listRulesNotHolding;
    }

    // --- name filters and small services (ProjectManagerForwarding.cpp) ----

    // Letters, digits, "-" and "." stay, blanks become "-", the rest goes.
    static wxString parseFilename(const wxString& text);
    // Whether the text holds one of  " & * / : < > ? \ |
    static bool hasNoValidChars(const wxString& text);
    // In place: letters, digits, "-", ".", ":" and "_" stay, "," becomes a
    // blank, the rest goes.
    static void stringByBrackes(wxString& text);

    SettingsAdapter* settingsAdapter();
    FormSettingsAdapter* formSettingsAdapter();
    ThemeSettingsAdapter* themeSettingsAdepter();
    TLVTemplatesAdapter* tlvTemplatesAdapter();
    const PaymentGeneralData& getPaymentGeneralData() const;
    // Gateway 1 (Authorize.Net) or 2 (2Checkout); 0 (PayPal) for any other.
    const PaymentGatewayData& getPaymentGatewayData(int index) const;
    wxString getLocalizedString(const LocalizationStringsCodes& code);
    wxString getApplicationLanguage() const;
    // The rule's tree, or the parser's error, as one line of JSON.
    wxString validateConditionalRule(const wxString& rule) const;
    wxString obfuscateString(const wxString& text) const;
    void disabledDatabase();
    void disabledMailNotif();
    void refreshEditor();
    // The name the picture got in the working images folder.
    wxString copyImageToTempDir(const wxString& path);
    void copyFolderNewItems(const wxString& destination, const wxString& source);
    wxString getLogDir();
    wxString getResourceFolder();
    wxString getImagesResourceFolder();

private:
    // Registers one installed theme by its file name while the list is not
    // made yet (see prepareThemes).
    void registerThemeOnDemand(const wxString& name);
    // Registers an installed theme from its descriptor, under the display
    // name it was given at its import, if any.
    void registerTheme(const wxString& descriptor, const wxString& themeName);
    // The display name, or the first of "name (2)", "name (3)", ... that no
    // other theme than `themeName` shows (letter case aside).
    wxString distinctThemeName(const wxString& name, const wxString& themeName) const;

    // One attempt at opening. Damaged leaves the alert to the caller, with
    // `refusal` saying which part could not be read ("" for a file that is
    // no project archive at all); NotWritten means the user has been told
    // why. Either way the open project, its page, working folder, settings
    // and undo, is as it was: every part is read and checked, and reaches
    // the working folder all at once, before anything else changes.
    // `changed` comes back true once the working folder holds the file's
    // parts: a Damaged after that has changed the open project.
    UnpackResult loadProject(const wxString& path, const wxString& fileName, bool isTemplate,
                             wxString& refusal, bool& changed);
    // Whether a settings document would load, without loading it.
    bool settingsReadable(const wxString& json);
    // A save to `path` that writes only over the version `toldOf` (the one
    // the person chose to write over), else over the one this window read
    // or wrote there.
    void saveChecked(const wxString& path, const wxString& fileName, AfterSave afterSave,
                     const FileVersion* toldOf);
    // Whether `path` names the project's own file.
    bool isOwnFile(const wxString& path) const;
    // Asks the person about writing over `now`, a version of the file this
    // window did not read or write.
    void askOverChanged(const wxString& path, const wxString& fileName, AfterSave afterSave,
                        const FileVersion& now);
    // Writes the archive, over `expected` only when that is set. Failed when
    // the save did not happen, with the user told once; Changed, with
    // nothing told, when the file no longer held `expected`. Either way the
    // file, the edited mark, the recent projects, the undo save point and
    // the settings baseline are as they were.
    ArchiveWrite writeProject(const wxString& path, const wxString& fileName,
                              const FileVersion* expected);
    void runAfterSave(AfterSave afterSave);
    void applyUndoEntry(const TUndo& entry, bool forward);
    // The settings of an entry, before (`forward` false) or after it, brought
    // back in every text the step changed and nobody changed since.
    void applyUndoSettings(const TUndo& entry, bool forward);
    // One notice naming the texts a step could not give their names back,
    // told once the step's follows have all run: what they named since is
    // no longer missing.
    void tellNamesNotBack();
    // Forgets a step of the page under way: the coming step begins afresh.
    void resetSteps();
    // Opens the settings part of the page's coming step, when not open yet.
    void beginSettingsStep();
    // New and opened projects start with no settings step and no removal.
    void forgetSettingsSteps();
    static bool isPaymentTemplate(const wxString& fileName);
    // An opened project's theme that was not applied stays the theme it
    // names.
    void keepThemeNotApplied(const wxString& themePath);
    // The steps of an export or publish request before its confirmation.
    void exportRequest(AfterSave action);
    // The form's elements as the editor page tells them, with their types
    // and options; empty when the page's answer cannot be read.
    FormElementsFacts formElementsFacts();
    // Writes the server copy of the settings and has the platform write the
    // export; false, with the alert shown, when the export is not complete.
    // `leftOver` is set when the export was written but something of the
    // earlier one could not be deleted: the person has been told where.
    bool writeExport(const wxString& folder, const wxString& base, const wxString& mode,
                     bool forHosting, const wxString& confirmHtml,
                     const wxString& lightboxThemeName, bool* leftOver = nullptr);
    IMailingListReader& mailingListReader();

    IFileSystem* m_fileSystem;
    IGui* m_gui;
    ISettingsUI* m_settingsUI = nullptr;
    StackUndoRedo m_undo;
    // The settings before the page's coming step began to change them; null
    // while it has changed none.
    std::shared_ptr<const FormSettingsGroups> m_stepSettingsBefore;
    // What a removal took out, by the removed field's token: the settings
    // just before and just after it. Kept until a new or opened project, so
    // that a cut field pasted back later still finds its own.
    struct Removal {
        std::shared_ptr<const FormSettingsGroups> before;
        std::shared_ptr<const FormSettingsGroups> after;
    };
    std::map<wxString, Removal> m_removals;
    std::vector<ListRuleNotHolding> m_listRulesNotHolding;
    // Between an undo or redo of a page entry and the page's end of applying
    // it: which way it went and the settings before it.
    enum class HistoryStep { None, Undone, Redone };
    HistoryStep m_historyStep = HistoryStep::None;
    std::shared_ptr<const FormSettingsGroups> m_historyFrom;
    // The texts the step under way could not give their names back.
    std::vector<NamesNotBack> m_namesNotBack;
    SettingsAdapter m_settings;
    FormSettingsAdapter m_formSettings;
    ThemeSettingsAdapter m_themeSettings;
    bool m_themesPrepared = false;
    QVZentraAdapter m_zentra;
    // What the last automated export kept of an earlier export in its
    // folder (the storage, the person's files), relative to that folder.
    std::vector<wxString> m_automatedExportKept;
    MailchimpAdapter m_mailchimp;
    LocalizationManager m_localization;
    TLVTemplatesAdapter m_tlvTemplates;
    wxString m_projectPath;
    wxString m_projectFileName;
    // What the project's file held when this window last read or wrote it.
    FileVersion m_fileVersion;
    // The file a question about writing over it was asked for, and the
    // version it held then: the one "Save Over It" may replace.
    wxString m_toldPath;
    FileVersion m_toldVersion;
    wxString m_themePath;
    // False while the theme path names a theme an opened project asked for
    // that could not be applied: the form keeps the looks it had, and is
    // saved naming its own theme.
    bool m_themeOnScreen = true;
    wxString m_language;
    PaymentGeneralData m_paymentData;
    PaymentGatewayData m_gateways[3];
    wxString m_pendingFilePath;
    // Nested loads (an open that falls back to a new project) count.
    int m_loadingDepth = 0;
    wxString m_pendingFileName;
    std::map<wxString, wxString> m_optionLists;
    std::map<wxString, wxString> m_timeZones;
    std::vector<wxString> m_colorBoxThemes;
    IMailingListReader* m_mailingListReader = nullptr;
};
