#pragma once
// The wx window of ServersControl: the table of server names beside the
// fields of the server selected, the add and delete buttons, and the sheet
// that names a new server. A thin view: the controller decides everything.
//
// Main thread only. Nothing in the application opens it. The window belongs
// to the toolkit; it lets the controller go when it goes, and the controller
// lets it go when the controller goes first.

#include "ServersControl.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

class ProjectManager;
class wxListBox;
class wxTextCtrl;

namespace qvdesktop {
class Sheet;
} // namespace qvdesktop

namespace qvsettings {

class ServersWindow : public wxDialog, public IServersView {
public:
    // The window's name among the top-level windows.
    static constexpr const char* kWindowName = "QuorvelServers";

    // Made hidden over `parent`; the controller gets the manager and the
    // window (setManager) and so loads the names.
    ServersWindow(wxWindow* parent, ServersControl& control, ProjectManager* manager);
    ~ServersWindow() override;

    // --- IServersView ----------------------------------------------------------
    void detach() override { m_control = nullptr; }
    void setServerNames(const std::vector<wxString>& names,
                        std::optional<std::size_t> selected) override;
    void setFields(const ServerFields& fields) override;
    ServerFields fields() const override;
    void showNewServerSheet() override;
    void closeNewServerSheet() override;
    wxString newServerName() const override;

    // --- for the tests ---------------------------------------------------------
    wxListBox* serverList() const { return m_serverList; }
    // The new-server sheet while it is up.
    qvdesktop::Sheet* newServerSheet() const { return m_sheet.get(); }

private:
    wxTextCtrl* field(const char* name, long style = 0);

    ServersControl* m_control;
    wxListBox* m_serverList = nullptr;
    wxTextCtrl* m_server = nullptr;
    wxTextCtrl* m_url = nullptr;
    wxTextCtrl* m_userName = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_puerto = nullptr;
    wxTextCtrl* m_localDir = nullptr;
    wxTextCtrl* m_remoteDir = nullptr;
    wxWeakRef<qvdesktop::Sheet> m_sheet;
    wxTextCtrl* m_nameNewServer = nullptr;
    // The name the sheet held when it went.
    wxString m_newServerName;
    bool m_quiet = false;
};

} // namespace qvsettings
