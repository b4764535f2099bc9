#pragma once
// The Saving Data panel of the form settings window: whether the form
// application on the server keeps each submission in a CSV file, in a MySQL
// database, or both, with the file's name and the database connection.
//
// Main thread only. The controls are the only working copy of the settings:
// the panel reads the data-saving group when it loads and hands a new one
// back when the window applies its panels.

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>

namespace qvsettings {

// What the panel's controls hold, as the user sees them. The port is the
// field's text; the controller reads the number out of it.
struct DataPanelValues {
    bool saveTextFile = false;
    wxString filename;
    bool saveDatabase = false;
    wxString server;
    wxString port;
    wxString username;
    wxString password;
    wxString databaseName;
    wxString tableName;
};

class DataControl;

// The panel's controls. The password field masks what it holds.
class IDataPanelView {
public:
    virtual ~IDataPanelView() = default;
    // The controller is going away: the controls stop reporting to it.
    virtual void detach() {}
    // The line telling where the text file goes.
    virtual void setSavingInfo(const wxString& text) = 0;
    virtual void setValues(const DataPanelValues& values) = 0;
    virtual DataPanelValues values() const = 0;
    virtual void setFilename(const wxString& name) = 0;
    virtual void setFilenameEnabled(bool enabled) = 0;
    // The six fields of the database connection share one state.
    virtual void setDatabaseFieldsEnabled(bool enabled) = 0;
    // Ends any editing going on in the panel's fields, as leaving the field
    // would.
    virtual void endEditing() = 0;
};

class DataControl : public SettingsPanel {
public:
    DataControl() = default;
    ~DataControl() override;
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // The view is not owned; null detaches it (the panel then shows nothing
    // and `dataFromInterface` answers the defaults of an empty panel).
    void setView(IDataPanelView* view);

    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    // As apply, but the file name field keeps what is typed there.
    void applyWhileEditing() override;
    // The values of the controls, with the data file name made safe for the
    // server: cleaned by the project's file-name rule, never empty and always
    // a ".csv" file.
    std::unique_ptr<DataSettings> dataFromInterface();

    // An empty data file name becomes the default one.
    void verifyCsvName();

    // --- actions of the controls ---------------------------------------------
    // The text-file box was switched.
    void enableSaveFile();
    // The database box was switched; switching it off tells the editor page.
    void enableDatabase();
    // The file name was committed (Enter): the project's file-name rule
    // cleans it in the field.
    void filenameEntered();
    // Editing of any of the panel's text fields ended.
    void controlTextDidEndEditing();
    // The links: the hosting service's forms dashboard and the help article.
    void launchZentraDashboard();
    void showdDataHelp();

    // The data file name the server gets for what the user typed: the
    // project's file-name rule, the default name when nothing is left, and
    // ".csv" added unless the name already ends in it (in any case).
    static wxString safeCsvName(const wxString& typed, const wxString& defaultName);
    // The port number in the text: its leading digits after any blanks, 0
    // when there are none, the largest number when they run past it.
    static std::int32_t portValue(const wxString& text);

    static constexpr const char* kDashboardPath = "/zentra/dashboard/forms/";
    static constexpr const char* kHelpPath = "/help/articles/1046/";

private:
    wxString defaultCsvName() const;
    void updateEnabledStates();

    IDataPanelView* m_view = nullptr;
};

} // namespace qvsettings
