#pragma once
// The reply handlers of an upload transaction: the manifest reply with the
// service's decision for each file, the reply to a single upload request,
// and the reply to a file upload. Threading as ONDRespHandler.

#include "ONDRespHandler.h"

// 200100: queues the uploads the service asks for, reports the files it
// declines, asks for the next manifest batch.
class ONDRespHandler_Transaction : public ONDRespHandler {
public:
    bool DoIt() override;
};

// 300100: the answer to one upload request.
class ONDRespHandler_Upload : public ONDRespHandler {
public:
    bool DoIt() override;
    bool ValidateMsg() override;
    bool RemoveItemFromList();
};

// 300200: the answer to a file upload, success or not.
class ONDRespHandler_AfterUpload : public ONDRespHandler {
public:
    bool DoIt() override;
};
