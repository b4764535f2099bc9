#pragma once
// The transfer engine the hosting adapter's client sends its jobs through:
// one worker thread, no event handler, so every job's feedback reaches the
// client's callback on that thread. It is the client request layer
// (FtpWorkerBase), the application's way into the engine; the hosting
// client adds its jobs through the engine operations underneath.
//
// Threading: made and destroyed on the main thread; its worker runs the
// client's feedback.

#include "FtpWorkerBase.h"

class QVFtpWorker : public FtpWorkerBase {
public:
    QVFtpWorker();
    ~QVFtpWorker() override;
    QVFtpWorker(const QVFtpWorker&) = delete;
    QVFtpWorker& operator=(const QVFtpWorker&) = delete;
};
