#pragma once
// The server list editor: the servers of the shared settings store in a
// table, one server's address, user, password, port and folders in fields,
// and a sheet that names a new server. Nothing in the application opens it;
// it works once it has been given a project core and a window.
//
// Main thread only, free of the GUI library: the window is reached through
// IServersView. The store's server list is a working copy that reaches the
// database when the project core goes.

#include <wx/string.h>

#include <optional>
#include <vector>

class ProjectManager;
struct DServer;

namespace qvsettings {

// What the fields show, as the user sees them. The port is the field's text.
struct ServerFields {
    wxString name;
    wxString url;
    wxString userName;
    wxString password;
    wxString port;
    wxString localDir;
    wxString remoteDir;
};

// The editor's window. What the controller sets is never reported back to it
// as if the user had done it.
class IServersView {
public:
    virtual ~IServersView() = default;
    // The controller is going away: the controls stop reporting to it.
    virtual void detach() {}
    // The table shows these names with that row selected (none: no row).
    virtual void setServerNames(const std::vector<wxString>& names,
                                std::optional<std::size_t> selected) = 0;
    virtual void setFields(const ServerFields& fields) = 0;
    virtual ServerFields fields() const = 0;
    // The new-server sheet, over the window, and its name field.
    virtual void showNewServerSheet() = 0;
    virtual void closeNewServerSheet() = 0;
    virtual wxString newServerName() const = 0;
};

class ServersControl {
public:
    ServersControl() = default;
    ~ServersControl();
    ServersControl(const ServersControl&) = delete;
    ServersControl& operator=(const ServersControl&) = delete;

    // Stores both (neither is owned), then loads the names. A null window
    // detaches the view.
    void setManager(ProjectManager* manager, IServersView* window);
    IServersView* window() const { return m_window; }

    // The names of the stored servers, in the store's order; a row selected
    // before stays selected while the table has that row.
    void loadServerArray();
    // Loads the names and shows the selected server.
    void restore();
    // The fields of the server of the selected row; with no row selected the
    // fields stay as they are.
    void showDataForSelectedServer();
    void dataForInterface(const DServer& server);
    // The fields into a record; the port is the field's number.
    void dataFromInterface(DServer& server) const;

    // --- actions ---------------------------------------------------------------
    void showNewServerSheet();
    // The sheet's OK: it goes, then the server named in it is added.
    void endNewServerSheet();
    void cancelNewServerSheet();
    // The server named in the sheet goes at the top of the table, selected
    // (the server shown before is saved first), and into the store.
    void addServer();
    // Removes the server named in the name field.
    void delServer();
    // Does nothing: the editor connects nowhere.
    void connectToServer() {}
    // The user selected a row of the table (none: the selection was cleared).
    // The fields, which still show the server selected before, are saved
    // under the name they show; then the newly selected server is shown.
    void serverListSelectionDidChange(std::optional<std::size_t> row);

    // --- state, for the view and the tests ------------------------------------
    const std::vector<wxString>& serverArray() const { return m_serverArray; }
    std::optional<std::size_t> selectedRow() const { return m_selectedRow; }

private:
    void saveShownServer();
    void showTable();

    std::vector<wxString> m_serverArray;
    ProjectManager* m_manager = nullptr;
    IServersView* m_window = nullptr;
    std::optional<std::size_t> m_selectedRow;
};

} // namespace qvsettings
