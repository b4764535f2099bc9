/*
 * Derives folder names and addresses from project names. Names are put into composed Unicode form
 * (NFC), so that two spellings that look alike lead to one folder.
 */
#include "ZentraFormFolder.h"

#include "QVUtils.h"

#include <glib.h>

#include <memory>

wxString ZentraComposedName(const wxString& text)
{
    const std::string bytes = WxStrToStr(text);
    if (bytes.empty())
        return text;
    // A NUL byte would end the text for the normaliser: such a name keeps
    // what it is rather than losing its tail.
    if (bytes.find('\0') != std::string::npos)
        return text;
    const std::unique_ptr<gchar, decltype(&g_free)> composed(
        g_utf8_normalize(bytes.data(), static_cast<gssize>(bytes.size()), G_NORMALIZE_NFC),
        &g_free);
    // The normaliser gives null for text that is not valid UTF-8; the name then stays unchanged.
    if (!composed)
        return text;
    const wxString result = StrToWxStr(composed.get());
    return result.empty() ? text : result;
}

wxString ZentraFormFolderName(const wxString& projectName)
{
    return ZentraComposedName(projectName);
}

std::vector<wxString> ZentraFormFolderCandidates(const wxString& projectName)
{
    std::vector<wxString> folders;
    if (projectName.empty())
        return folders;
    folders.push_back(ZentraFormFolderName(projectName));
    // A name holding "e" plus a combining accent gives two candidates, composed form first; an
    // already composed name gives one.
    if (projectName != folders.front())
        folders.push_back(projectName);
    return folders;
}

wxString ZentraFormFolderAddress(const wxString& formsAddress, const wxString& folder)
{
    return formsAddress + encodeUrlChars(folder) + "/";
}
