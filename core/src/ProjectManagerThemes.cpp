// Themes, the project templates menu, option lists, time zones and lightbox
// themes.

#include "ProjectManager.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <iterator>

namespace {

wxString joinLines(const std::vector<wxString>& items)
{
    wxString text;
    for (const wxString& item : items) {
        if (!text.empty())
            text += "\n";
        text += item;
    }
    return text;
}

wxString joinKeys(const std::map<wxString, wxString>& map)
{
    std::vector<wxString> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return joinLines(keys);
}

} // namespace

// ---------------------------------------------------------------------------
// Themes

void ProjectManager::initThemes()
{
    for (const auto& [descriptorPath, themeName] : m_fileSystem->populateThemeDescriptors())
        registerTheme(m_fileSystem->loadThemeDescriptor(descriptorPath), themeName);
    populateThumbsThemesImages();
    m_themesPrepared = true;
}

void ProjectManager::prepareThemes()
{
    if (!m_themesPrepared)
        initThemes();
}

// One theme asked about before the list is made: its descriptor alone is
// read, from the installed file of that name. The thumbnails wait for the
// list.
void ProjectManager::registerThemeOnDemand(const wxString& name)
{
    // A theme is a file of the themes folder: a name with a folder in it is
    // none.
    if (m_themesPrepared || name.empty() || name.Find('/') != wxNOT_FOUND ||
        m_themeSettings.hasValueForKey(name))
        return;
    const wxString installed = m_fileSystem->pathTo(PathUserThemes, true) + name;
    if (!m_fileSystem->existsFile(installed))
        return;
    const auto [descriptorPath, themeName] = m_fileSystem->populateThemeDescriptor(installed);
    if (themeName == name)
        registerTheme(m_fileSystem->loadThemeDescriptor(descriptorPath), themeName);
}

void ProjectManager::registerTheme(const wxString& descriptor, const wxString& themeName)
{
    m_themeSettings.addThemeSettings(descriptor, themeName);
    if (!m_themeSettings.hasValueForKey(themeName))
        return;
    const wxString given = m_fileSystem->getThemeGivenName(themeName);
    if (!given.empty())
        m_themeSettings.setDisplayName(themeName, given);
}

wxString ProjectManager::distinctThemeName(const wxString& name, const wxString& themeName) const
{
    const std::map<wxString, ThemeSettings> themes = m_themeSettings.getThemeSettings();
    const auto taken = [&](const wxString& candidate) {
        return std::any_of(themes.begin(), themes.end(), [&](const auto& theme) {
            return theme.first != themeName &&
                   theme.second.description.displayName.CmpNoCase(candidate) == 0;
        });
    };
    wxString candidate = name;
    for (int number = 2; taken(candidate); ++number)
        candidate = wxString::Format("%s (%d)", name, number);
    return candidate;
}

void ProjectManager::populateThumbsThemesImages()
{
    for (const auto& [themeName, settings] : m_themeSettings.getThemeSettings()) {
        m_fileSystem->populateThumbsImages(themeName, settings.mainPreview);
        m_fileSystem->populateThemeResources(themeName, getThemeDisplayName(themeName));
    }
}

ThemeImport ProjectManager::importTheme(const wxString& file)
{
    // The file system installs a file only once it has passed every check,
    // its descriptor's included, and answers empty otherwise. The checks
    // here keep a theme that is not in the themes folder, or whose
    // descriptor is not the one of a usable theme, from being registered:
    // applying it would unpack nothing over the form's theme. The list is
    // made first, so the new theme joins a whole one, and a theme the file
    // system answers with that is listed already is one it found installed
    // with the very same bytes: it never writes over an installed theme.
    prepareThemes();
    ThemeImport result;
    const wxString installed = m_fileSystem->importTheme(file);
    if (installed.empty() || !m_fileSystem->existsFile(installed)) {
        wxLogWarning("The theme %s was not installed", file);
        return result;
    }
    const wxString fileName = m_fileSystem->lastComponentOfPath(installed);
    result.themeName = fileName;
    if (m_themeSettings.hasValueForKey(fileName)) {
        result.outcome = ThemeImport::AlreadyInstalled;
        result.displayName = getThemeDisplayName(fileName);
        return result;
    }
    const auto [descriptorPath, themeName] = m_fileSystem->populateThemeDescriptor(installed);
    const wxString descriptor = m_fileSystem->loadThemeDescriptor(descriptorPath);
    // Checked before registering: a record once kept would be offered by
    // the themes browser although the import failed.
    if (!m_themeSettings.describesUsableTheme(descriptor)) {
        wxLogWarning("The theme %s has no usable descriptor", file);
        result.themeName.clear();
        return result;
    }
    const ThemeSettings settings = m_themeSettings.addThemeSettings(descriptor, fileName);

    // Two themes shown alike could not be told apart, and would share one
    // picture folder: the new one is given a name of its own. A name file
    // left by an earlier theme of that file name goes.
    const wxString own = settings.description.displayName;
    const wxString shown = distinctThemeName(own, fileName);
    if (!m_fileSystem->setThemeGivenName(fileName, shown == own ? wxString() : shown))
        wxLogWarning("The theme %s keeps the name \"%s\" after this run", fileName, own);
    m_themeSettings.setDisplayName(fileName, shown);
    result.displayName = shown;

    const wxString wanted = installedThemeFileName(m_fileSystem->lastComponentOfPath(file));
    if (fileName == wanted) {
        result.outcome = ThemeImport::Installed;
    } else {
        result.outcome = ThemeImport::InstalledBeside;
        result.takenName = wanted;
        result.takenDisplayName = getThemeDisplayName(wanted);
    }
    m_fileSystem->populateThumbsImages(fileName, settings.mainPreview);
    m_fileSystem->populateThemeResources(fileName, shown);
    return result;
}

wxString ProjectManager::themeImportNotice(const ThemeImport& import)
{
    LocalizationStringsCodes code = LS_THEME_IMPORTED;
    if (import.outcome == ThemeImport::InstalledBeside)
        code = LS_THEME_IMPORTED_BESIDE;
    else if (import.outcome == ThemeImport::AlreadyInstalled)
        code = LS_THEME_ALREADY_INSTALLED;
    else if (import.outcome != ThemeImport::Installed)
        return wxString();
    // In one pass: a name that reads like a placeholder stays as it is.
    const wxString values[] = {import.displayName, import.themeName, import.takenName,
                               import.takenDisplayName};
    const wxString text = getLocalizedString(code);
    wxString notice;
    for (size_t at = 0; at < text.length(); ++at) {
        const size_t index = at + 2 < text.length() && text[at] == '{' && text[at + 2] == '}'
                                 ? static_cast<size_t>(text[at + 1].GetValue() - '0')
                                 : std::size(values);
        if (index < std::size(values)) {
            notice += values[index];
            at += 2;
        } else {
            notice += text[at];
        }
    }
    return notice;
}

void ProjectManager::openTheme()
{
    m_gui->displayOpenTheme();
}

bool ProjectManager::openThemeOK(const wxString& themePath, bool recordUndo)
{
    wxString path = themePath;
    wxString fileName = m_fileSystem->lastComponentOfPath(path);

    // Themes of older versions were installed under other names. The older
    // file is the theme until the present one is installed: the start keeps
    // it until then.
    const std::map<wxString, wxString> oldThemes = getOldThemesFiles();
    const auto renamed = oldThemes.find(fileName.Lower());
    if (renamed != oldThemes.end() && path.EndsWith(fileName)) {
        const wxString present = path.Left(path.length() - fileName.length()) + renamed->second;
        if (m_fileSystem->existsFile(present) || !m_fileSystem->existsFile(path)) {
            path = present;
            fileName = renamed->second;
        }
    }

    if (path.empty())
        return false;
    if (path == m_themePath && m_themeOnScreen)
        return true;

    // The form's style folder is replaced only from a theme that unpacked
    // with one: a missing or damaged file leaves the form as it is, and
    // nothing to undo.
    if (!m_fileSystem->decompresTheme(path)) {
        wxLogWarning("The theme %s was not unpacked", path);
        m_gui->displayAlert(wxString::Format(
            _("The theme %s is missing or damaged and could not be applied."), fileName));
        return false;
    }
    // A copy that fails has told the user why and left the old folder.
    if (!m_fileSystem->copyResources(PathCompresTheme, PathTempTheme))
        return false;
    if (recordUndo)
        m_undo.pushUndo(TUndo(UndoTheme, m_themePath, path));

    // A registered theme is applied as registered; another one as its own
    // descriptor says, without registering it.
    ThemeSettings settings;
    registerThemeOnDemand(fileName);
    if (m_themeSettings.hasValueForKey(fileName))
        settings = m_themeSettings.getValueForKey(fileName);
    else
        m_themeSettings.initThemeSettingsStructure(
            m_fileSystem->loadThemeDescriptor(m_fileSystem->pathTo(PathCompresDescriptor, false)),
            &settings);
    // The page asks back which theme is in use (its type badge) while it
    // applies this one.
    m_themePath = path;
    m_themeOnScreen = true;
    m_gui->applyTheme(settings.description.themeCss, settings.pluginsJs, settings.pluginsCss);
    m_gui->updateThemeBrowserSelectedTheme();

    if (m_settings.showResponsiveTheme() && getThemeType(fileName) == "responsive")
        m_gui->displayResponsiveAlert();
    return true;
}

void ProjectManager::keepThemeNotApplied(const wxString& themePath)
{
    // A project that names no theme is given the themes folder: nothing to
    // keep.
    if (themePath.empty() || themePath == m_fileSystem->pathTo(PathUserThemes, false))
        return;
    m_themePath = themePath;
    m_themeOnScreen = false;
}

wxString ProjectManager::getThemeDisplayName(const wxString& name)
{
    registerThemeOnDemand(name);
    // Asking the adapter for an unknown name would register an empty theme.
    if (!m_themeSettings.hasValueForKey(name))
        return wxString();
    return m_themeSettings.getValueForKey(name).description.displayName;
}

wxString ProjectManager::getThemeType(const wxString& name)
{
    registerThemeOnDemand(name);
    if (!m_themeSettings.hasValueForKey(name))
        return wxString();
    return m_themeSettings.getValueForKey(name).description.type;
}

bool ProjectManager::themesFoundForType(const wxString& type)
{
    prepareThemes();
    return m_themeSettings.themesFoundForType(type);
}

wxString ProjectManager::GetThemeName()
{
    return m_fileSystem->lastComponentOfPath(m_themePath);
}

wxString ProjectManager::getOpenThemePath(const wxString& name)
{
    return m_fileSystem->pathTo(PathUserThemes, true) + name;
}

wxString ProjectManager::getThumbThemesPath()
{
    // Whoever looks at the thumbnails looks at the whole list.
    prepareThemes();
    return m_fileSystem->pathTo(PathThumbsDir, false);
}

wxString ProjectManager::getLocalThemesPath()
{
    return m_fileSystem->pathTo(PathUserThemes, false);
}

wxString ProjectManager::getImagesForThemeFolder()
{
    return m_fileSystem->pathTo(PathUserImages, false) + "/Themes/" +
           getThemeDisplayName(GetThemeName());
}

void ProjectManager::setDefaultTheme(const wxString& themePath)
{
    m_themePath = themePath;
}

void ProjectManager::addThemeSetting(const wxString& descriptorPath, const wxString& name)
{
    m_themeSettings.addThemeSettings(m_fileSystem->loadThemeDescriptor(descriptorPath), name);
}

// ---------------------------------------------------------------------------
// Project templates

void ProjectManager::loadTemplates()
{
    for (const auto& [path, toolTip] : m_fileSystem->getTemplatesInfo())
        m_gui->templateToTemplatesMenu(path, toolTip,
                                       isPaymentTemplate(m_fileSystem->lastComponentOfPath(path)));
}

// ---------------------------------------------------------------------------
// Option lists, time zones, lightbox themes

void ProjectManager::initOptionsListMap()
{
    m_optionLists = m_fileSystem->getOptionsListValues();
}

wxString ProjectManager::getOptionListsTitles() const
{
    return joinKeys(m_optionLists);
}

wxString ProjectManager::getValuesForListName(const wxString& title)
{
    return m_optionLists[title];
}

void ProjectManager::initTimeZonesMap()
{
    m_timeZones = m_fileSystem->getTimeZonesValues();
}

wxString ProjectManager::getTimezonesTitles() const
{
    return joinKeys(m_timeZones);
}

wxString ProjectManager::getValuesForTimezoneRegion(const wxString& region)
{
    return m_timeZones[region];
}

void ProjectManager::initColoboxThemes()
{
    m_colorBoxThemes = m_fileSystem->getColorBoxThemes();
}

wxString ProjectManager::getColorBoxThemes() const
{
    return joinLines(m_colorBoxThemes);
}

bool ProjectManager::useColorbox() const
{
    return m_formSettings.useColorbox();
}

int ProjectManager::getColorboxAutotime() const
{
    return m_formSettings.getColorboxAutotime();
}
