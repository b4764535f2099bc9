#include "ONDMsgFactory.h"

#include "ONDJsonMsg.h"

ONDMsgFactory::ONDMsgFactory() = default;
void ONDMsgFactory::Init(const wxString&, const wxString&, const wxString&, Ondo* owner,
                         const wxString&, const wxString&, const SSyncData* syncRequest,
                         const std::string&)
{
    client = owner;
    syncData = syncRequest;
}
std::string ONDMsgFactory::MakeConnectMsg()
{
    return std::string();
}
std::string ONDMsgFactory::MakeFetchUserInfoMsg()
{
    return std::string();
}
std::string ONDMsgFactory::MakeCreateAccountMsg()
{
    return std::string();
}
std::string ONDMsgFactory::MakeManifestMsg(ONDFileList*, size_t, int64_t, int64_t)
{
    return std::string();
}
std::string ONDMsgFactory::MakeDownloadFolderMsg(int64_t, const wxString&, bool, int)
{
    return std::string();
}
std::string ONDMsgFactory::MakeRequestUploadMsg(FileItem*, bool, const wxString&)
{
    return std::string();
}
std::string ONDMsgFactory::MakeCloseSessionMsg(EReasonCode)
{
    return std::string();
}
std::string ONDMsgFactory::MakeFetchDirListingMsg(int64_t, const wxString&)
{
    return std::string();
}
std::string ONDMsgFactory::MakeGetFileMsg(int64_t, const wxString&)
{
    return std::string();
}
std::string ONDMsgFactory::MakeDeleteMsg(int64_t, const wxString&, bool)
{
    return std::string();
}
std::string ONDMsgFactory::MakeMoveMsg(int64_t, const wxString&, const wxString&)
{
    return std::string();
}
std::string ONDMsgFactory::MakeCreateDirMsg(int64_t, const wxString&, bool, const wxString&)
{
    return std::string();
}
bool ONDMsgFactory::MakeCommandMsg(int64_t, int, const std::string&, std::string&)
{
    return false;
}
void ONDMsgFactory::AddApplicationInfo(ONDJsonMsg&) {}
void ONDMsgFactory::AddFileItem(FileItem*, Json::Value&) {}
std::string ONDMsgFactory::AddApplicationInfo() const
{
    return std::string();
}
void ONDMsgFactory::AddJsonSupplement(ONDJsonMsg&) const {}
std::string ONDMsgFactory::Write(const ONDJsonMsg&) const
{
    return std::string();
}
