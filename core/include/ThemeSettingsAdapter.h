#pragma once
// Theme descriptors: the "descriptor.json" every theme package carries, and
// the parsed descriptors of the installed themes, kept by theme name (the
// project core uses the package's file name).
//
// Descriptor layout, every member optional, all under the root key
// "tarnwick_theme_manifest":
//   description         display_name_<language>, display_name, theme_css,
//                       version, pub_date, creator, type ("standard" when
//                       missing; else e.g. "responsive")
//   target_application  id, name, minVersion, maxVersion
//   preview             main (the main preview image)
//   plugins             { <plug-in>: { "js": [..], "css": [..] }, ... }
//
// Theme packages are shared between users, so a descriptor is refused when
// its display name or preview image could reach outside the folder it is
// meant for (see ThemeSettingsAdapter::isPlainFileName), or when a member
// holds a value of the wrong kind.

#include <wx/string.h>

#include <map>

struct ThemeSettings {
    struct Description {
        wxString displayName;
        wxString themeCss;
        wxString version;
        wxString pubDate;
        wxString creator;
        wxString type;
    };
    struct Application {
        wxString id;
        wxString name;
        wxString minVersion;
        wxString maxVersion;
    };

    Description description;
    Application application;
    wxString mainPreview;
    // The plug-ins' script and style sheet names, one bracketed list per
    // plug-in in plug-in name order, each name in double quotes:
    // ["a.js"]["b.js","c.js"]. The editor page's js_apply_theme reads them.
    wxString pluginsJs;
    wxString pluginsCss;
};

class ThemeSettingsAdapter {
public:
    ThemeSettingsAdapter() = default;

    // The interface language picks the localised display name.
    void setLanguage(const wxString& language);

    // Parses the descriptor and, when it is accepted, keeps the record under
    // `themeName`, replacing an earlier one. Returns the record; all empty
    // when the descriptor was refused.
    ThemeSettings addThemeSettings(const wxString& descriptor, const wxString& themeName);

    // Fills `settings` from the descriptor; false, with `settings` as it
    // was, when the descriptor is empty, no JSON, of the wrong shape or
    // names an unsafe display name or preview image. The plug-in lists are
    // appended to, so pass a new record.
    bool initThemeSettingsStructure(const wxString& descriptor, ThemeSettings* settings) const;

    // Whether the descriptor makes a theme that can be applied: accepted by
    // initThemeSettingsStructure and naming a style sheet. Installing a
    // theme file and registering it both ask this, so a file is never kept
    // that would not be registered.
    bool describesUsableTheme(const wxString& descriptor) const;

    std::map<wxString, ThemeSettings> getThemeSettings() const;
    // The record of the name; a name without one gets an empty record,
    // which is kept and returned.
    ThemeSettings getValueForKey(const wxString& themeName);
    bool hasValueForKey(const wxString& themeName) const;
    // Shows the theme of that name under another display name; false when
    // no theme has the name.
    bool setDisplayName(const wxString& themeName, const wxString& displayName);
    // Whether any theme has exactly this type (case matters).
    bool themesFoundForType(const wxString& type) const;

    // A name that can safely stand for one file or folder inside a given
    // folder, also when handed to the archive tools: no "/" or "\", not
    // "..", not starting with "-" (which the tools would read as an option).
    // The empty name passes: it names nothing.
    static bool isPlainFileName(const wxString& name);

private:
    std::map<wxString, ThemeSettings> m_themes;
    wxString m_language;
};
