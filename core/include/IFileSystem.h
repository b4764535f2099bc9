#pragma once
// Everything the project core and the email-template adapter do with files,
// folders, archives and the browser goes through this interface; the desktop
// has one implementation of it (FileSystem, in platform/).
//
// All operations run on the main thread. None of them throws; where a caller
// must know that something failed, the operation says so in its result.

#include "ProjectTypes.h"
#include "TLVTemplate.h"

#include <wx/string.h>

#include <map>
#include <utility>
#include <vector>

// The named file locations pathTo turns into absolute paths. R is the
// application's resources folder, W the per-process working folder, P the
// unpacked project folder (W/compres), U the user data folder.
enum TypePath {
    PathResEditorData = 0,             // R/editordata
    PathResCommon = 1,                 // R/common
    PathResTheme = 2,                  // R/theme
    PathResEditorPage = 3,             // R/Quorvel.html
    PathTempDir = 4,                   // W
    PathCompresDir = 5,                // P
    PathTempPreview = 6,               // W/preview.html
    PathTempCommon = 7,                // W/common
    PathTempTheme = 8,                 // W/theme
    PathTempEditorPage = 9,            // W/Quorvel.html
    PathTempEditorData = 10,           // W/editordata
    PathCompresCommon = 11,            // P/common
    PathCompresTheme = 12,             // P/theme
    PathCompresContainer = 13,         // P/container.data
    PathCompresCounters = 14,          // P/counters.data
    PathResSettings = 15,              // R/settings.json
    PathTempSettings = 16,             // W/settings.json
    PathCompresSettings = 17,          // P/settings.json
    PathCompresValidation = 18,        // P/validation.data
    PathResServerApp = 19,             // R/server-scripts/myform/qvapp
    PathThumbsDir = 20,                // per-process folder/thumbs
    PathUserThemes = 21,               // U/themes
    PathCompresThemeName = 22,         // P/theme.data
    PathCompresDescriptor = 23,        // P/descriptor.json
    PathTempThemeDescriptor = 24,      // W/theme/descriptor/descriptor.json
    PathUserDefaultTheme = 25,         // U/themes/Quorvel_Default_Responsive.qvt
    PathTempValidationScript = 26,     // W/validation_data.js
    PathResSharedSettings = 27,        // R/SharedSettings.tws, empty when missing
    PathSharedSettings = 28,           // maker folder/Common/SharedSettings.tws
    PathUserOptionLists = 29,          // U/options-list
    PathResHtaccess = 30,              // R/htaccess, empty when missing
    PathTempUpload = 31,               // W/upload
    PathResOptionLists = 32,           // R/option-lists
    PathResThemes = 33,                // R/themes
    PathLogDir = 34,                   // U
    PathUserTemplates = 35,            // U/Templates
    PathResTemplates = 36,             // R/Templates
    PathResImages = 37,                // R/Images
    PathUserImages = 38,               // U/Images
    PathCompresPayments = 39,          // P/payments.data
    PathUserTimeZones = 40,            // U/timezones
    PathResTimeZones = 41,             // R/timezones
    PathUserColorBox = 42,             // U/colorbox
    PathResColorBox = 43,              // R/colorbox
    PathResResources = 44,             // R/resources (translation catalogues)
    PathUserDir = 45,                  // U
    PathTempAutoResponse = 46,         // W/autoresponse
    PathTempNotification = 47,         // W/notification
    PathCompresAutoResponse = 48,      // P/autoresponse
    PathCompresNotification = 49,      // P/notification
    PathTempNotificationHtml = 50,     // W/notification/email.html
    PathTempAutoResponseHtml = 51,     // W/autoresponse/email.html
    PathCompresNotificationName = 52,  // P/notification/name.txt
    PathCompresAutoResponseName = 53,  // P/autoresponse/name.txt
    PathTempNotificationDesign = 54,   // W/notification/email.tlv
    PathTempAutoResponseDesign = 55,   // W/autoresponse/email.tlv
    PathTempNotificationElements = 56, // W/notification/elements.json
    PathTempAutoResponseElements = 57, // W/autoresponse/elements.json
    PathUserNotifications = 58,        // U/Notifications
    PathResNotifications = 59,         // R/Notifications
    PathUserConfirmations = 60,        // U/Confirmations
    PathResConfirmations = 61,         // R/Confirmations
    PathTempNotificationImported = 62, // W/notification_imported.qve
    PathTempConfirmationImported = 63, // W/confirmation_imported.qve
    PathTempNotificationName = 64,     // W/notification/name.txt
    PathTempAutoResponseName = 65,     // W/autoresponse/name.txt
};

// How unpacking a project file ended. Damaged: the file is no project
// archive the application will unpack (unreadable, not a zip archive, or an
// entry that would not become a plain file or folder inside the project
// folder); nothing was written. NotWritten: the archive is sound but this
// computer could not store its content (a full disk, a removed cache
// folder); the user has been told why.
enum class UnpackResult { Unpacked, Damaged, NotWritten };

class IFileSystem {
public:
    // Empties the per-process working folder and fills it afresh from the
    // resources (editor page, default settings, editor data, common files,
    // theme); makes sure the thumbnails folder exists.
    virtual void newTempDir() = 0;
    // Replaces `destination` by a copy of the location's file or folder; a
    // location that holds nothing leaves no destination. The copy is made
    // complete beside the destination before it takes its place, so on any
    // failure the destination is as it was: the cause is shown to the user
    // and false returned. True: the destination is a complete copy.
    virtual bool copyResources(TypePath from, const wxString& destination) = 0;
    // The same between two locations; the destination must lie in the
    // application's own folders.
    virtual bool copyResources(TypePath from, TypePath to) = 0;
    // The same for several pairs (from, to), all or none: every copy is
    // complete before the first destination is replaced, and on a failure
    // none is.
    virtual bool copyResources(const std::vector<std::pair<TypePath, TypePath>>& parts) = 0;
    // Copies every top-level item of `source` into `destination`, replacing
    // items of the same name and keeping the others.
    virtual void copyDirResources(const wxString& source, const wxString& destination) = 0;
    // Reads the project's data files of `folder` into the four texts (a file
    // that cannot be read leaves its text as given) and returns the path of
    // the project's theme file in the user themes folder. The form itself
    // (container.data) is not among them: the caller reads it on its own,
    // since only a form that reads makes a project, and it is the largest
    // file by far.
    virtual wxString loadData(TypePath folder, wxString& counters, wxString& settings,
                              wxString& validation, wxString& payments) = 0;
    virtual wxString loadThemeDescriptor(const wxString& path) = 0;
    // Writes the whole text as UTF-8 (no byte-order mark; a U+0000 is a 0
    // byte) over the location's file, through a temporary file. A failure is
    // shown to the user and returned as false, so that a save does not go on
    // with a missing data file.
    virtual bool saveFile(const wxString& text, TypePath location) = 0;
    // Writes the preview page and its validation script into the working
    // folder, refreshes the form runtime there and opens the page with
    // `browser` (a program name or path), or the user's default browser when
    // it is empty.
    virtual void doPreview(const wxString& html, const wxString& validation,
                           const wxString& browser) = 0;
    // Writes the form for the web server. For the hosting service (forHosting)
    // the working folder's upload folder is recreated with the page, the
    // common files and the hosting server files; with a `folder` as well
    // (automated export), or without forHosting (manual exports), the export
    // folder `folder`/<stem><"_exported" translated> is recreated below
    // `folder` and receives the form folder <stem> (with the manual server
    // files for a manual export). `imagesApplied` lists the pictures the page
    // uses, separated by "|". Nothing is written, and false returned, when the
    // arguments cannot make a folder below `folder` (no folder for a manual
    // export, an empty stem) or when the server copy of the settings in the
    // working folder or one of the three rule texts is not valid JSON. False
    // too when anything the export must hold could not be written.
    //
    // An export folder that is already there stays as it is until the new
    // one is whole, made in a folder beside it. Then the new export's items
    // take the places of the earlier export's own ones (the pages, the
    // runtime, the server scripts and configuration), one rename each; the
    // form's storage with its submissions and uploads, the person's server
    // settings and whatever else was put there stay where they are, the
    // same files. A rename that fails puts back every one made before.
    virtual bool doPublish(const wxString& folder, const wxString& example,
                           const wxString& projectFileName, const wxString& validationForClient,
                           const wxString& validationForServer,
                           const wxString& paymentsRulesForServer,
                           const wxString& conditionalRulesForServer, bool canEnablePayments,
                           const wxString& imagesApplied, bool forHosting,
                           const wxString& confirmHtml, const wxString& lightboxThemeName) = 0;
    // Why the last doPublish made no export, in words for the person, when
    // it stopped for a reason the person can act on (the new export could
    // not be put in place over an earlier one); empty otherwise.
    virtual wxString publishRefusal() const { return wxString(); }
    // What the person must hear of after the last doPublish wrote its
    // export (what of the earlier export could not be deleted, and where);
    // empty otherwise.
    virtual wxString publishNotice() const { return wxString(); }
    // What the last doPublish kept of an earlier export in the export
    // folder: the items of the export folder and of its form folder that are
    // not the export's own (the storage, the person's server settings and
    // files), relative to the export folder; empty without an earlier one.
    virtual std::vector<wxString> publishKept() const { return {}; }
    // The page (<stem>.html), the confirmation page when given, the form
    // runtime ("common", with only the pictures in use), "validation_data.js"
    // and the theme, into `folder`. False when something was not written.
    virtual bool copyPublishCommonFiles(const wxString& folder, const wxString& html,
                                        const wxString& projectFileName,
                                        const wxString& validationForClient,
                                        const wxString& imagesApplied,
                                        const wxString& confirmHtml) = 0;
    // The server side of a form folder: storage folders, the configuration
    // file ("form.cfg.php", for the hosting service "form.cfg.dat") and the
    // server scripts; a manual export also gets the front file <stem>.php and,
    // with payments, "cartapp_v1" in the folder above. Refuses (false,
    // nothing written) a settings copy or rule text that is not valid JSON.
    virtual bool copyPublishServerFiles(const wxString& folder, const wxString& projectFileName,
                                        const wxString& validationForServer,
                                        const wxString& paymentsRulesForServer,
                                        const wxString& conditionalRulesForServer,
                                        bool canEnablePayments, bool forHosting) = 0;
    // The installed lightbox theme of that name (or "Default") into
    // `folder`/colorbox. `projectFileName` plays no part.
    virtual bool copyColorBoxFiles(const wxString& folder, const wxString& projectFileName,
                                   const wxString& lightboxThemeName) = 0;
    // The page's language scripts into `folder`/common/js/lang, for an editor
    // language other than English; true with nothing to do.
    virtual bool copyEditorLocalizationFiles(const wxString& folder) = 0;
    // The server's language file into `folder`/qvapp/inc, for an editor
    // language other than English; true with nothing to do.
    virtual bool copyServerLocalizationFiles(const wxString& folder) = 0;
    // Deletes the entries of `imagesFolder` that the "|"-separated list does
    // not name. A list naming nothing (the page gave no answer) deletes
    // nothing.
    virtual void cleanUnusedImages(const wxString& imagesFolder, const wxString& imagesApplied) = 0;
    // True when a file or folder exists at the path (symbolic links followed).
    virtual bool existsFile(const wxString& path) = 0;
    // The absolute path of a location, with "/" appended when asked; the
    // empty text for a value above 65 or a resource that does not exist.
    virtual wxString pathTo(TypePath location, bool trailingSlash) = 0;
    // Reads a text file: UTF-8 (with or without byte-order mark), UTF-16
    // with a byte-order mark, anything else as ISO 8859-1. False, with the
    // text untouched, when the file cannot be read. `unused` plays no part.
    virtual bool GetFileContents(const wxString& path, wxString& text, bool unused) = 0;
    // Zips the unpacked project folder into the project file `destination`.
    // The old file is replaced only by a complete archive, which keeps its
    // mode: on any failure it is left as it was, the failure is shown to the
    // user and false returned. A `destination` that is a symbolic link saves
    // to the file the link names, and the link stays. A file without write
    // permission for its owner, or one the user cannot write (or in a folder
    // the user cannot write), is not replaced.
    virtual bool compresSaveData(const wxString& destination) = 0;
    // compresSaveData over a file another program or person may have written
    // meanwhile: with `expected` set, the destination is replaced only while
    // it still holds that version, looked at once more right before the
    // complete archive takes its place (Changed otherwise, told to nobody).
    // `written` becomes the version of the archive that was put there.
    virtual ArchiveWrite compresSaveDataOver(const wxString& destination,
                                             const FileVersion* expected, FileVersion& written) = 0;
    // What the file at `path` holds now (symbolic links followed).
    virtual FileVersion fileVersion(const wxString& path) = 0;
    // Unpacks a project file into the (emptied) unpacked project folder.
    virtual UnpackResult decompresDataFile(const wxString& projectFile) = 0;
    // Deletes the unpacked project folder and creates it empty.
    virtual void createCompresDir() = 0;
    // Unpacks a theme file into the (emptied) unpacked project folder. False
    // when the file is missing or no sound theme archive, or holds no style
    // folder: the caller must then leave the form's theme as it is.
    virtual bool decompresTheme(const wxString& themeFile) = 0;
    // Brings `destination` up to date with `source`: missing items are
    // copied, items whose source is newer are replaced, nothing is deleted.
    virtual void copyFolderNewItems(const wxString& destination, const wxString& source) = 0;
    virtual std::vector<std::pair<wxString, wxString>> populateThemeDescriptors() = 0;
    virtual std::pair<wxString, wxString> populateThemeDescriptor(const wxString& themeFile) = 0;
    virtual void populateThumbsImages(const wxString& themeName, const wxString& previewImage) = 0;
    virtual void populateThemeResources(const wxString& themeName, const wxString& displayName) = 0;
    // Installs the theme file in the user themes folder once it passed every
    // check (a sound archive with a style folder and the descriptor of a
    // usable theme) and returns the installed path; empty, with nothing
    // installed or changed, when it did not. An installed theme is never
    // written over: when a different one has the file's name, the file is
    // installed under the first free name beside it ("X(1).qvt", ...); when
    // the very same bytes are installed already (under the name or a free
    // name an earlier import gave them), nothing changes and that file's
    // path is returned. Earlier extractions of a newly installed file's stem
    // are dropped, so the descriptor read next is the installed file's.
    virtual wxString importTheme(const wxString& themeFile) = 0;
    // The display name an installed theme was given in place of its
    // descriptor's, which another theme showed already; empty when it has
    // none. Kept beside the theme file, so it lasts from run to run.
    virtual wxString getThemeGivenName(const wxString& themeName) = 0;
    // Gives the installed theme that display name; the empty name takes a
    // given name away. False when it could not be written.
    virtual bool setThemeGivenName(const wxString& themeName, const wxString& displayName) = 0;
    // The last path component; a trailing "/" is ignored.
    virtual wxString lastComponentOfPath(const wxString& path) = 0;
    // Option-list title (file name without ".txt") to the list's text,
    // in code-point order of the titles.
    virtual std::map<wxString, wxString> getOptionsListValues() = 0;
    // The same for the time-zone regions.
    virtual std::map<wxString, wxString> getTimeZonesValues() = 0;
    virtual std::vector<wxString> getColorBoxThemes() = 0;
    // Copies a picture into the working images folder under a name no
    // existing file has (its name without "(" and ")", then "_1", "_2", ...
    // before the extension) and returns that name; empty when the picture
    // could not be copied.
    virtual wxString copyFileToImagesInTempDir(const wxString& imagePath) = 0;
    // (project template path, display name) for every ".qv" file of the
    // user's templates folder, in file-name order.
    virtual std::vector<std::pair<wxString, wxString>> getTemplatesInfo() = 0;
    virtual std::map<wxString, TLVTemplate> getTLVTemplatesInfo(bool isNotification) = 0;
    // The folder of the translation catalogues.
    virtual wxString getLanguagesCatalogPath() = 0;
    // Deletes from `userFolder` every item named like an item of
    // `resourceFolder`/`language`.
    virtual void removeResourcesForLang(const wxString& language, const wxString& userFolder,
                                        const wxString& resourceFolder) = 0;
    virtual wxString importEmail(const wxString& archivePath, bool isNotification) = 0;
    // Makes the template the working email. False, the working email as it
    // was, when the template could not be unpacked or copied whole.
    virtual bool applyEmail(const wxString& templatePath, bool isNotification) = 0;
    // The HTML a template gives as its email: the file of a plain template,
    // the "email.html" an archive holds. Nothing else is touched, the
    // working email least of all. False, with `html` untouched, when it
    // cannot be read.
    virtual bool getTLVTemplateHtml(const wxString& templatePath, wxString& html) = 0;
    virtual void doOpenInTLV(const wxString& applicationPath, const wxString& elementsJson,
                             bool isNotification) = 0;
    // False when the name file could not be written (it is then as it
    // was); true also when its folder is gone, as nothing is there to name.
    virtual bool setTLVTemplateName(const wxString& path, const wxString& name) = 0;
    virtual void removeTLVTemplate(const wxString& path) = 0;
    virtual wxString newEmailTemplate(const wxString& displayName, const wxString& html,
                                      const wxString& stem, bool isNotification) = 0;
    virtual void compressToEmailTemplate(TypePath folder, const wxString& archivePath) = 0;

    virtual ~IFileSystem() = default;
};
