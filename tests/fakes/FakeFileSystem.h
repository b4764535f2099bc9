#pragma once
// An IFileSystem that touches no disk: it records every call (operation name
// and arguments, in order), keeps text files in memory and answers with
// configured values. Operations with an effect on disk beyond writing a text
// file do nothing but record; a test that needs their effect sets a hook.
//
// Defaults:
//   pathTo          a fixed layout under the root given to the constructor
//                   (R = root/R, W = root/W, P = root/W/compres, U = root/U),
//                   following the comments of TypePath; setPath overrides.
//   existsFile      true for a stored file, or a folder holding one, or a
//                   path made to exist with setExists; newTempDir makes the
//                   parts of a fresh working folder exist.
//   GetFileContents the stored file's text; false when none is stored.
//   saveFile        stores the text at pathTo(location); answers true.
//   loadThemeDescriptor  the stored file's text, or "".
//   lastComponentOfPath  the text after the last "/" (a trailing "/" ignored).
//   fileVersion     the version a save through compresSaveDataOver left at
//                   the path, or one set with setFileVersion; Missing for
//                   any other path. A query of the fake's own state: not
//                   recorded.
//   compresSaveDataOver  recorded as compresSaveData (the archive written
//                   to the destination), answers its setResult; with an
//                   expected version the path does not hold (a hook of
//                   compresSaveData may change it) it answers Changed;
//                   written, the path holds a version of its own.
//   anything else   "", false, empty lists, unless configured.
// Safe to call from several threads; hooks run outside the fake's lock, so
// they may call the fake.

#include "IFileSystem.h"

#include <wx/string.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeFileSystem : public IFileSystem {
public:
    struct Call {
        std::string name;
        // Texts as given; flags as "true"/"false"; TypePath values as
        // decimal text.
        std::vector<wxString> args;
    };
    using Hook = std::function<void(const Call&)>;

    // What loadData hands back: the texts that are set replace the caller's;
    // the others stay as the caller gave them.
    struct ProjectData {
        std::optional<wxString> container, counters, settings, validation, payments;
        wxString themePath; // the result
    };

    explicit FakeFileSystem(const wxString& root = "/fake");

    // ---- what happened
    std::vector<Call> calls() const;
    std::vector<std::string> callNames() const;
    size_t count(const std::string& operation) const;
    // The last call of the operation; an empty record when there was none.
    Call lastCall(const std::string& operation) const;
    void clearCalls();

    // ---- files kept in memory
    void setFile(const wxString& path, const wxString& text);
    void removeFile(const wxString& path);
    bool hasFile(const wxString& path) const;
    // The stored text; "" when none.
    wxString file(const wxString& path) const;
    std::map<wxString, wxString> files() const;
    // Makes existsFile true (or false again) for a path that holds no text.
    void setExists(const wxString& path, bool exists = true);
    // Another program or person wrote the project file at `path`
    // (fileVersion then answers a version of that name), or, with an empty
    // name, removed it.
    void setFileVersion(const wxString& path, const std::string& name);

    // ---- answers
    void setPath(TypePath location, const wxString& path);
    // The text result of an operation: importEmail, newEmailTemplate,
    // importTheme, copyFileToImagesInTempDir, getLanguagesCatalogPath,
    // publishNotice, publishKept (its items one a line).
    void setAnswer(const std::string& operation, const wxString& answer);
    // Results used one per call, before the setAnswer value.
    void queueAnswers(const std::string& operation, const std::vector<wxString>& answers);
    // The result of saveFile, compresSaveData, copyResources (every overload),
    // decompresDataFile, decompresTheme, doPublish or one of the copy steps
    // of an export (true until set). For decompresDataFile false is
    // UnpackResult::Damaged; setUnpackResult gives the other failure.
    void setResult(const std::string& operation, bool result);
    void setUnpackResult(UnpackResult result);
    // A set container is also stored as the text of the unpacked form file
    // (P/container.data), which opening reads on its own.
    void setProjectData(const ProjectData& data);
    void setTLVTemplates(bool isNotification, const std::map<wxString, TLVTemplate>& templates);
    void setThemeDescriptors(const std::vector<std::pair<wxString, wxString>>& descriptors);
    void setThemeDescriptor(const wxString& themeFile, const std::pair<wxString, wxString>& answer);
    void setOptionsListValues(const std::map<wxString, wxString>& values);
    void setTimeZonesValues(const std::map<wxString, wxString>& values);
    void setColorBoxThemes(const std::vector<wxString>& themes);
    void setTemplatesInfo(const std::vector<std::pair<wxString, wxString>>& templates);
    // Runs after every recorded call of the operation, before it answers.
    void setHook(const std::string& operation, Hook hook);

    // ---- IFileSystem
    void newTempDir() override;
    bool copyResources(TypePath from, const wxString& destination) override;
    bool copyResources(TypePath from, TypePath to) override;
    // Recorded as one call whose arguments are the pairs in order.
    bool copyResources(const std::vector<std::pair<TypePath, TypePath>>& parts) override;
    void copyDirResources(const wxString& source, const wxString& destination) override;
    wxString loadData(TypePath folder, wxString& counters, wxString& settings, wxString& validation,
                      wxString& payments) override;
    wxString loadThemeDescriptor(const wxString& path) override;
    bool saveFile(const wxString& text, TypePath location) override;
    void doPreview(const wxString& html, const wxString& validation,
                   const wxString& browser) override;
    bool doPublish(const wxString& folder, const wxString& example, const wxString& projectFileName,
                   const wxString& validationForClient, const wxString& validationForServer,
                   const wxString& paymentsRulesForServer,
                   const wxString& conditionalRulesForServer, bool canEnablePayments,
                   const wxString& imagesApplied, bool forHosting, const wxString& confirmHtml,
                   const wxString& lightboxThemeName) override;
    wxString publishNotice() const override;
    std::vector<wxString> publishKept() const override;
    bool copyPublishCommonFiles(const wxString& folder, const wxString& html,
                                const wxString& projectFileName,
                                const wxString& validationForClient, const wxString& imagesApplied,
                                const wxString& confirmHtml) override;
    bool copyPublishServerFiles(const wxString& folder, const wxString& projectFileName,
                                const wxString& validationForServer,
                                const wxString& paymentsRulesForServer,
                                const wxString& conditionalRulesForServer, bool canEnablePayments,
                                bool forHosting) override;
    bool copyColorBoxFiles(const wxString& folder, const wxString& projectFileName,
                           const wxString& lightboxThemeName) override;
    bool copyEditorLocalizationFiles(const wxString& folder) override;
    bool copyServerLocalizationFiles(const wxString& folder) override;
    void cleanUnusedImages(const wxString& imagesFolder, const wxString& imagesApplied) override;
    bool existsFile(const wxString& path) override;
    wxString pathTo(TypePath location, bool trailingSlash) override;
    bool GetFileContents(const wxString& path, wxString& text, bool unused) override;
    bool compresSaveData(const wxString& destination) override;
    ArchiveWrite compresSaveDataOver(const wxString& destination, const FileVersion* expected,
                                     FileVersion& written) override;
    FileVersion fileVersion(const wxString& path) override;
    UnpackResult decompresDataFile(const wxString& projectFile) override;
    void createCompresDir() override;
    bool decompresTheme(const wxString& themeFile) override;
    void copyFolderNewItems(const wxString& destination, const wxString& source) override;
    std::vector<std::pair<wxString, wxString>> populateThemeDescriptors() override;
    std::pair<wxString, wxString> populateThemeDescriptor(const wxString& themeFile) override;
    void populateThumbsImages(const wxString& themeName, const wxString& previewImage) override;
    void populateThemeResources(const wxString& themeName, const wxString& displayName) override;
    wxString importTheme(const wxString& themeFile) override;
    // Given names are kept in memory; setThemeGivenName answers its
    // setResult (true until set) and keeps the name only when true.
    wxString getThemeGivenName(const wxString& themeName) override;
    bool setThemeGivenName(const wxString& themeName, const wxString& displayName) override;
    wxString lastComponentOfPath(const wxString& path) override;
    std::map<wxString, wxString> getOptionsListValues() override;
    std::map<wxString, wxString> getTimeZonesValues() override;
    std::vector<wxString> getColorBoxThemes() override;
    wxString copyFileToImagesInTempDir(const wxString& imagePath) override;
    std::vector<std::pair<wxString, wxString>> getTemplatesInfo() override;
    std::map<wxString, TLVTemplate> getTLVTemplatesInfo(bool isNotification) override;
    wxString getLanguagesCatalogPath() override;
    void removeResourcesForLang(const wxString& language, const wxString& userFolder,
                                const wxString& resourceFolder) override;
    wxString importEmail(const wxString& archivePath, bool isNotification) override;
    bool applyEmail(const wxString& templatePath, bool isNotification) override;
    // The stored text at the template's path, as GetFileContents gives it.
    bool getTLVTemplateHtml(const wxString& templatePath, wxString& html) override;
    void doOpenInTLV(const wxString& applicationPath, const wxString& elementsJson,
                     bool isNotification) override;
    bool setTLVTemplateName(const wxString& path, const wxString& name) override;
    void removeTLVTemplate(const wxString& path) override;
    wxString newEmailTemplate(const wxString& displayName, const wxString& html,
                              const wxString& stem, bool isNotification) override;
    void compressToEmailTemplate(TypePath folder, const wxString& archivePath) override;

private:
    // Records the call and runs its hook.
    void record(const char* name, std::vector<wxString> args = {});
    wxString textAnswer(const std::string& operation);
    // The setAnswer value alone.
    wxString storedAnswer(const std::string& operation) const;
    // The text stored at the path; false when none is.
    bool storedText(const wxString& path, wxString& text) const;
    bool boolResult(const std::string& operation) const;
    wxString locationPath(TypePath location) const;

    mutable std::mutex m_mutex;
    wxString m_root;
    std::vector<Call> m_calls;
    std::map<wxString, wxString> m_files;
    std::set<wxString> m_existing;
    std::map<int, wxString> m_paths;
    std::map<std::string, wxString> m_answers;
    std::map<std::string, std::deque<wxString>> m_queued;
    std::map<std::string, bool> m_results;
    std::optional<UnpackResult> m_unpackResult;
    std::map<wxString, FileVersion> m_versions;
    int m_archivesWritten = 0;
    std::map<std::string, Hook> m_hooks;
    ProjectData m_projectData;
    std::map<wxString, TLVTemplate> m_notifTemplates;
    std::map<wxString, TLVTemplate> m_autoTemplates;
    std::vector<std::pair<wxString, wxString>> m_themeDescriptors;
    std::map<wxString, std::pair<wxString, wxString>> m_themeDescriptor;
    std::map<wxString, wxString> m_themeGivenNames;
    std::map<wxString, wxString> m_optionsLists;
    std::map<wxString, wxString> m_timeZones;
    std::vector<wxString> m_colorBoxThemes;
    std::vector<std::pair<wxString, wxString>> m_templatesInfo;
};
