#include "DataControl.h"

#include "Desktop.h"
#include "ProductNames.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"

#include <limits>

namespace qvsettings {

namespace {

const wxString kCsvExtension = ".csv";

bool endsWithCsv(const wxString& name)
{
    return name.Lower().EndsWith(kCsvExtension);
}

} // namespace

DataControl::~DataControl()
{
    if (m_view)
        m_view->detach();
}

void DataControl::setView(IDataPanelView* view)
{
    m_view = view;
}

wxString DataControl::defaultCsvName() const
{
    // The window may ask before the panel was ever loaded.
    if (m_manager)
        return m_manager->getLocalizedString(LS_CSV_FILE_NAME);
    return wxGetTranslation("form-results.csv");
}

wxString DataControl::safeCsvName(const wxString& typed, const wxString& defaultName)
{
    // The server writes every submission into this file, so nothing in the
    // name may pick its folder or how the web server treats it: a name like
    // "results.php" or "results.php.csv" would be run as a script by some
    // servers. Only the final ".csv" stays an extension; other dots become
    // hyphens, as blanks do.
    // Blanks around the name are no part of it; inside it they become
    // hyphens by the rule.
    wxString stem = ProjectManager::parseFilename(wxString(typed).Trim(true).Trim(false));
    if (endsWithCsv(stem))
        stem.RemoveLast(kCsvExtension.length());
    stem.Replace(".", "-");
    if (stem.empty()) {
        stem = ProjectManager::parseFilename(defaultName);
        if (endsWithCsv(stem))
            stem.RemoveLast(kCsvExtension.length());
        stem.Replace(".", "-");
        if (stem.empty())
            stem = "form-results";
    }
    return stem + kCsvExtension;
}

std::int32_t DataControl::portValue(const wxString& text)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    auto it = text.begin();
    while (it != text.end() && (*it == ' ' || *it == '\t'))
        ++it;
    for (; it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (static_cast<std::int64_t>(c.GetValue()) - '0');
        if (value > largest)
            return static_cast<std::int32_t>(largest);
    }
    return static_cast<std::int32_t>(value);
}

void DataControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    if (!m_manager || !m_view)
        return;
    const DataSettings* data = m_manager->formSettingsAdapter()->getDataSettings();
    if (!data)
        return;

    wxString info = m_manager->getLocalizedString(LS_CSV_SAVING_INFO);
    info.Replace("{0}", wxGetTranslation(QVProduct::Name));
    m_view->setSavingInfo(info);

    DataPanelValues values;
    values.saveTextFile = data->save_file.is_present;
    values.filename = data->save_file.filename;
    values.saveDatabase = data->save_database.is_present;
    values.server = data->save_database.server;
    values.port = wxString::Format("%d", data->save_database.port);
    values.username = data->save_database.username;
    values.password = data->save_database.password;
    values.databaseName = data->save_database.database;
    values.tableName = data->save_database.tablename;
    m_view->setValues(values);
    // Loading shows the stored state; the editor page already knows it, so
    // it is not told again.
    m_view->endEditing();
    updateEnabledStates();
}

void DataControl::updateEnabledStates()
{
    const DataPanelValues values = m_view->values();
    m_view->setFilenameEnabled(values.saveTextFile);
    m_view->setDatabaseFieldsEnabled(values.saveDatabase);
}

std::unique_ptr<DataSettings> DataControl::dataFromInterface()
{
    auto data = std::make_unique<DataSettings>();
    const DataPanelValues values = m_view ? m_view->values() : DataPanelValues();
    data->save_file.is_present = values.saveTextFile;
    data->save_file.filename = safeCsvName(values.filename, defaultCsvName());
    data->save_database.is_present = values.saveDatabase;
    data->save_database.server = values.server;
    data->save_database.port = portValue(values.port);
    data->save_database.username = values.username;
    data->save_database.password = values.password;
    data->save_database.database = values.databaseName;
    data->save_database.tablename = values.tableName;
    return data;
}

void DataControl::apply()
{
    if (!m_manager || !m_view)
        return;
    std::unique_ptr<DataSettings> data = dataFromInterface();
    // The field shows the name the server will use.
    if (m_view->values().filename != data->save_file.filename)
        m_view->setFilename(data->save_file.filename);
    m_manager->formSettingsAdapter()->setDataSettings(data.get());
}

void DataControl::applyWhileEditing()
{
    if (!m_manager || !m_view)
        return;
    m_manager->formSettingsAdapter()->setDataSettings(dataFromInterface().get());
}

void DataControl::verifyCsvName()
{
    if (m_view && m_view->values().filename.empty())
        m_view->setFilename(defaultCsvName());
}

void DataControl::controlTextDidEndEditing()
{
    verifyCsvName();
}

void DataControl::enableSaveFile()
{
    if (!m_view)
        return;
    m_view->endEditing();
    m_view->setFilenameEnabled(m_view->values().saveTextFile);
}

void DataControl::enableDatabase()
{
    if (!m_view)
        return;
    m_view->endEditing();
    const bool on = m_view->values().saveDatabase;
    m_view->setDatabaseFieldsEnabled(on);
    if (!on && m_manager)
        m_manager->disabledDatabase();
}

void DataControl::filenameEntered()
{
    if (!m_view)
        return;
    m_view->setFilename(ProjectManager::parseFilename(m_view->values().filename));
}

void DataControl::launchZentraDashboard()
{
    qvdesktop::openAddress(wxString::FromUTF8(QVWeb::helpAddress(kDashboardPath)));
}

void DataControl::showdDataHelp()
{
    qvdesktop::openAddress(wxString::FromUTF8(QVWeb::helpAddress(kHelpPath)));
}

} // namespace qvsettings
