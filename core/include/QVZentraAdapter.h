#pragma once
// The project core's link to the Zentra hosting service: signing in to read
// the user's accounts, and the upload of a published form or of an automated
// export, with the progress and the result reported through IGui.
//
// The adapter also owns the process's diagnostic log: its start-up starts the
// base library and opens the trace log (written to "qvlog.txt" in the log
// folder when the logging preference is on); its release closes both again.
//
// This build has no hosting-service client yet. Every sign-in and upload
// therefore ends the way a failed connection ends: the sign-in reports "no
// connection" to the publishing panel, a transfer shows the connection error
// in the publish window and offers Retry. Nothing ever reports a success.
//
// Everything runs on the main thread while there is no client; the IGui
// reports used here may also be called from a worker thread (IGui.h).

#include "ProjectTypes.h"

#include <wx/string.h>

class IGui;
class ProjectManager;

class QVZentraAdapter {
public:
    // Codes of IGui::applyAccountResult.
    static constexpr int kAccountsFound = 0;
    static constexpr int kNoAccountForForms = -1;
    static constexpr int kWrongAccount = -2;
    static constexpr int kNoConnection = -3;

    QVZentraAdapter();
    // Releases whatever Init started.
    ~QVZentraAdapter();
    QVZentraAdapter(const QVZentraAdapter&) = delete;
    QVZentraAdapter& operator=(const QVZentraAdapter&) = delete;

    // Starts the base library and opens the trace log under the manager's
    // log folder; the file is written only when `loggingActivated` is true,
    // and only then does the trace log make a target of its own, for the
    // application's log window. Called once, by the ProjectManager
    // constructor.
    void Init(IGui* gui, ProjectManager* manager, const bool& loggingActivated);
    // Closes the trace log and stops the base library; does nothing when
    // Init did not run or Release ran already.
    void Release();

    // Reads the accounts of the user. With `keepMode` false this is the
    // publishing panel's sign-in (its answer goes to applyAccountResult);
    // with true it is the first step of a transfer.
    void ZentraStartGetAccountInfo(const wxString& user, const wxString& password,
                                   const bool& keepMode);
    // Starts a publish (automated false) or the upload of an automated export
    // from `uploadFolder`, showing the publish window.
    void ZentraStartTransfer(const wxString& user, const wxString& password, const long& accountId,
                             const wxString& formsAddress, const wxString& uploadFolder,
                             const bool& automated, const int& resourcesVersion,
                             const wxString& localFolder, ExportType type);
    // Stops the transfer; every later report of it is dropped. Returns the
    // client's answer, 0 when there is no transfer to stop.
    int CancelZentraTransfer(bool flag);
    // Starts the current transfer again from the sign-in.
    void RetryZentraTransfer();
    // The user agreed to replace the form already published at the address.
    // 1 when the upload started, else 0.
    int ReplaceZentraForm();
    // An address the service announced at sign-in under this name; empty
    // when there is none.
    wxString GetZentraUrl(const wxString& name) const;

private:
    enum Mode { ModeLookUp = 0, ModeTransfer = 1, ModeCancelled = 2 };

    // How a transfer ends when the service cannot be reached.
    void failTransfer();

    IGui* m_gui = nullptr;
    ProjectManager* m_manager = nullptr;
    bool m_baseStarted = false;
    bool m_traceOpened = false;

    Mode m_mode = ModeLookUp;
    wxString m_user;
    wxString m_password; // never logged
    long m_accountId = -1;
    wxString m_formsAddress;
    wxString m_uploadFolder;
    wxString m_localFolder;
    bool m_automated = false;
    int m_resourcesVersion = 0;
    ExportType m_exportType = ExportPublish;
};
