#include "ThemeSettingsAdapter.h"

#include "QVUtils.h"

#include <json/json.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr const char* kManifestKey = "tarnwick_theme_manifest";

// The member `key` of `parent` (an object, or null for "absent"), or null.
const Json::Value* memberOf(const Json::Value* parent, const char* key)
{
    if (parent == nullptr || !parent->isObject())
        return nullptr;
    return parent->find(key, key + std::strlen(key));
}

// An object member: `out` becomes the object, or null when the member is
// missing or null. False for any other kind of value.
bool objectMember(const Json::Value* parent, const char* key, const Json::Value*& out)
{
    out = nullptr;
    const Json::Value* value = memberOf(parent, key);
    if (value == nullptr || value->isNull())
        return true;
    if (!value->isObject())
        return false;
    out = value;
    return true;
}

// A text member: strings as they are, numbers and flags in their JSON text
// form, `whenMissing` for a missing or null member. False for an object or
// an array.
bool textMember(const Json::Value* parent, const std::string& key, wxString& out,
                const wxString& whenMissing = wxString())
{
    const Json::Value* value = memberOf(parent, key.c_str());
    if (value == nullptr || value->isNull()) {
        out = whenMissing;
        return true;
    }
    switch (value->type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        out = StrToWxStr(value->asString());
        return true;
    default:
        return false;
    }
}

// Appends the plug-in's list under `key` as ["a","b"]. A member that is no
// array adds nothing; elements that are not texts are left out but still
// decide which element is the last one.
void appendList(const Json::Value& plugin, const char* key, wxString& out)
{
    const Json::Value* list = memberOf(&plugin, key);
    if (list == nullptr || !list->isArray())
        return;
    out += "[";
    const Json::ArrayIndex size = list->size();
    for (Json::ArrayIndex i = 0; i < size; ++i) {
        const Json::Value& element = (*list)[i];
        if (!element.isString())
            continue;
        out += "\"";
        out += StrToWxStr(element.asString());
        out += "\"";
        if (i + 1 < size)
            out += ",";
    }
    out += "]";
}

bool parseDocument(const wxString& descriptor, Json::Value& document)
{
    const std::string text = WxStrToStr(descriptor);
    if (text.empty())
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::string errors;
    std::istringstream in(text);
    try {
        return Json::parseFromStream(builder, in, &document, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

} // namespace

void ThemeSettingsAdapter::setLanguage(const wxString& language)
{
    m_language = language;
}

ThemeSettings ThemeSettingsAdapter::addThemeSettings(const wxString& descriptor,
                                                     const wxString& themeName)
{
    ThemeSettings settings;
    if (initThemeSettingsStructure(descriptor, &settings))
        m_themes[themeName] = settings;
    return settings;
}

bool ThemeSettingsAdapter::initThemeSettingsStructure(const wxString& descriptor,
                                                      ThemeSettings* settings) const
{
    if (settings == nullptr || descriptor.empty())
        return false;

    Json::Value document;
    if (!parseDocument(descriptor, document))
        return false;
    if (!document.isNull() && !document.isObject())
        return false;

    const Json::Value* manifest = nullptr;
    const Json::Value* description = nullptr;
    const Json::Value* application = nullptr;
    const Json::Value* preview = nullptr;
    if (!objectMember(&document, kManifestKey, manifest) ||
        !objectMember(manifest, "description", description) ||
        !objectMember(manifest, "target_application", application) ||
        !objectMember(manifest, "preview", preview))
        return false;

    // Filled on a copy so that a refused descriptor leaves the record as it was.
    ThemeSettings read = *settings;
    ThemeSettings::Description& d = read.description;
    ThemeSettings::Application& a = read.application;

    if (!textMember(description, "display_name_" + WxStrToStr(m_language), d.displayName))
        return false;
    if (d.displayName.empty() && !textMember(description, "display_name", d.displayName))
        return false;
    if (!textMember(description, "theme_css", d.themeCss) ||
        !textMember(description, "version", d.version) ||
        !textMember(description, "pub_date", d.pubDate) ||
        !textMember(description, "creator", d.creator) ||
        !textMember(description, "type", d.type, "standard") ||
        !textMember(application, "id", a.id) || !textMember(application, "name", a.name) ||
        !textMember(application, "minVersion", a.minVersion) ||
        !textMember(application, "maxVersion", a.maxVersion) ||
        !textMember(preview, "main", read.mainPreview))
        return false;

    // The display name becomes a folder of the user's images and the
    // preview image a member the archive tool extracts.
    if (!isPlainFileName(d.displayName) || !isPlainFileName(read.mainPreview))
        return false;

    const Json::Value* plugins = memberOf(manifest, "plugins");
    if (plugins != nullptr && !plugins->empty()) {
        if (!plugins->isObject())
            return false;
        // Object members come in byte order of their keys.
        for (auto it = plugins->begin(); it != plugins->end(); ++it) {
            const Json::Value& plugin = *it;
            if (plugin.isNull())
                continue;
            if (!plugin.isObject())
                return false;
            appendList(plugin, "js", read.pluginsJs);
            appendList(plugin, "css", read.pluginsCss);
        }
    }

    *settings = read;
    return true;
}

bool ThemeSettingsAdapter::describesUsableTheme(const wxString& descriptor) const
{
    ThemeSettings settings;
    return initThemeSettingsStructure(descriptor, &settings) &&
           !settings.description.themeCss.empty();
}

std::map<wxString, ThemeSettings> ThemeSettingsAdapter::getThemeSettings() const
{
    return m_themes;
}

ThemeSettings ThemeSettingsAdapter::getValueForKey(const wxString& themeName)
{
    return m_themes[themeName];
}

bool ThemeSettingsAdapter::hasValueForKey(const wxString& themeName) const
{
    return m_themes.find(themeName) != m_themes.end();
}

bool ThemeSettingsAdapter::setDisplayName(const wxString& themeName, const wxString& displayName)
{
    const auto found = m_themes.find(themeName);
    if (found == m_themes.end())
        return false;
    found->second.description.displayName = displayName;
    return true;
}

bool ThemeSettingsAdapter::themesFoundForType(const wxString& type) const
{
    for (const auto& [name, settings] : m_themes)
        if (settings.description.type == type)
            return true;
    return false;
}

bool ThemeSettingsAdapter::isPlainFileName(const wxString& name)
{
    if (name.find('/') != wxString::npos || name.find('\\') != wxString::npos)
        return false;
    if (name == "..")
        return false;
    return !name.StartsWith("-");
}
