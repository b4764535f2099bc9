#pragma once
// The reply handlers of the operations on an account's remote files:
// listing, fetching, deleting, moving, making folders and downloading a
// folder page by page. Threading as ONDRespHandler.

#include "ONDRespHandler.h"

// 600100: the listing, with the request's account, as the result.
class ONDRespHandler_DirListing : public ONDRespHandler {
public:
    bool DoIt() override;
    bool ValidateMsg() override;
};

// 700100: a JSON answer to a get-file request (the file itself comes as an
// attachment, which the client handles).
class ONDRespHandler_GetFile : public ONDRespHandler {
public:
    bool DoIt() override;
};

// 800100, 810100, 820100: feedback made from the request.
class ONDRespHandler_Delete : public ONDRespHandler {
public:
    bool DoIt() override;
};
class ONDRespHandler_AfterMove : public ONDRespHandler {
public:
    bool DoIt() override;
};
class ONDRespHandler_AfterMakeDir : public ONDRespHandler {
public:
    bool DoIt() override;
};

// 210100: one page of a folder download: makes the local folders, skips
// files that are up to date, queues the others, asks for the next page.
class ONDRespHandler_FolderDownload : public ONDRespHandler {
public:
    bool DoIt() override;
    bool ValidateMsg() override;
};
