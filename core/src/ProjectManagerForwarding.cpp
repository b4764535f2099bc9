// Name filters for texts the user types, and the small services the windows
// and the editor page reach through the project manager.

#include "ProjectManager.h"
#include "RuleParser.h"

#include <json/json.h>
#include <wx/wxcrt.h>

namespace {

// Classification follows wxIsalnum, so which characters outside ASCII count as letters depends on
// the current locale.
bool isLetterOrDigit(wxUniChar c)
{
    return wxIsalnum(static_cast<wxChar>(c.GetValue())) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Name filters

wxString ProjectManager::parseFilename(const wxString& text)
{
    wxString result;
    for (wxUniChar c : text) {
        if (isLetterOrDigit(c) || c == '-' || c == '.')
            result += c;
        else if (c == ' ')
            result += '-';
    }
    return result;
}

// Returns true as soon as one character of the forbidden set is found, so true means the text is
// to be refused. Empty text gives false.
bool ProjectManager::hasNoValidChars(const wxString& text)
{
    static const wxString invalid = "\"&*/:<>?\\|";
    for (wxUniChar c : text)
        if (invalid.Find(c) != wxNOT_FOUND)
            return true;
    return false;
}

// Rewrites the caller's string in place. A comma becomes the separating space while typed spaces
// are dropped, so "a, b_c" ends as "a b_c" with a single space. Unlike parseFilename, ':' and '_'
// are kept.
void ProjectManager::stringByBrackes(wxString& text)
{
    wxString result;
    for (wxUniChar c : text) {
        if (isLetterOrDigit(c) || c == '-' || c == '.' || c == ':' || c == '_')
            result += c;
        else if (c == ',')
            result += ' ';
    }
    text = result;
}

// ---------------------------------------------------------------------------
// Components and data

SettingsAdapter* ProjectManager::settingsAdapter()
{
    return &m_settings;
}

FormSettingsAdapter* ProjectManager::formSettingsAdapter()
{
    return &m_formSettings;
}

ThemeSettingsAdapter* ProjectManager::themeSettingsAdepter()
{
    // Runs on every call before the pointer is handed out, so code reading m_themeSettings
    // directly does not get this preparation.
    prepareThemes();
    return &m_themeSettings;
}

TLVTemplatesAdapter* ProjectManager::tlvTemplatesAdapter()
{
    return &m_tlvTemplates;
}

const PaymentGeneralData& ProjectManager::getPaymentGeneralData() const
{
    return m_paymentData;
}

const PaymentGatewayData& ProjectManager::getPaymentGatewayData(int index) const
{
    // Only 1 and 2 select their own entry. Any other index, negative ones included, falls back to
    // entry 0, so the array is never read out of range.
    if (index == 1 || index == 2)
        return m_gateways[index];
    return m_gateways[0];
}

wxString ProjectManager::getLocalizedString(const LocalizationStringsCodes& code)
{
    return m_localization.getString(code);
}

wxString ProjectManager::getApplicationLanguage() const
{
    return m_language;
}

// ---------------------------------------------------------------------------
// Editor page services

wxString ProjectManager::validateConditionalRule(const wxString& rule) const
{
    RuleParser parser;
    // Starting from an empty object means the page still receives "{}" when the parser adds
    // nothing.
    Json::Value result(Json::objectValue);
    parser.ParseRule(WxStrToStr(rule), result);

    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer put the whole value on one line.
    builder["indentation"] = "";
    std::string text = Json::writeString(builder, result);
    // One line, ended by a line feed, as the page expects.
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return StrToWxStr(text);
}

wxString ProjectManager::obfuscateString(const wxString& text) const
{
    return ObfuscateString(text, QV_OBFUSCATION_SHIFT);
}

void ProjectManager::disabledDatabase()
{
    m_gui->disabledDatabase();
}

void ProjectManager::disabledMailNotif()
{
    m_gui->disabledMailNotif();
}

void ProjectManager::refreshEditor()
{
    m_gui->refreshEditor();
}

wxString ProjectManager::copyImageToTempDir(const wxString& path)
{
    return m_fileSystem->copyFileToImagesInTempDir(path);
}

void ProjectManager::copyFolderNewItems(const wxString& destination, const wxString& source)
{
    m_fileSystem->copyFolderNewItems(destination, source);
}

// ---------------------------------------------------------------------------
// Folders

wxString ProjectManager::getLogDir()
{
    return m_fileSystem->pathTo(PathLogDir, false);
}

wxString ProjectManager::getResourceFolder()
{
    return m_fileSystem->pathTo(PathUserDir, false);
}

wxString ProjectManager::getImagesResourceFolder()
{
    return m_fileSystem->pathTo(PathUserImages, false);
}
