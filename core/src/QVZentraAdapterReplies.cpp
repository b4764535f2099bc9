// What the hosting adapter does with the client's reports: the account
// reply, the published-form check, the upload start, the file
// announcements, the errors and the end of an upload. Everything here runs
// on the engine's worker thread, except an upload start that the user's
// "replace" asks for on the main thread.

#include "BlockingGet.h"
#include "DServer.h"
#include "IGui.h"
#include "ONDFileList.h"
#include "Ondo.h"
#include "ProjectManager.h"
#include "QVZentraAdapter.h"
#include "SettingsAdapter.h"
#include "ZentraFormFolder.h"

#include <json/json.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <sstream>

namespace {

// The check waits on the worker thread, which nothing else needs meanwhile,
// but a publish must not hang on a silent host.
constexpr long kUidConnectSeconds = 10;
constexpr long kUidTotalSeconds = 30;

void logCallback(const char* name, const wxString& text)
{
    // The text goes in as an argument, never as the format, so a "%" in a
    // reply cannot be taken for a conversion.
    wxLogMessage("%s", wxString("\n --- START Zentra Callback ") + name + " ---\n" + text +
                           "\n --- END Zentra Callback " + name + " ---\n");
}

bool isErrorKind(int kind)
{
    return kind == 4 || kind == 5;
}

// Kinds of the client's reports.
constexpr int kServiceErrorsKind = 4; // connect: the service's error lines
constexpr int kPageKind = 5;          // output: a web page instead of a reply
constexpr int kTimeOutKind = 6;
constexpr int kProgressKind = 9;

// The service's error code for a user name or a password it does not know.
constexpr long kCredentialsRefused = 401;

long integerOf(const Json::Value& value)
{
    if (value.isIntegral())
        return static_cast<long>(value.asInt64());
    if (value.isString()) {
        long number = -1;
        return wxString::FromUTF8(value.asString()).ToLong(&number) ? number : -1;
    }
    return -1;
}

wxString textOf(const Json::Value& value)
{
    return value.isString() ? wxString::FromUTF8(value.asString()) : wxString();
}

bool parsedJson(const wxString& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text.utf8_string());
    // Past its nesting limit the reader throws instead of failing; this runs
    // on the transfer worker, where nothing would catch it.
    try {
        return Json::parseFromStream(builder, in, &root, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

} // namespace

void QVZentraAdapter::OnZentraConnect(int kind, size_t /*job*/, const wxString& text, void* data)
{
    logCallback("Connect", text);
    static_cast<QVZentraAdapter*>(data)->connectReport(kind, text);
}

void QVZentraAdapter::OnZentraTransaction(int kind, size_t /*job*/, const wxString& text,
                                          void* data)
{
    logCallback("Transaction", text);
    static_cast<QVZentraAdapter*>(data)->transactionReport(kind, text);
}

void QVZentraAdapter::OnZentraFinished(int kind, size_t /*job*/, const wxString& text, void* data)
{
    logCallback("Finished", text);
    static_cast<QVZentraAdapter*>(data)->finishedReport(kind, text);
}

void QVZentraAdapter::OnZentraOutput(int kind, size_t /*job*/, const wxString& text, void* data)
{
    logCallback("Output", text);
    static_cast<QVZentraAdapter*>(data)->outputReport(kind, text);
}

void QVZentraAdapter::OnZentraJobStatus(int /*state*/, size_t /*job*/, const wxString& text,
                                        void* data)
{
    logCallback("Job Status", text);
    static_cast<QVZentraAdapter*>(data)->jobStatusReport(text);
}

void QVZentraAdapter::connectReport(int kind, const wxString& text)
{
    const Mode now = mode();
    const unsigned current = attempt();
    if (now == ModeCancelled || m_gui == nullptr)
        return;
    if (now == ModeClosing) {
        // An error answer ends the close too (the client is idle again).
        if (isErrorKind(kind))
            closedAfterFailure();
        return;
    }
    if (now == ModeFailed) {
        // The service's errors come one report each, every report with the
        // lines before: the new ones join the list.
        if (kind == kServiceErrorsKind)
            PrintErrorMsg(text, ZentraFailure::ServiceError);
        return;
    }
    if (isErrorKind(kind)) {
        if (now == ModeLookUp)
            lookUpFailed(kind == kServiceErrorsKind && refusesCredentials(text) ? kWrongAccount
                                                                                : kServiceError,
                         text);
        else
            connectErrorInTransfer(text);
        return;
    }
    if (kind == kTimeOutKind) {
        if (now == ModeLookUp)
            lookUpFailed(kNoConnection, text);
        else
            failTransfer(text, ZentraFailure::NoAnswer);
        return;
    }
    if (text.empty())
        return;
    if (now == ModeLookUp) {
        wxString list;
        const int result = SortZentraAccounts(text, list);
        m_gui->applyAccountResult(result, list);
        return;
    }
    accountResultInTransfer(text, current);
}

bool QVZentraAdapter::refusesCredentials(const wxString& text)
{
    const std::vector<long> codes = ZentraErrorCodes(text);
    return std::find(codes.begin(), codes.end(), kCredentialsRefused) != codes.end();
}

void QVZentraAdapter::connectErrorInTransfer(const wxString& text)
{
    // Only the service's own refusal of the user's name or password sends
    // the user to the account settings; any other error is the service's,
    // told in the publish window.
    if (refusesCredentials(text))
        m_gui->applyAccountResult(kWrongAccount, homePageAddress());
    failTransfer(text, ZentraFailure::ServiceError);
}

void QVZentraAdapter::lookUpFailed(int result, const wxString& text)
{
    // One answer per sign-in: what the client reports of it afterwards (the
    // same page once more, the lines of further errors) is not shown again.
    setMode(ModeCancelled);
    wxString shown;
    if (result == kWrongAccount) {
        shown = homePageAddress();
    } else if (result == kServiceError) {
        // In the service's words, made readable as the publish window
        // makes them.
        for (const wxString& line : ZentraReadableLines(text))
            shown += (shown.empty() ? "" : "\n") + line;
    }
    m_gui->applyAccountResult(result, shown);
}

void QVZentraAdapter::accountResultInTransfer(const wxString& text, unsigned current)
{
    wxString list;
    if (SortZentraAccounts(text, list) < 0) {
        setMode(ModeFailed);
        m_gui->setNotification(_("Your account seem to be not valid. Please check your settings."));
        m_gui->finishedProgress(false);
        return;
    }
    bool noForm = false;
    const bool otherForm = CheckRemoteUID(noForm);
    // The check may hold this thread until its time-out; a user who
    // cancelled meanwhile, and maybe published again, is asked nothing
    // more for this attempt and gets no upload of it.
    if (mode() != ModeTransfer || attempt() != current)
        return;
    if (otherForm) {
        // The window asks; its answer comes back as ReplaceZentraForm or
        // CancelZentraTransfer on the main thread.
        m_gui->confirmReplaceForm();
        return;
    }
    bool limitReached = false;
    long accountId = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        limitReached = m_formsLimitReached;
        accountId = m_accountId;
    }
    if (noForm && limitReached) {
        setMode(ModeCancelled);
        if (m_client != nullptr)
            m_client->StopCurrentSync(false, 0);
        m_gui->diplayMaximunFormsForSlugReached();
        return;
    }
    StartZentraUpload(accountId, current);
}

void QVZentraAdapter::transactionReport(int kind, const wxString& text)
{
    const Mode now = mode();
    if (now == ModeCancelled || now == ModeFailed || m_gui == nullptr)
        return;
    if (now == ModeClosing) {
        closedAfterFailure();
        return;
    }
    if (!isErrorKind(kind))
        return;
    failTransfer(text, ZentraFailure::ServiceError);
}

void QVZentraAdapter::finishedReport(int kind, const wxString& text)
{
    const Mode now = mode();
    if (now == ModeCancelled || now == ModeFailed || m_gui == nullptr)
        return;
    if (now == ModeClosing) {
        closedAfterFailure();
        return;
    }
    if (kind == kTimeOutKind) {
        // The service stopped answering: said so in the publish window,
        // which offers Retry. No connection was missing, so the account
        // settings are not the place to look.
        if (now == ModeLookUp)
            lookUpFailed(kNoConnection, text);
        else
            failTransfer(text, ZentraFailure::NoAnswer);
        return;
    }
    if (isErrorKind(kind)) {
        if (now == ModeLookUp)
            lookUpFailed(kServiceError, text);
        else
            failTransfer(text, ZentraFailure::ServiceError);
        return;
    }
    if (now == ModeTransfer)
        uploadFinished();
}

void QVZentraAdapter::outputReport(int kind, const wxString& text)
{
    const Mode now = mode();
    if (now == ModeCancelled || now == ModeFailed || m_gui == nullptr)
        return;
    if (now == ModeClosing) {
        // Uploads still queued were cancelled; an error now is the close's.
        if (isErrorKind(kind))
            closedAfterFailure();
        return;
    }
    // The file being sent is not on the service yet: it is announced
    // once the service has confirmed it (jobStatusReport). But it may be
    // there even when its answer never comes.
    if (!isErrorKind(kind)) {
        if (now == ModeTransfer && kind == kProgressKind && m_client != nullptr &&
            !m_client->GetCurrentFile().empty()) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_filesSent = true;
        }
        return;
    }
    if (now == ModeLookUp) {
        // A web page comes again as the end of the dialog (finishedReport):
        // told once, there.
        if (kind == kPageKind)
            return;
        lookUpFailed(ZentraTextIsServiceAnswer(text) ? kServiceError : kNoConnection, text);
        return;
    }
    // The window hears of the failure only once the client has closed its
    // transaction: a Retry must find the client idle, and the close's answer
    // must not arrive in the middle of the retried transfer. All callbacks
    // run on the engine's one worker thread, so the close cannot answer
    // before the mode says it is awaited.
    setMode(ModeClosing);
    if (m_client != nullptr)
        m_client->StopCurrentSync(true, 0);
    // Named once the sync has stopped: its list then holds every file that
    // did not reach the service.
    PrintErrorMsg(text, kind == kPageKind || ZentraTextIsServiceAnswer(text)
                            ? ZentraFailure::ServiceError
                            : ZentraFailure::Connection);
    if (m_client == nullptr || m_client->GetState() != ONDS_CLOSING)
        closedAfterFailure();
}

void QVZentraAdapter::closedAfterFailure()
{
    setMode(ModeFailed);
    m_gui->finishedProgress(false);
}

void QVZentraAdapter::failTransfer(const wxString& text, ZentraFailure failure)
{
    setMode(ModeFailed);
    PrintErrorMsg(text, failure);
    m_gui->finishedProgress(false);
}

void QVZentraAdapter::jobStatusReport(const wxString& text)
{
    // A file the service confirmed arrived, also when the transfer then
    // fails (the confirmation may come with, or after, the failure).
    const Mode now = mode();
    if ((now != ModeTransfer && now != ModeClosing && now != ModeFailed) || m_gui == nullptr ||
        text.empty())
        return;
    // The client's feedback on a handled upload answer: "success" when the
    // service has stored the file, "failed" when it refused it.
    Json::Value feedback;
    if (!parsedJson(text, feedback) || !feedback.isObject() || feedback["action"] != "add" ||
        feedback["status"] != "success")
        return;
    const wxString name = textOf(feedback["name"]);
    if (name.empty())
        return;
    wxString project;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_filesUploaded;
        m_filesSent = true;
        project = formFolderLocked();
    }
    // Named by its place in the form: two files of one name in two folders
    // are two lines that say so.
    m_gui->setNotification(_("Uploaded file: ") +
                           ZentraPathWithinForm(textOf(feedback["path"]), name, project));
}

bool QVZentraAdapter::filesUploaded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_filesUploaded > 0 || m_filesSent;
}

wxString QVZentraAdapter::unfinishedLocalFolder() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_automated && !m_finished ? m_localFolder : wxString();
}

void QVZentraAdapter::uploadFinished()
{
    // Before the window hears of it: its end asks what is left behind.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
    }
    m_gui->setMessageProgress(_("The shop has been updated successfully."));
    m_gui->setNotification(_("Finished files synchronization."));
    m_gui->finishedProgress(true);

    bool automated = false;
    ExportType type = ExportPublish;
    wxString body, head, html, publishHead, folder, embed, address;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        automated = m_automated;
        type = m_exportType;
        if (m_folderChosen < m_folders.size()) {
            const FormFolder& chosen = m_folders[m_folderChosen];
            body = chosen.lightboxBody;
            head = chosen.lightboxHead;
            html = chosen.publishHtml;
            publishHead = chosen.publishHead;
            embed = chosen.embedCode;
        }
        folder = m_localFolder;
        address = m_formAddress;
    }
    if ((automated && type == ExportAutomatedLightbox) ||
        (!automated && type == ExportPublishLightbox))
        m_gui->displayColorboxExportWin(body, head, folder, type);
    else if (automated)
        m_gui->displayAutomatedExportWin(html, publishHead, folder);
    else
        m_gui->displayZentraPublishWin(embed, address);
}

void QVZentraAdapter::PrintErrorMsg(const wxString& text, ZentraFailure failure)
{
    wxString message;
    const std::string lastError = m_client != nullptr ? m_client->GetLastErrorText() : "";
    if (!lastError.empty())
        message = _("Error: ") + wxString::Format("%d", m_client->GetLastErrorCode()) + " " +
                  wxString::FromUTF8(lastError);
    else
        message = text;

    bool uploadStarted = false;
    wxString project;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        uploadStarted = m_uploadStarted;
        project = formFolderLocked();
    }
    // Once the upload has started, the files that did not reach the service
    // are named from its list, each by its place in the form; the client's
    // own lines about single files would name them again, by name alone.
    std::vector<Ondo::UnfinishedFile> files;
    if (uploadStarted && m_client != nullptr)
        files = m_client->GetUnfinishedFiles();
    std::vector<wxString> lines;
    for (const wxString& line : ZentraReadableLines(message))
        if (!uploadStarted || !ZentraIsFileLine(line))
            lines.push_back(line);
    size_t refused = 0;
    for (const Ondo::UnfinishedFile& file : files) {
        wxString reason = file.reason;
        if (!reason.empty())
            ++refused;
        else if (file.sent)
            reason = _("The service did not confirm the file.");
        else
            reason = _("The file did not reach the service.");
        lines.push_back(_("Error") + " \"" + ZentraPathWithinForm(file.folder, file.name, project) +
                        "\": " + reason);
    }
    if (lines.empty())
        lines.push_back(ZentraFailureHeading(ZentraFailure::Connection));
    if (refused > 0)
        failure = refused == 1 ? ZentraFailure::FileRefused : ZentraFailure::FilesRefused;

    for (const wxString& line : lines) {
        {
            // A line is told once per attempt, however many reports repeat it.
            std::lock_guard<std::mutex> lock(m_lock);
            if (std::find(m_shownErrorLines.begin(), m_shownErrorLines.end(), line) !=
                m_shownErrorLines.end())
                continue;
            m_shownErrorLines.push_back(line);
        }
        m_gui->setNotification(line);
    }
    m_gui->setMessageProgress(ZentraFailureHeading(failure));
}

int QVZentraAdapter::SortZentraAccounts(const wxString& reply, wxString& list)
{
    list.clear();
    long wanted = -1;
    wxString folder, user, password;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_accounts.clear();
        wanted = m_accountId;
        // Until the check has looked, the form's folder is the first it may
        // have.
        m_folderChosen = 0;
        folder = formFolderLocked();
        user = m_user;
        password = m_password;
    }

    Json::Value root;
    if (!parsedJson(reply, root) || !root.isObject() || !root["zentra_accounts"].isArray()) {
        list = homePageAddress();
        return kWrongAccount;
    }

    std::vector<SZentraUserAccounts> accounts;
    bool found = false;
    bool limitReached = false;
    wxString formsUrl;
    for (const Json::Value& element : root["zentra_accounts"]) {
        if (!element.isObject() || element["status"] != "active" ||
            element["forms_activated"] != "y")
            continue;
        SZentraUserAccounts account;
        account.id = integerOf(element["id"]);
        account.publish_url = textOf(element["publish_url"]);
        account.status = textOf(element["status"]);
        account.forms_activated = true;
        account.has_reached_forms_limit = element["has_reached_forms_limit"] == "y";
        account.forms_url = textOf(element["forms_url"]);
        account.form_tab_url = textOf(element["form_tab_url"]);
        if (account.id == wanted && !found) {
            found = true;
            formsUrl = account.forms_url;
            limitReached = account.has_reached_forms_limit;
        }
        accounts.push_back(account);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_accounts = accounts;
        if (found) {
            m_formsUrl = formsUrl;
            m_formAddress = ZentraFormFolderAddress(formsUrl, folder);
            m_formsLimitReached = limitReached;
        }
    }

    if (!accounts.empty() && (found || wanted == -1)) {
        for (const SZentraUserAccounts& account : accounts)
            list += account.forms_url + "\t" + wxString::Format("%ld", account.id) + "\n";
        storeHostingAccount(user, password, list);
        return kAccountsFound;
    }
    list = GetZentraUrl("settings");
    return kNoAccountForForms;
}

void QVZentraAdapter::storeHostingAccount(const wxString& user, const wxString& password,
                                          const wxString& list)
{
    SettingsAdapter* settings = m_manager != nullptr ? m_manager->settingsAdapter() : nullptr;
    if (settings == nullptr)
        return;
    DServer server;
    server.name = user;
    server.user = user;
    server.password = password;
    server.protocol = 7;
    server.comment = list;
    DServer existing;
    existing.name = user;
    existing.protocol = 7;
    if (settings->getServer(&existing))
        settings->updateServer(&server);
    else
        settings->addServer(&server);
    settings->setLastZentraValidUser(user);
}

wxString QVZentraAdapter::formFolderLocked() const
{
    return m_folderChosen < m_folders.size() ? m_folders[m_folderChosen].name : wxString();
}

bool QVZentraAdapter::CheckRemoteUID(bool& noForm)
{
    wxString formsUrl, uid;
    std::vector<wxString> folders;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        formsUrl = m_formsUrl;
        uid = m_formUid;
        for (const FormFolder& folder : m_folders)
            folders.push_back(folder.name);
    }
    // No form answered in any folder (a check that could not even be sent
    // leaves it open): the form goes to the first.
    bool nothingThere = true;
    for (size_t i = 0; i < folders.size(); ++i) {
        // A publish cancelled meanwhile looks no further.
        if (i > 0 && mode() != ModeTransfer)
            break;
        const wxString address = ZentraFormFolderAddress(formsUrl, folders[i]) + "uid.php";
        wxLogMessage("Checking UID from url: %s", address);
        BlockingGetRequest request;
        request.url = address.utf8_string();
        // No credentials go with this check, and a published form may sit at
        // a plain http address.
        request.allowPlainHttp = true;
        request.connectTimeoutSec = kUidConnectSeconds;
        request.totalTimeoutSec = kUidTotalSeconds;
        // The file holds one short uid; a peer that sends more is no answer.
        request.maxBodyBytes = size_t{1} << 20;
        const BlockingGetResult reply = blockingGet(request);
        if (!reply.started) {
            nothingThere = false;
            continue;
        }
        if (!reply.ok()) {
            wxLogMessage(
                "UID check failed when getting the  input stream with error: %d (status %ld)",
                reply.curlCode, reply.status);
            continue;
        }
        const wxString received = wxString::FromUTF8(reply.body.data(), reply.body.size());
        wxLogMessage("UID received: %s", received);
        wxLogMessage("UID internal: %s", uid);
        // A web page where the check file should be means no form is there.
        if (received.Contains("text/html"))
            continue;
        // A form is here: the publish goes to it, whichever form it is, so
        // that the addresses already given for it keep serving this name's
        // form.
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_folderChosen = i;
            m_formAddress = ZentraFormFolderAddress(formsUrl, folders[i]);
        }
        return received != uid;
    }
    if (nothingThere)
        noForm = true;
    return false;
}

int QVZentraAdapter::StartZentraUpload(const long& accountId, unsigned current)
{
    const auto stillThisAttempt = [&]() { return mode() == ModeTransfer && attempt() == current; };
    if (!stillThisAttempt() || m_client == nullptr || m_manager == nullptr)
        return 0;
    SSyncData request;
    request.accountId = accountId;
    request.options = SYNC_OPT_REASON_ONE;
    request.sourceKind = 6;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        request.sourcePath = m_uploadFolder;
    }
    request.destPath = "/";

    OND_RESULTCODE result = OND_TRANSACTIONINPROGRESS;
    ONDFileList* list = nullptr;
    {
        // The list is the client's: a cancel on the other thread deletes it
        // (StopCurrentSync). Under the client's lock from the moment it is
        // taken until the sync holds it, it cannot go while it is filled,
        // and a cancel either came before (and is seen here) or stops the
        // started sync. The client's own reports of these calls reach the
        // callbacks once the lock is let go, as they always do.
        Ondo::Guard clientLock(*m_client);
        if (!stillThisAttempt())
            return 0;
        list = m_client->EditFileList();
        if (list != nullptr) {
            list->totalSize = 0;
            GetZentraFileListToUpload(list, request.sourcePath, request.sourcePath);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_uploadStarted = true;
            }
            result = m_client->StartSync(&request);
        }
    }
    if (list != nullptr && result >= 0) {
        m_gui->setMessageProgress(_("Communicating with Zentra."));
        m_gui->setNotification(_("Uploading to Zentra..."));
        return 1;
    }

    wxString text;
    if (list == nullptr)
        text = _("An error has ocurred while connecting.");
    else if (result == OND_NOFILES)
        text = _("There are no files to upload.");
    else if (result == OND_NOVALIDSLUGID)
        text = _("Your site account seems to be not valid. Please check your settings.");
    else if (result == OND_NOTCONNECTED)
        text = _("There are no connection to Zentra. Please try again.");
    else if (result == OND_PREVIOUSTRANSACTION || result == OND_TRANSACTIONINPROGRESS)
        text = _("There is a connection already set to Zentra.");
    else if (result == OND_SLUGIDNOTFOUND || result == OND_NOSLUGID)
        text = _("Your account seem to be not valid. Please check your settings.");
    else if (result < OND_NOFILES)
        text = Ondo::GetErrorText(result);
    else
        text = _("An error has ocurred while connecting.");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mode = ModeFailed;
        // Refused before anything was sent: no file of it to name.
        m_uploadStarted = false;
    }
    m_client->StopCurrentSync(false, 0);
    m_gui->setNotification(text);
    m_gui->finishedProgress(false);
    return 0;
}
