#pragma once
// The project core's link to the Zentra hosting service: signing in to read
// the user's accounts, and the upload of a published form or of an automated
// export, with the progress and the result reported through IGui.
//
// The adapter also owns the process's diagnostic log: its start-up starts the
// base library and opens the trace log (written to "qvlog.txt" in the log
// folder when the logging preference is on); its release closes both again.
//
// Threading: Init, Release, the starts, cancel, retry and replace run on the
// main thread. The client's callbacks run on the single worker thread of the
// adapter's transfer engine, and so do the account reading, the
// published-form check (a blocking GET) and, after a sign-in, the upload
// start. One lock guards the state both threads touch (mode, credentials,
// stored texts, accounts); it is held only to read or write them, never
// across an IGui report (those wait for the main thread) nor across a call
// into the client.
//
// The password is kept in memory for the running sign-in or transfer and
// goes only to the client and to the stored hosting account; it is never
// logged nor shown.

#include "ProjectTypes.h"
#include "ZentraReportText.h"

#include <wx/string.h>

#include <mutex>
#include <vector>

class IGui;
class ONDFileList;
class Ondo;
class ProjectManager;
class QVFtpWorker;

// One hosting account of the user that can hold forms, as the service
// described it at sign-in.
struct SZentraUserAccounts {
    wxString publish_url;
    long id = -1;
    wxString status;
    bool forms_activated = false;
    wxString forms_url;
    wxString form_tab_url;
    bool has_reached_forms_limit = false;
};

class QVZentraAdapter {
public:
    // Codes of IGui::applyAccountResult.
    static constexpr int kAccountsFound = 0;
    static constexpr int kNoAccountForForms = -1;
    static constexpr int kWrongAccount = -2;
    static constexpr int kNoConnection = -3;
    // The service answered the sign-in with an error of its own (not its
    // refusal of the user's name or password); the text is its words, one
    // line each, as the publish window shows them.
    static constexpr int kServiceError = -4;

    QVZentraAdapter();
    // Releases whatever Init started.
    ~QVZentraAdapter();
    QVZentraAdapter(const QVZentraAdapter&) = delete;
    QVZentraAdapter& operator=(const QVZentraAdapter&) = delete;

    // Starts the base library, opens the trace log under the manager's log
    // folder (the file is written only when `loggingActivated` is true, and
    // only then does the trace log make a target of its own, for the
    // application's log window), and makes the engine and the client.
    // Called once, by the ProjectManager constructor.
    void Init(IGui* gui, ProjectManager* manager, const bool& loggingActivated);
    // Closes on the service a transaction a publish still holds open there
    // (waiting a few seconds at most for the service to take it), deletes
    // the client and the engine, closes the trace log and stops the base
    // library; does nothing when Init did not run or Release ran already.
    void Release();

    // Signs in to read the accounts of the user. With `keepMode` false this
    // is the publishing panel's sign-in (its answer goes to
    // applyAccountResult); with true it is the first step of a transfer.
    void ZentraStartGetAccountInfo(const wxString& user, const wxString& password,
                                   const bool& keepMode);
    // Starts a publish (automated false) or the upload of an automated export
    // from `uploadFolder`, showing the publish window.
    void ZentraStartTransfer(const wxString& user, const wxString& password, const long& accountId,
                             const wxString& formsAddress, const wxString& uploadFolder,
                             const bool& automated, const int& resourcesVersion,
                             const wxString& localFolder, ExportType type);
    // Stops the transfer; every later report of it is dropped, and the
    // answers its requests still wait for (a sign-in's) are given up, so that
    // none of them acts on the next transfer. Returns the client's answer.
    int CancelZentraTransfer(bool flag);
    // Starts the current transfer again from the sign-in.
    void RetryZentraTransfer();
    // Whether a file of the publish last started (in any of its attempts)
    // was sent to the service: a publish that ends without success then
    // leaves part of the form there.
    bool filesUploaded() const;
    // The folder on this computer an automated export that has not
    // finished wrote for the transfer last started (its pages show a form
    // that is not on the service); empty after a finished one, and for a
    // publish.
    wxString unfinishedLocalFolder() const;
    // The user agreed to replace the form already published at the address.
    // 1 when the upload started, else 0.
    int ReplaceZentraForm();
    // An address the service announced at sign-in under this name; empty
    // when there is none.
    wxString GetZentraUrl(const wxString& name) const;
    // A new sign-in with the stored credentials in transfer mode.
    void ZentraSynchronization();

    // Adds every folder and file below `folder` to the upload list, relative
    // to `root`, with the project's name and language and the resources
    // version of the current transfer. False when there is no list or the
    // folder cannot be opened.
    bool GetZentraFileListToUpload(ONDFileList* list, const wxString& folder, const wxString& root);
    // The shared file names Init filled in.
    const std::vector<wxString>& sharedFileNames() const { return m_sharedFiles; }

    // The client's callbacks; `data` is the adapter.
    static void OnZentraConnect(int kind, size_t job, const wxString& text, void* data);
    static void OnZentraTransaction(int kind, size_t job, const wxString& text, void* data);
    static void OnZentraFinished(int kind, size_t job, const wxString& text, void* data);
    static void OnZentraOutput(int kind, size_t job, const wxString& text, void* data);
    static void OnZentraJobStatus(int state, size_t job, const wxString& text, void* data);

private:
    // Reaches the internals for the tests of the upload start.
    friend struct QVZentraAdapterTestPeer;

    // ModeClosing: an upload failed and the client is closing its
    // transaction; the window hears of the failure (and may offer Retry)
    // only once the close has ended, so that the close's own answer cannot
    // be taken for the end of a transfer retried meanwhile. ModeFailed: the
    // transfer ended with a failure the window shows; only further lines of
    // the same error answer are added.
    enum Mode {
        ModeLookUp = 0,
        ModeTransfer = 1,
        ModeCancelled = 2,
        ModeClosing = 3,
        ModeFailed = 4
    };

    // Reads the account reply into m_accounts; 0, -1 or -2 with `list` the
    // account list text or the address the answer shows.
    int SortZentraAccounts(const wxString& reply, wxString& list);
    // Whether another form answers at the form's address; `noForm` is set
    // when no form does. Each folder the form may have is asked in turn;
    // the first where a form answers becomes the form's folder.
    bool CheckRemoteUID(bool& noForm);
    // The name of the folder the form is published to (under m_lock).
    wxString formFolderLocked() const;
    // 1 when the upload started, else 0. `attempt`: the start or retry the
    // caller acts for; a later one (or a cancel) meanwhile starts nothing.
    int StartZentraUpload(const long& accountId, unsigned attempt);
    // The failure's lines and heading in the publish window: the service's
    // or the connection's words made readable and, once the upload had
    // started, every file of the form that did not reach the service, by
    // its place in the form. A refused file makes the failure a refusal.
    void PrintErrorMsg(const wxString& text, ZentraFailure failure);
    // PrintErrorMsg, then the window offers Retry; later reports of this
    // transfer are dropped.
    void failTransfer(const wxString& text, ZentraFailure failure);
    // The start or retry running now.
    unsigned attempt() const;

    void connectReport(int kind, const wxString& text);
    void transactionReport(int kind, const wxString& text);
    void finishedReport(int kind, const wxString& text);
    void outputReport(int kind, const wxString& text);
    void accountResultInTransfer(const wxString& text, unsigned attempt);
    // An error answer on the connect callback during a transfer: the
    // service's refusal of the user's name or password is told as such,
    // any other error as the service's.
    void connectErrorInTransfer(const wxString& text);
    // Whether the service's error lines refuse the user's name or password.
    static bool refusesCredentials(const wxString& text);
    // The look-up ends with this result of applyAccountResult; later
    // reports of it are dropped.
    void lookUpFailed(int result, const wxString& text);
    // In ModeClosing: the close has ended one way or another.
    void closedAfterFailure();
    // A handled reply's feedback: a file the service stored is announced.
    void jobStatusReport(const wxString& text);
    void uploadFinished();
    void storeHostingAccount(const wxString& user, const wxString& password, const wxString& list);

    Mode mode() const;
    void setMode(Mode mode);
    wxString homePageAddress() const;
    wxString apiBaseAddress() const;

    QVFtpWorker* m_engine = nullptr;
    Ondo* m_client = nullptr;
    IGui* m_gui = nullptr;
    ProjectManager* m_manager = nullptr;
    bool m_baseStarted = false;
    bool m_traceOpened = false;

    mutable std::mutex m_lock; // guards everything below
    Mode m_mode = ModeLookUp;
    // Files the service confirmed since the publish started.
    size_t m_filesUploaded = 0;
    // A file of the publish was sent, confirmed or not: the service may
    // hold it.
    bool m_filesSent = false;
    // The running transfer's upload has finished.
    bool m_finished = false;
    // Counts the starts, retries and cancels: what a callback started for
    // one of them does not act on a later one.
    unsigned m_attempt = 0;
    // The upload of the running attempt has started: its files are named
    // when it fails.
    bool m_uploadStarted = false;
    // The error lines shown for the failure of the running attempt.
    std::vector<wxString> m_shownErrorLines;
    wxString m_user;
    wxString m_password; // never logged
    // The forms address of the form's account, as the sign-in gave it.
    wxString m_formsUrl;
    // The address of the folder the form is published to.
    wxString m_formAddress;
    long m_accountId = -1;
    int m_resourcesVersion = 0;
    bool m_formsLimitReached = false;
    bool m_automated = false;
    ExportType m_exportType = ExportPublish;
    // One entry per folder the form may have on the service, in the order
    // the check looks at them, each with the page texts that name it.
    struct FormFolder {
        wxString name;
        wxString embedCode;
        wxString publishHtml;
        wxString publishHead;
        wxString lightboxBody;
        wxString lightboxHead;
    };
    std::vector<FormFolder> m_folders;
    // The entry of m_folders the form is published to: where the check
    // found a form, else the first.
    size_t m_folderChosen = 0;
    std::vector<SZentraUserAccounts> m_accounts;
    wxString m_uploadFolder;
    wxString m_localFolder;
    std::vector<wxString> m_sharedFiles;
    // Read from the project on the main thread when a transfer starts, so
    // the worker never asks the project core for them.
    wxString m_language;
    wxString m_formUid;
};
