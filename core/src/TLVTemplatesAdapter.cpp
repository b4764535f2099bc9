#include "TLVTemplatesAdapter.h"

#include "QVUtils.h"
#include "ThemeSettingsAdapter.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <vector>

namespace {

// The archive name a project's Talvio design is packed under when its key
// cannot serve as a file name; the same default the file system gives a
// plain template without a name of its own.
const char* const kDefaultStem = "custom-code";

// Working files of the email in use, per message.
TypePath workingFolder(bool isNotification)
{
    return isNotification ? PathTempNotification : PathTempAutoResponse;
}

TypePath workingHtml(bool isNotification)
{
    return isNotification ? PathTempNotificationHtml : PathTempAutoResponseHtml;
}

TypePath workingDesign(bool isNotification)
{
    return isNotification ? PathTempNotificationDesign : PathTempAutoResponseDesign;
}

TypePath workingName(bool isNotification)
{
    return isNotification ? PathTempNotificationName : PathTempAutoResponseName;
}

// An email as applying it shows it. Older templates centre table cells with
// the class "center", which email clients now claim for themselves.
wxString withAlignCenter(wxString html)
{
    replaceStandardString(html, "<td class=\"center\"", "<td class=\"align-center\"");
    replaceStandardString(html, "td.center", "td.align-center");
    return html;
}

} // namespace

TLVTemplatesAdapter::~TLVTemplatesAdapter()
{
    Release();
}

void TLVTemplatesAdapter::Init(IGui* gui, IFileSystem* fileSystem)
{
    m_gui = gui;
    m_fileSystem = fileSystem;
    if (m_fileSystem == nullptr)
        return;
    m_notifTemplates = m_fileSystem->getTLVTemplatesInfo(true);
    m_autoTemplates = m_fileSystem->getTLVTemplatesInfo(false);
}

int TLVTemplatesAdapter::Release()
{
    m_gui = nullptr;
    m_fileSystem = nullptr;
    return 0;
}

// ---------------------------------------------------------------------------
// The two messages' operations

void TLVTemplatesAdapter::loadTLVNotifTemplates()
{
    load(true);
}

void TLVTemplatesAdapter::loadTLVAutoTemplates()
{
    load(false);
}

wxString TLVTemplatesAdapter::applyNotifTLVTemplate(const wxString& key)
{
    return apply(key, true);
}

wxString TLVTemplatesAdapter::applyAutoTLVTemplate(const wxString& key)
{
    return apply(key, false);
}

void TLVTemplatesAdapter::importEmailNotification()
{
    importEmail(true);
}

void TLVTemplatesAdapter::importEmailAutoResponse()
{
    importEmail(false);
}

wxString TLVTemplatesAdapter::importEmailNotificationOK(const wxString& path)
{
    return importEmailOK(path, true);
}

wxString TLVTemplatesAdapter::importEmailAutoResponseOK(const wxString& path)
{
    return importEmailOK(path, false);
}

wxString TLVTemplatesAdapter::addNotifTemplateFile(const wxString& path)
{
    return importEmailOK(path, true, false);
}

wxString TLVTemplatesAdapter::addAutoTemplateFile(const wxString& path)
{
    return importEmailOK(path, false, false);
}

wxString TLVTemplatesAdapter::newNotifTemplate(const wxString& displayName, const wxString& html,
                                               const wxString& stem)
{
    return newTemplate(displayName, html, stem, true);
}

wxString TLVTemplatesAdapter::newAutoTemplate(const wxString& displayName, const wxString& html,
                                              const wxString& stem)
{
    return newTemplate(displayName, html, stem, false);
}

wxString TLVTemplatesAdapter::saveEditedNotifTemplate(const wxString& key,
                                                      const wxString& displayName,
                                                      const wxString& html)
{
    return saveEdited(key, displayName, html, true);
}

wxString TLVTemplatesAdapter::saveEditedAutoTemplate(const wxString& key,
                                                     const wxString& displayName,
                                                     const wxString& html)
{
    return saveEdited(key, displayName, html, false);
}

bool TLVTemplatesAdapter::renameNotifTemplate(const wxString& key, const wxString& name)
{
    return rename(key, name, true);
}

bool TLVTemplatesAdapter::renameAutoTemplate(const wxString& key, const wxString& name)
{
    return rename(key, name, false);
}

void TLVTemplatesAdapter::removeNotifTemplate(const wxString& key)
{
    remove(key, true);
}

void TLVTemplatesAdapter::removeAutoTemplate(const wxString& key)
{
    remove(key, false);
}

wxString TLVTemplatesAdapter::getNotifNameForKey(const wxString& key) const
{
    const TLVTemplate* entry = find(key, true);
    return entry ? entry->name : wxString();
}

wxString TLVTemplatesAdapter::getAutoNameForKey(const wxString& key) const
{
    const TLVTemplate* entry = find(key, false);
    return entry ? entry->name : wxString();
}

bool TLVTemplatesAdapter::getNotifTypeForKey(const wxString& key) const
{
    const TLVTemplate* entry = find(key, true);
    return entry && entry->isFromTLV;
}

bool TLVTemplatesAdapter::getAutoTypeForKey(const wxString& key) const
{
    const TLVTemplate* entry = find(key, false);
    return entry && entry->isFromTLV;
}

bool TLVTemplatesAdapter::isNotifFromBundle(const wxString& key) const
{
    const TLVTemplate* entry = find(key, true);
    return entry && entry->fromBundle;
}

bool TLVTemplatesAdapter::isAutoFromBundle(const wxString& key) const
{
    const TLVTemplate* entry = find(key, false);
    return entry && entry->fromBundle;
}

std::pair<wxString, wxString>
TLVTemplatesAdapter::loadNotifTemplateProject(const wxString& key, const wxString& html,
                                              const wxString& displayName)
{
    return loadTemplateProject(key, html, displayName, true);
}

std::pair<wxString, wxString>
TLVTemplatesAdapter::loadAutoTemplateProject(const wxString& key, const wxString& html,
                                             const wxString& displayName)
{
    return loadTemplateProject(key, html, displayName, false);
}

void TLVTemplatesAdapter::openInTlvOK(const wxString& applicationPath, const wxString& elementsJson,
                                      bool isNotification)
{
    if (m_fileSystem != nullptr)
        m_fileSystem->doOpenInTLV(applicationPath, elementsJson, isNotification);
}

// ---------------------------------------------------------------------------
// Shared implementation

TLVTemplatesAdapter::Templates& TLVTemplatesAdapter::templates(bool isNotification)
{
    return isNotification ? m_notifTemplates : m_autoTemplates;
}

const TLVTemplatesAdapter::Templates& TLVTemplatesAdapter::templates(bool isNotification) const
{
    return isNotification ? m_notifTemplates : m_autoTemplates;
}

const TLVTemplate* TLVTemplatesAdapter::find(const wxString& key, bool isNotification) const
{
    const Templates& list = templates(isNotification);
    const auto it = list.find(key);
    return it == list.end() ? nullptr : &it->second;
}

void TLVTemplatesAdapter::load(bool isNotification)
{
    if (m_fileSystem == nullptr)
        return;
    Templates& list = templates(isNotification);
    list = m_fileSystem->getTLVTemplatesInfo(isNotification);
    if (m_gui == nullptr)
        return;
    // A person looks for a template by the name the menu shows; templates
    // of one name keep the order of their keys.
    std::vector<const Templates::value_type*> shown;
    for (const auto& item : list)
        shown.push_back(&item);
    std::stable_sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
        return a->second.name.CmpNoCase(b->second.name) < 0;
    });
    m_gui->clearTLVTemplates(isNotification);
    for (const auto* item : shown)
        m_gui->tlvTemplateToSettings(item->first, item->second.path, item->second.name,
                                     isNotification);
}

wxString TLVTemplatesAdapter::distinctName(const wxString& name, bool isNotification,
                                           const wxString& ownKey) const
{
    const Templates& list = templates(isNotification);
    const auto taken = [&](const wxString& candidate) {
        return std::any_of(list.begin(), list.end(), [&](const auto& item) {
            return item.first != ownKey && item.second.name.CmpNoCase(candidate) == 0;
        });
    };
    // An empty name shows the template's key, which is its own.
    if (name.empty())
        return name;
    wxString candidate = name;
    for (int number = 2; taken(candidate); ++number)
        candidate = wxString::Format("%s (%d)", name, number);
    return candidate;
}

wxString TLVTemplatesAdapter::apply(const wxString& key, bool isNotification)
{
    wxString html;
    applied(key, isNotification, html);
    return html;
}

bool TLVTemplatesAdapter::applied(const wxString& key, bool isNotification, wxString& html)
{
    html.clear();
    if (m_fileSystem == nullptr)
        return false;
    // Only a listed template can be applied: an empty path would have the
    // file system empty the working email and copy nothing into it.
    const TLVTemplate* found = find(key, isNotification);
    if (found == nullptr || found->path.empty()) {
        wxLogMessage("Email template \"%s\" is not installed; nothing applied", key);
        return false;
    }
    const TLVTemplate entry = *found;

    // A template that could not be put in place leaves the email in use, and
    // the settings window's choice, as they were.
    if (!m_fileSystem->applyEmail(entry.path, isNotification)) {
        tell(_("The email template could not be applied: its files could not be unpacked into "
               "the working folder. The email in use is unchanged. Please check that there is "
               "space on the disk and try again."));
        return false;
    }

    const wxString htmlPath = m_fileSystem->pathTo(workingHtml(isNotification), false);
    if (!m_fileSystem->GetFileContents(htmlPath, html, false))
        html.clear();

    html = withAlignCenter(html);

    if (m_gui != nullptr)
        m_gui->setEmailTemplate(key, html, entry.isFromTLV, isNotification);
    return true;
}

void TLVTemplatesAdapter::importEmail(bool isNotification)
{
    if (m_gui != nullptr)
        m_gui->displayImportEmail(isNotification);
}

wxString TLVTemplatesAdapter::importEmailOK(const wxString& path, bool isNotification,
                                            bool applyToForm)
{
    if (m_fileSystem == nullptr)
        return wxString();
    const wxString key = m_fileSystem->importEmail(path, isNotification);
    if (key.empty()) {
        // Nothing was copied.
        tell(_("The email template could not be imported. The file may be damaged, or the "
               "templates folder could not be written to. Please check the file and that there "
               "is space on the disk, and try again."));
        return wxString();
    }
    // The archive brings its own name, which may be one the menu shows
    // already: two entries alike could not be told apart.
    templates(isNotification) = m_fileSystem->getTLVTemplatesInfo(isNotification);
    if (const TLVTemplate* imported = find(key, isNotification)) {
        const wxString name = distinctName(imported->name, isNotification, key);
        if (name != imported->name && !m_fileSystem->setTLVTemplateName(imported->path, name))
            wxLogWarning("The imported email template \"%s\" keeps the name \"%s\"", key,
                         imported->name);
    }
    load(isNotification);
    if (applyToForm)
        apply(key, isNotification);
    return key;
}

wxString TLVTemplatesAdapter::newTemplate(const wxString& displayName, const wxString& html,
                                          const wxString& stem, bool isNotification,
                                          const wxString& replacing)
{
    if (m_fileSystem == nullptr)
        return wxString();
    if (!ThemeSettingsAdapter::isPlainFileName(stem)) {
        wxLogMessage("Email template name \"%s\" refused: not a plain file name", stem);
        return wxString();
    }
    const wxString key = m_fileSystem->newEmailTemplate(
        distinctName(displayName, isNotification, replacing), html, stem, isNotification);
    if (key.empty()) {
        tell(_("The email template could not be saved: its files could not be written. Please "
               "check that there is space on the disk and try again."));
        return wxString();
    }
    load(isNotification);
    apply(key, isNotification);
    return key;
}

wxString TLVTemplatesAdapter::saveEdited(const wxString& key, const wxString& displayName,
                                         const wxString& html, bool isNotification)
{
    // The templates that come with the application stay as they came: the
    // next start would bring a removed one back beside the edit.
    const TLVTemplate* edited = find(key, isNotification);
    const wxString replaced = edited != nullptr && !edited->fromBundle ? key : wxString();
    // The edit is made first and the old template removed only once it
    // exists: a template that cannot be written loses nothing.
    const wxString made = newTemplate(displayName, html, key, isNotification, replaced);
    if (made.empty() || replaced.empty() || made == replaced)
        return made;
    remove(replaced, isNotification);
    // Removing clears the message's template; the edit becomes current again.
    apply(made, isNotification);
    return made;
}

bool TLVTemplatesAdapter::rename(const wxString& key, const wxString& name, bool isNotification)
{
    if (m_fileSystem == nullptr)
        return false;
    const TLVTemplate* found = find(key, isNotification);
    if (found == nullptr)
        return false;
    const wxString path = found->path;
    const wxString oldName = found->name;
    // The template and the working copy in use keep one name: when the
    // second write fails the first is taken back, so the project saved
    // next never carries a name the installed template lost.
    bool renamed = m_fileSystem->setTLVTemplateName(path, name);
    if (renamed && !m_fileSystem->setTLVTemplateName(
                       m_fileSystem->pathTo(workingName(isNotification), false), name)) {
        m_fileSystem->setTLVTemplateName(path, oldName);
        renamed = false;
    }
    load(isNotification);
    if (!renamed)
        tell(_("The email template could not be renamed: its name could not be written. Please "
               "check that there is space on the disk and try again."));
    return renamed;
}

void TLVTemplatesAdapter::tell(const wxString& text)
{
    wxLogWarning("%s", text);
    if (m_gui != nullptr)
        m_gui->displayAlert(text);
}

void TLVTemplatesAdapter::remove(const wxString& key, bool isNotification)
{
    if (m_fileSystem == nullptr)
        return;
    const TLVTemplate* found = find(key, isNotification);
    if (found == nullptr)
        return;
    const wxString path = found->path;
    m_fileSystem->removeTLVTemplate(path);
    load(isNotification);
    if (m_gui != nullptr)
        m_gui->setEmailTemplate(wxString(), wxString(), false, isNotification);
}

bool TLVTemplatesAdapter::givesEmail(const TLVTemplate& entry, const wxString& html) const
{
    wxString installed;
    return m_fileSystem->getTLVTemplateHtml(entry.path, installed) &&
           withAlignCenter(installed) == withAlignCenter(html);
}

wxString TLVTemplatesAdapter::templateGiving(const wxString& key, const wxString& html,
                                             bool madeWithTalvio, bool isNotification) const
{
    // The template the project was saved with, while it still gives the
    // project's email.
    const TLVTemplate* own = key.empty() ? nullptr : find(key, isNotification);
    if (own != nullptr && givesEmail(*own, html))
        return key;
    // Otherwise the one an earlier opening made of this email: opened again
    // before it was saved, the project would leave one more copy each time.
    for (const auto& [other, entry] : templates(isNotification))
        if (other != key && entry.isFromTLV == madeWithTalvio && givesEmail(entry, html))
            return other;
    return wxString();
}

std::pair<wxString, wxString> TLVTemplatesAdapter::loadTemplateProject(const wxString& key,
                                                                       const wxString& html,
                                                                       const wxString& displayName,
                                                                       bool isNotification)
{
    if (m_fileSystem == nullptr)
        return {key, html};

    // The body the project saved stands. Its key names an installed template
    // only while that template gives the same email: the template may have
    // been edited apart from the project (a field renamed in the form
    // renames it in the project's body alone), or deleted and its key taken
    // by another template since. Such a template is left alone and the
    // project's email becomes a template of its own, as one from another
    // computer does.
    const bool hasDesign =
        m_fileSystem->existsFile(m_fileSystem->pathTo(workingDesign(isNotification), false));
    const wxString same = templateGiving(key, html, hasDesign, isNotification);
    if (!same.empty()) {
        // Should applying fail, the project's own email stays the one in use.
        wxString installed;
        return {same, applied(same, isNotification, installed) ? installed : html};
    }

    // A design made in Talvio lies in the working folder: keep all of it by
    // packing it as a template archive and importing that. The key comes
    // from the project file, so it names the archive only when it is a
    // plain file name.
    if (hasDesign) {
        const bool keyIsFileName = !key.empty() && ThemeSettingsAdapter::isPlainFileName(key);
        const wxString stem = keyIsFileName ? key : wxString(kDefaultStem);
        const wxString archive = m_fileSystem->pathTo(PathTempDir, true) + stem + ".qve";
        m_fileSystem->compressToEmailTemplate(workingFolder(isNotification), archive);
        const wxString imported = importEmailOK(archive, isNotification);
        if (!imported.empty())
            return {imported, html};
        // The archive was refused (no usable email in the design): keep at
        // least the body, as for a plain custom email.
    }

    return {newTemplate(displayName, html, wxString(), isNotification), html};
}
