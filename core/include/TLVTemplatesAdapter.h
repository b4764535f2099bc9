#pragma once
// The installed email templates of the two messages a form sends: the
// notification to the form's owner and the auto-response (confirmation) to
// the visitor. Fills the template menus of the settings window and carries
// out what its email panel asks for: apply, import, create, rename, remove,
// open in Talvio; turns a project's own custom email back into an installed
// template when the project is opened.
//
// A template's key is its file name without extension; the menus list the
// templates by display name, and no two of one message share a name (letter
// case aside) when the adapter names them. The adapter keeps no
// files of its own: everything on disk goes through IFileSystem, everything
// shown through IGui. Every operation exists for the notification ("Notif")
// and for the auto-response ("Auto"). Main thread only.

#include "IFileSystem.h"
#include "IGui.h"
#include "TLVTemplate.h"

#include <wx/string.h>

#include <map>
#include <utility>

class TLVTemplatesAdapter {
public:
    TLVTemplatesAdapter() = default;
    ~TLVTemplatesAdapter();
    TLVTemplatesAdapter(const TLVTemplatesAdapter&) = delete;
    TLVTemplatesAdapter& operator=(const TLVTemplatesAdapter&) = delete;

    // Keeps both interfaces (not owned) and reads both template lists,
    // without telling the settings window.
    void Init(IGui* gui, IFileSystem* fileSystem);
    // Forgets the interfaces; returns 0.
    int Release();

    // Rereads the list and refills the settings window's menu, in the order
    // of the display names.
    void loadTLVNotifTemplates();
    void loadTLVAutoTemplates();

    // Makes the template the working email and shows its body; returns the
    // body. A key that is not in the list is ignored and gives ""; a
    // template that cannot be put in place gives "", the email in use kept
    // and the user told.
    wxString applyNotifTLVTemplate(const wxString& key);
    wxString applyAutoTLVTemplate(const wxString& key);

    // Asks the user for a template archive to import.
    void importEmailNotification();
    void importEmailAutoResponse();
    // Imports the chosen archive, reloads the list and applies it; returns
    // its key. A display name another template has gets a number after it.
    // "" when the file system refused the archive or could not write it; the
    // user is told why.
    wxString importEmailNotificationOK(const wxString& path);
    wxString importEmailAutoResponseOK(const wxString& path);
    // Imports the archive into the list only, as above but applied to no
    // form: the email in use stays as it is. Returns its key, "" as above.
    wxString addNotifTemplateFile(const wxString& path);
    wxString addAutoTemplateFile(const wxString& path);

    // Creates a plain HTML template, reloads, applies; returns its key.
    // `stem` is the wished file name without extension ("" for the default
    // name); a stem that is no plain file name is refused with "". A
    // display name another template has gets a number after it. A
    // template that could not be written gives "" and tells the user.
    wxString newNotifTemplate(const wxString& displayName, const wxString& html,
                              const wxString& stem);
    wxString newAutoTemplate(const wxString& displayName, const wxString& html,
                             const wxString& stem);

    // Keeps edited code of the template `key` as a template of the user's
    // named `displayName`, reloads and applies it; returns its key. It
    // replaces a template of the user's; one that came with the application
    // is never removed, the edit becomes a template beside it. "" when
    // nothing could be written (the user told), the templates as they were.
    wxString saveEditedNotifTemplate(const wxString& key, const wxString& displayName,
                                     const wxString& html);
    wxString saveEditedAutoTemplate(const wxString& key, const wxString& displayName,
                                    const wxString& html);

    // Gives the template, and the working copy in use, a new display name.
    // False, both names as they were and the user told, when a name could
    // not be written.
    bool renameNotifTemplate(const wxString& key, const wxString& name);
    bool renameAutoTemplate(const wxString& key, const wxString& name);
    // Deletes the template's files and clears the body shown.
    void removeNotifTemplate(const wxString& key);
    void removeAutoTemplate(const wxString& key);

    // Display name, made with Talvio, shipped with the application: "",
    // false, false for a key that is not in the list.
    wxString getNotifNameForKey(const wxString& key) const;
    wxString getAutoNameForKey(const wxString& key) const;
    bool getNotifTypeForKey(const wxString& key) const;
    bool getAutoTypeForKey(const wxString& key) const;
    bool isNotifFromBundle(const wxString& key) const;
    bool isAutoFromBundle(const wxString& key) const;

    // A project was opened whose custom email has this key, body and the
    // project's name: makes it an installed template and returns the key
    // and body the project keeps. The body stays the project's: an installed
    // template is applied only when it gives that same email (the one the
    // key names, else one an earlier opening made of it); otherwise the
    // email becomes a new template of its own, named after the project.
    std::pair<wxString, wxString> loadNotifTemplateProject(const wxString& key,
                                                           const wxString& html,
                                                           const wxString& displayName);
    std::pair<wxString, wxString> loadAutoTemplateProject(const wxString& key, const wxString& html,
                                                          const wxString& displayName);

    // Writes the elements description into the working folder and opens the
    // working design with the Talvio application at `applicationPath`.
    void openInTlvOK(const wxString& applicationPath, const wxString& elementsJson,
                     bool isNotification);

private:
    using Templates = std::map<wxString, TLVTemplate>;

    Templates& templates(bool isNotification);
    const Templates& templates(bool isNotification) const;
    const TLVTemplate* find(const wxString& key, bool isNotification) const;

    void load(bool isNotification);
    wxString apply(const wxString& key, bool isNotification);
    // False, the working email and the window's choice unchanged, when the
    // template is not listed or could not be put in place.
    bool applied(const wxString& key, bool isNotification, wxString& html);
    void importEmail(bool isNotification);
    wxString importEmailOK(const wxString& path, bool isNotification, bool applyToForm = true);
    // `replacing` names the template the new one takes the place of: its
    // display name is free for the new one.
    wxString newTemplate(const wxString& displayName, const wxString& html, const wxString& stem,
                         bool isNotification, const wxString& replacing = wxString());
    wxString saveEdited(const wxString& key, const wxString& displayName, const wxString& html,
                        bool isNotification);
    // `name`, or, when another template of the message than `ownKey` has it
    // (letter case aside), the name followed by " (2)", " (3)", ...
    wxString distinctName(const wxString& name, bool isNotification, const wxString& ownKey) const;
    bool rename(const wxString& key, const wxString& name, bool isNotification);
    void tell(const wxString& text);
    void remove(const wxString& key, bool isNotification);
    // Whether the template gives this email, as applying it would show it.
    bool givesEmail(const TLVTemplate& entry, const wxString& html) const;
    // The key of the installed template that gives the project's email:
    // `key` itself, or else one made with Talvio or not as the project's
    // email was; "" for none.
    wxString templateGiving(const wxString& key, const wxString& html, bool madeWithTalvio,
                            bool isNotification) const;
    std::pair<wxString, wxString> loadTemplateProject(const wxString& key, const wxString& html,
                                                      const wxString& displayName,
                                                      bool isNotification);

    IGui* m_gui = nullptr;
    IFileSystem* m_fileSystem = nullptr;
    Templates m_notifTemplates;
    Templates m_autoTemplates;
};
