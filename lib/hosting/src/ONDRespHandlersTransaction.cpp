// The reply handlers of an upload transaction: the manifest's decisions, a
// single upload request and the answer to a file upload.

#include "ONDRespHandlersTransaction.h"

#include "FileItem.h"
#include "ONDFileList.h"
#include "Ondo.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <set>

namespace {

wxString fromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

} // namespace

// Applies the service's decision for each file of a manifest: upload it, keep it with the reason
// of its refusal, or drop it from the list. Afterwards one summary goes to the owner and FillQueue
// is called for what comes next.
bool ONDRespHandler_Transaction::DoIt()
{
    ONDFileList* list = m_client->m_fileList;
    if (!ValidateMsg()) {
        // This code leaves the list untouched and is passed on as a failure. Other errors are
        // recorded on the job's items, and the reply then counts as handled.
        if (HasErrorCode(135))
            return false;
        if (list) {
            list->UpdateStateAndError(m_jobNumber, FIS_ANSWERED, 1);
            // A reply can fail validation without listing an error; a default reason is recorded
            // then, as front() on an empty list is undefined.
            const SResponseError first = m_errors.empty() ? SResponseError() : m_errors.front();
            list->SetReasonByJob(m_jobNumber, first.code, first.severity,
                                 fromUtf8(first.description));
        }
        m_client->FillQueue(m_requestId);
        return true;
    }
    if (!list)
        return false;

    wxString summary;
    bool report = false;
    // The kind follows the worst severity seen: severity 1 raises it to 3, severity 2 to 4, and 4
    // is not lowered again. Severities 2 and then 1 give 4; a reply with only severity 3 stays at
    // 9.
    OND_RESULTCODE kind = 9;
    std::set<uint64_t> answered;
    // Held to the end of the method, because the positions found below are used directly and must
    // not be changed by another thread in between.
    ONDFileList::Locker listLock(*list);
    // Done before the decisions are read: the search for forgotten items below looks for this
    // state together with the job number.
    list->UpdateStateAndError(m_jobNumber, FIS_ANSWERED, 0);

    const Json::Value& files = m_response["files"];
    if (m_response.isMember("files") && files.isArray()) {
        for (Json::ArrayIndex i = 0; i < files.size(); ++i) {
            const Json::Value& element = files[i];
            const uint64_t id = static_cast<uint64_t>(MemberInt(element, "id"));
            // Noted before the decision is carried out, so an item whose upload could not be
            // started still counts as answered.
            answered.insert(id);
            // A missing code means upload, as does any value but 0. Only an explicit 0 declines
            // the file.
            const bool upload =
                !element.isMember("upload_code") || MemberInt(element, "upload_code") != 0;
            if (upload) {
                if (!SubmitItemForUpload(id, MemberText(element, "upload_url"))) {
                    list->SetErrorById(id, -1);
                } else if (element.isMember("upload_name")) {
                    // The service may choose another name for the file. It is stored only after
                    // the item was submitted, and only if the item is still in the list.
                    ONDFileList::Position position;
                    if (list->FindFileItemById(id, position))
                        (*position)->uploadName = MemberText(element, "upload_name");
                }
                continue;
            }
            const int64_t severity = MemberInt(element, "reason_severity");
            // A declined file with a severity was refused and stays in the list with its reason.
            // Without one, or with severity 0, there is nothing to upload and the item is removed
            // further down.
            if (element.isMember("reason_severity") && severity != 0) {
                list->SetReasonById(id, static_cast<int32_t>(MemberInt(element, "reason_code")),
                                    static_cast<int32_t>(severity),
                                    fromUtf8(MemberText(element, "reason_description")));
                if (!summary.empty())
                    summary += "\n";
                summary += list->GetReasonDescr(id);
                report = true;
                if (severity == 2)
                    kind = 4;
                else if (kind != 4 && severity == 1)
                    kind = 3;
                continue;
            }
            // The item is looked up before its removal, since the feedback takes the path from it.
            // The type test keeps a reason code sent as text out of the comparison.
            ONDFileList::Position position;
            if (element.isMember("reason_code") && element["reason_code"].isIntegral() &&
                MemberInt(element, "reason_code") == 2 && list->FindFileItemById(id, position)) {
                Json::Value feedback(Json::objectValue);
                feedback["action"] = "add";
                // The path is written with forward slashes on every platform and carries the last
                // part too, so "name" stays empty: "a/b" becomes "/a/b".
                feedback["path"] =
                    "/" + std::string((*position)->fileName.GetFullPath(wxPATH_UNIX).utf8_str());
                feedback["name"] = "";
                feedback["folder"] = 1;
                feedback["size"] = 0;
                feedback["date"] = static_cast<Json::Int64>(FeedbackNow());
                feedback["zentra_account"] =
                    static_cast<Json::Int64>(m_client->m_syncData.accountId);
                m_client->ReportOutput(10, static_cast<size_t>(m_client->m_syncData.requestId),
                                       fromUtf8(WriteCompact(feedback)));
            }
            if (!RemoveItemFromListById(id))
                list->SetErrorById(id, -1);
            m_client->m_bytesDone = list->GetCumulativeUploadedCount();
            m_client->m_fileBytesDone = 0;
            m_client->m_fileBytes = 0;
            // A removed item adds no text, so a reply that only drops items is reported with kind
            // 9 and an empty summary.
            report = true;
        }
    }

    // An item the reply says nothing about would wait for ever and keep the
    // transaction open: it fails, and the owner hears of it.
    std::vector<uint64_t> forgotten;
    // The ids are gathered first and the items changed in a second loop. If the reply has no
    // "files" array, no id was answered, and each item of this job still in this state fails.
    for (FileItem* item : list->items)
        if (item->jobNumber == m_jobNumber && item->state == FIS_ANSWERED &&
            answered.count(item->id) == 0)
            forgotten.push_back(item->id);
    for (uint64_t id : forgotten) {
        list->SetErrorById(id, -1);
        list->SetReasonById(id, -1, 2, _("The service gave no answer for this file."));
        if (!summary.empty())
            summary += "\n";
        summary += list->GetReasonDescr(id);
        report = true;
        kind = 4;
    }

    if (report)
        m_client->ReportOutput(kind, m_jobNumber, summary);
    m_client->FillQueue(m_requestId);
    return true;
}

// ---------------------------------------------------------------------------

bool ONDRespHandler_Upload::ValidateMsg()
{
    if (!ONDRespHandler::ValidateMsg())
        return false;
    // 0 is a valid answer, so the value alone can't show that the field was sent; its presence is
    // tested as well. An address is required only for code 1.
    const int64_t code = MemberInt(m_response, "upload_code");
    if (!m_response.isMember("upload_code") || (code != 0 && code != 1)) {
        m_errorText = "Missing \"upload_code\" field or code is outof range.";
        return false;
    }
    if (code == 1 && !m_response.isMember("upload_url")) {
        m_errorText = "Missing \"upload_url\" field.";
        return false;
    }
    return true;
}

// Carries out the answer for a single file: code 1 submits the item by its id, code 0 removes it
// by its job number. Here the code must be present, whereas a manifest reply without one means
// upload.
bool ONDRespHandler_Upload::DoIt()
{
    if (!ValidateMsg())
        return false;
    if (MemberInt(m_response, "upload_code") == 1)
        return SubmitItemForUpload(static_cast<uint64_t>(MemberInt(m_response, "id")),
                                   MemberText(m_response, "upload_url"));
    return RemoveItemFromList();
}

bool ONDRespHandler_Upload::RemoveItemFromList()
{
    ONDFileList* list = m_client->m_fileList;
    if (list && list->RemoveFileItemByJob(m_jobNumber)) {
        // The number of files left is counted again from the list, not lowered by one, so it
        // agrees with what the list holds.
        m_client->m_filesLeft = static_cast<int64_t>(list->GetCount(true));
        m_client->m_currentFile.clear();
        return true;
    }
    m_errorText =
        wxString::Format("Could not locate file item associated with job number \"%u\" for "
                         "deletion.",
                         static_cast<unsigned>(m_jobNumber));
    return false;
}

// ---------------------------------------------------------------------------

bool ONDRespHandler_AfterUpload::DoIt()
{
    // ValidateMsg is not called here, so a reply that reports an error gets as far as the branch
    // below, where its reason is stored with the file. A failed upload still returns true, because
    // it has been recorded.
    Json::Value feedback(Json::objectValue);
    if (!MakeJsonFeedback("add", feedback))
        return false;
    ONDFileList* list = m_client->m_fileList;
    const Json::Value& status = m_response["status"];
    if (status.isString() && status.asString() == "success") {
        feedback["status"] = "success";
        // If the item is gone, the result is still written for the owner, but the method fails and
        // leaves the counters as they are.
        if (!list->RemoveFileItemByJob(m_jobNumber)) {
            m_errorText =
                wxString::Format("Could not locate file item associated with job number \"%u\" "
                                 "for deletion.",
                                 static_cast<unsigned>(m_jobNumber));
            m_result = fromUtf8(WriteCompact(feedback));
            return false;
        }
    } else {
        feedback["status"] = "failed";
        const Json::Value& errors = m_response["errors"];
        if (errors.isArray() && !errors.empty()) {
            // Only the first error is kept, both with the item and in the feedback, even if the
            // service lists several.
            const Json::Value& first = errors[0];
            const auto code = static_cast<int32_t>(MemberInt(first, "error_code"));
            const std::string description = MemberText(first, "error_description");
            list->SetReasonByJob(m_jobNumber, code,
                                 static_cast<int32_t>(MemberInt(first, "error_severity")),
                                 fromUtf8(description));
            feedback["error_code"] = code;
            feedback["error_description"] = description;
        } else {
            // Without a reason the failed item would still count as waiting
            // and the transaction would never close.
            list->SetError(m_jobNumber, -1);
        }
    }
    // Written after both branches, so that the text includes the status and, for a failure, the
    // code and description.
    m_result = fromUtf8(WriteCompact(feedback));
    m_client->m_filesLeft = static_cast<int64_t>(list->GetCount(true));
    m_client->m_currentFile.clear();
    return true;
}
