// The reply handlers of the sign-in and of the end of a transaction.

#include "ONDRespHandlersSession.h"

#include "ONDMsgFactory.h"
#include "Ondo.h"

#include <wx/intl.h>

namespace {

// The length is passed along, so text with an embedded zero byte is not cut there. Bytes that are
// not valid UTF-8 give an empty string.
wxString fromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

} // namespace

// ---------------------------------------------------------------------------

bool ONDRespHandler_Connect::ValidateMsg()
{
    if (!ONDRespHandler::ValidateMsg())
        return false;
    if (!m_response.isMember("actions")) {
        m_errorText = "Missing \"actions\" field.";
        return false;
    }
    return true;
}

// Takes the addresses from the reply and carries the sign-in one message further: a known user
// asks for the account information, an unknown one for a new account. The result is true only when
// that next message got a job number, since errors come back as negative codes.
bool ONDRespHandler_Connect::DoIt()
{
    if (!ValidateMsg())
        return false;
    // Both maps are emptied before they are filled, so addresses from an earlier reply do not mix
    // with those of this one.
    m_client->m_actionMap.clear();
    m_client->m_urlMap.clear();
    const Json::Value& actions = m_response["actions"];
    if (actions.isArray())
        for (const Json::Value& action : actions)
            m_client->ActionMapAdd(static_cast<int>(MemberInt(action, "id")),
                                   MemberText(action, "url"));
    // Unlike "actions", this list is optional. If it fills m_urlMap, a later Connect skips the
    // connect message and asks for the account information directly.
    const Json::Value& urls = m_response["urls"];
    if (urls.isArray())
        for (const Json::Value& url : urls)
            m_client->m_urlMap[MemberText(url, "id")] = MemberText(url, "path");
    if (!m_client->m_user.empty())
        return m_client->GetAccountInfo(m_requestId) >= 0;
    if (!m_client->m_msgFactory)
        return false;
    return m_client->SendMsgBuffer(m_client->m_msgFactory->MakeCreateAccountMsg(),
                                   OND_MSG_CREATE_ACCOUNT, ONDS_CONNECTING, m_requestId, wxString(),
                                   1, 0) >= 0;
}

// ---------------------------------------------------------------------------

bool ONDRespHandler_CreateAccount::ValidateMsg()
{
    if (!ONDRespHandler::ValidateMsg())
        return false;
    if (!m_response.isMember("user_account") || !m_response.isMember("zentra_account")) {
        m_errorText = "Missing \"account\" field.";
        return false;
    }
    return true;
}

// Continues where the connect handler had no user: the new account becomes the client's user, then
// the account information is requested in its name.
bool ONDRespHandler_CreateAccount::DoIt()
{
    if (!ValidateMsg())
        return false;
    const Json::Value& account = m_response["user_account"];
    // Must come before the next message: SetUser rebuilds the client's address with the new
    // credentials, and SendMsgBuffer sends to that address.
    m_client->SetUser(fromUtf8(MemberText(account, "email_address")),
                      fromUtf8(MemberText(account, "password")));
    // The new password stays in the client: result texts carry no secret.
    m_result = "user_account\t" + m_client->m_user + "\t***";
    if (!m_client->m_msgFactory)
        return false;
    return m_client->SendMsgBuffer(m_client->m_msgFactory->MakeFetchUserInfoMsg(),
                                   OND_MSG_USER_INFO, ONDS_CONNECTING, m_requestId, wxString(), 1,
                                   0) >= 0;
}

// ---------------------------------------------------------------------------

bool ONDRespHandler_UserInfo::ValidateMsg()
{
    if (!ONDRespHandler::ValidateMsg())
        return false;
    if (!m_response.isMember("zentra_accounts")) {
        m_errorText = "Missing \"zentra_accounts\" field.";
        return false;
    }
    return true;
}

// Last step of the sign-in. It replaces the known accounts, writes them to m_result and moves the
// client to ONDS_READY where the state allows it.
bool ONDRespHandler_UserInfo::DoIt()
{
    if (!ValidateMsg())
        return false;
    const Json::Value& user = m_response["user_account"];
    // A reply without a group keeps the group id known so far.
    if (user.isObject() && user.isMember("group_id"))
        m_client->m_groupId = static_cast<int>(MemberInt(user, "group_id"));

    // A reply without a list of accounts names none: the accounts of an
    // earlier sign-in are not kept, and the sign-in still ends, with a result
    // that holds no account.
    m_client->m_slugsMap.clear();
    const Json::Value& accounts = m_response["zentra_accounts"];
    if (accounts.isArray()) {
        for (const Json::Value& account : accounts)
            m_client->SlugsMapAdd(
                static_cast<int>(MemberInt(account, "id")), MemberText(account, "slug"),
                MemberText(account, "publish_url"), MemberText(account, "stream_url"),
                MemberText(account, "site_url"), MemberText(account, "shop_url"),
                MemberText(account, "storage_url"), MemberText(account, "forms_url"),
                MemberText(account, "albums_url"), MemberText(account, "api_url"),
                MemberText(account, "status"));
    }

    if (m_client->m_config.jsonResults) {
        m_result = fromUtf8(WriteCompact(m_response));
    } else {
        // Six fields follow for each account, every one ended by a tab, with nothing more between
        // accounts: two accounts give 1 + 2 * 6 = 13 fields.
        m_result = "hosting_accounts\t";
        if (accounts.isArray()) {
            for (const Json::Value& account : accounts) {
                m_result +=
                    wxString::Format("%lld\t", static_cast<long long>(MemberInt(account, "id")));
                m_result += fromUtf8(MemberText(account, "publish_url")) + "\t";
                m_result += fromUtf8(MemberText(account, "status")) + "\t";
                m_result += fromUtf8(MemberText(account, "type")) + "\t";
                m_result += wxString::Format(
                    "%lld\t", static_cast<long long>(MemberInt(account, "expires_on")));
                // Only the text "y" counts as activated. A missing field, a boolean or any other
                // text gives "no_stream".
                const Json::Value& stream = account["stream_activated"];
                m_result +=
                    (stream.isString() && stream.asString() == "y") ? "stream\t" : "no_stream\t";
            }
        }
    }
    // The account information can also be fetched after the sign-in, so a client that is
    // connected, downloading or waiting for its manifest's answer keeps its state.
    const OND_CLIENT_STATE state = m_client->m_state;
    if (state != ONDS_READY && state != ONDS_CONNECTED && state != ONDS_DOWNLOADING &&
        state != ONDS_MANIFEST_SENT)
        m_client->SetState(ONDS_READY);
    return true;
}

// ---------------------------------------------------------------------------

bool ONDRespHandler_TransactionClose::ValidateMsg()
{
    // A refused close is reported to the owner here, because DoIt only returns false and sends no
    // report of its own for it.
    if (ONDRespHandler::ValidateMsg())
        return true;
    m_client->CallOnFinishedCB(
        5, m_jobNumber,
        wxString(_("Transaction could not be closed as requested. The server reported:")) + "\n" +
            m_errorText);
    return false;
}

bool ONDRespHandler_TransactionClose::DoIt()
{
    if (!ValidateMsg())
        return false;
    // The acknowledgement says only that the reply was valid. Whether the transaction succeeded
    // goes to OnFinishedTransaction, and a missing status or one other than "success" counts as
    // failure.
    m_client->CallOnFinishedCB(1, m_jobNumber, _("Transaction close request acknowledged."));
    const Json::Value& status = m_response["status"];
    m_client->OnFinishedTransaction(status.isString() && status.asString() == "success", this);
    return true;
}

// ---------------------------------------------------------------------------

bool ONDRespHandler_Dummy::DoIt()
{
    // Registered for manifest replies while the client is closing: the reply is accepted without
    // starting an upload.
    return true;
}
