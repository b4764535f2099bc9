#pragma once
// The transfer engine the hosting client makes for itself when its owner
// gives it none: the engine, with the client's feedback function as the
// completion callback of its jobs. It adds no behaviour.
//
// Threading as FtpWorkerEngine.

#include "FtpWorkerEngine.h"

class ONDFtpWorker : public FtpWorkerEngine {
public:
    explicit ONDFtpWorker(ftpWorkerCallback feedback);
    ~ONDFtpWorker() override;
};
