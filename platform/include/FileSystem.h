#pragma once
// The desktop implementation of IFileSystem on Linux.
//
// Roots: the resources folder (Desktop.h), the per-process folder in the
// user's cache folder ("Tarnwick Software"/<product>/<pid>, holding the
// working folder "quorvel" and "thumbs"), the maker folder "Tarnwick Software"
// in the user's data folder, and the user data folder <maker folder>/<product>.
// <product> is the translation of "Quorvel Skiv". Roots are computed afresh
// on every call, so a test can point the environment elsewhere between two
// objects.
//
// Constructing a FileSystem prepares the user data folder from the
// resources. Recursive deletes of locations stay inside the application's own
// cache and data folders.

#include "IFileSystem.h"

#include <string>
#include <vector>

class FileSystem : public IFileSystem {
public:
    explicit FileSystem(const wxString& language);
    ~FileSystem() override = default;

    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    void newTempDir() override;
    bool copyResources(TypePath from, const wxString& destination) override;
    bool copyResources(TypePath from, TypePath to) override;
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
    wxString publishRefusal() const override { return m_publishRefusal; }
    wxString publishNotice() const override { return m_publishNotice; }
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
    bool getTLVTemplateHtml(const wxString& templatePath, wxString& html) override;
    void doOpenInTLV(const wxString& applicationPath, const wxString& elementsJson,
                     bool isNotification) override;
    bool setTLVTemplateName(const wxString& path, const wxString& name) override;
    void removeTLVTemplate(const wxString& path) override;
    wxString newEmailTemplate(const wxString& displayName, const wxString& html,
                              const wxString& stem, bool isNotification) override;
    void compressToEmailTemplate(TypePath folder, const wxString& archivePath) override;

    const wxString& language() const { return m_language; }

    // Removes from a pictures folder every entry that is not a picture the
    // form can use (ImageFiles.h: dot-files, links, folders, scripts, SVG,
    // content that is no picture of the named kind) and returns the names
    // removed, in byte order. Meant for the project's pictures right after
    // an unpack. The folder is reached as the application's own (see
    // FileSystemImages.cpp): a link standing in for the folder is removed as
    // a link and its name returned; a folder whose parent cannot be reached
    // so is left untouched and its name returned, since no export takes
    // pictures from it either. A missing folder gives no names.
    std::vector<std::string> dropUnacceptedImages(const std::string& imagesFolder);
    // The note telling the user which files of the project were left out
    // (for qvdesktop::presentError); empty for no names.
    static wxString droppedImagesNote(const std::vector<std::string>& names);
    // The same for files the page names that an export left out.
    static wxString leftOutImagesNote(const std::vector<std::string>& names);

    // The location as a native path (UTF-8 bytes, no trailing slash); empty
    // where pathTo gives the empty text.
    std::string nativePath(TypePath location);
    // The folders recursive deletes of locations must stay in: the
    // application's folder in the cache folder and the user data folder.
    std::vector<std::string> ownFolders();

private:
    std::string productName();
    std::string cacheFolder();      // the user's cache folder, created
    std::string perProcessFolder(); // cache folder/maker/product/pid
    std::string makerFolder();      // data folder/maker, created
    std::string userDataFolder();   // maker folder/product
    std::string resourcePath(const std::string& name);

    // Creates the per-process folder and the working folder, both private.
    void ensureWorkingFolder();
    // Copies the editor page and its data into the working folder where
    // they are missing.
    void restoreEditorPage();
    // Deletes a location's file or folder; refused outside ownFolders().
    bool removeLocation(const std::string& path);
    std::map<wxString, wxString> readTextFiles(TypePath folder);
    void seedUserFolders();
    // Deletes the theme files of older versions whose theme is installed
    // under its present name.
    void removeReplacedOlderThemes();
    // Removes the staging folders of theme imports that never finished.
    void clearInterruptedImports();
    void copyFolderNewItemsNative(const std::string& destination, const std::string& source);
    void removeResourcesForLangNative(const std::string& language, const std::string& userFolder,
                                      const std::string& resourceFolder);
    // Extracts a theme file's descriptor into its thumbnails sub-folder,
    // keeping a descriptor that is there already.
    void extractThemeDescriptor(const std::string& themeFile, const std::string& fileName);
    // Installs the checked theme file `staged` as `installed`, a name that
    // is free, its checked descriptor (the folder `described`) put in the
    // thumbnails folder first; why not, or empty when it was installed.
    std::string putInPlace(const std::string& staged, const std::string& described,
                           const std::string& installed);
    // Where the display name given to an installed theme is kept.
    std::string themeGivenNameFile(const wxString& themeName);

    // The server configuration file's bytes for the settings copy in the
    // working folder and the three rule texts; false (with a system-log line
    // naming the faulty part, never its content) when one of the four is
    // not valid JSON or the settings copy cannot be read.
    bool serverConfiguration(const wxString& validationForServer,
                             const wxString& paymentsRulesForServer,
                             const wxString& conditionalRulesForServer, bool forHosting,
                             std::string& configuration);

    // The folder a pictures folder must really lie in: the working folder
    // or another folder of the application's own that holds it by its
    // path, else the folder's parent.
    std::string imagesAnchor(const std::string& folder);
    // copyPublishCommonFiles, collecting the names of files the page names
    // that were left out instead of telling the user.
    bool copyCommonFiles(const wxString& folder, const wxString& html,
                         const wxString& projectFileName, const wxString& validationForClient,
                         const wxString& imagesApplied, const wxString& confirmHtml,
                         std::vector<std::string>& leftOut);
    // Fills `target`/common/images with the accepted pictures of the working
    // folder that the "|"-separated list names (every accepted one when it
    // names none), the runtime's default picture standing in for a missing
    // or refused one of its name. Names of files that exist but were
    // refused are added to `leftOut`.
    bool copyExportImages(const std::string& target, const wxString& imagesApplied,
                          std::vector<std::string>& leftOut);

    // Helpers of the export operations, on native paths.
    //
    // The name of the manual export's storage folder in `formFolder`
    // ("storage-" and 32 hexadecimal digits, a real folder), empty when it
    // has none.
    static std::string existingStorageName(const std::string& formFolder);
    // Writes an empty "index.html" into `folder` and every folder below it
    // that has no index page, so that no server lists what they hold.
    static bool writeIndexPages(const std::string& folder);
    //
    // The stem (file name without its last extension) of a project file
    // name, when it can name a folder: not empty, not "." or "..", no "/".
    static bool exportStem(const wxString& projectFileName, std::string& stem);
    // Replaces `destination` by a copy of `source` (file or folder).
    static bool replaceByCopy(const std::string& source, const std::string& destination);
    // Creates `destination` and replaces each of its items named like a
    // top-level item of the folder `source` by a copy of that item.
    static bool mergeInto(const std::string& source, const std::string& destination);
    // Writes the text as UTF-8 over the file at `path`.
    static bool writeExportText(const std::string& path, const wxString& text);
    static bool writeExportBytes(const std::string& path, const std::string& bytes);

    // Image file names handed out or reported in use; only grows.
    std::vector<wxString> imagesInUse;
    wxString m_language;
    wxString m_publishRefusal;
    wxString m_publishNotice;
    std::vector<std::string> m_publishKept;
};
