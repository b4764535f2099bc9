#pragma once
// The transfer engine the hosting adapter's client sends its jobs through:
// one worker thread, no event handler, so every job's feedback reaches the
// client's callback on that thread.
//
// Threading: made and destroyed on the main thread; its worker runs the
// client's feedback.

#include "FtpWorkerEngine.h"

class QVFtpWorker : public FtpWorkerEngine {
public:
    QVFtpWorker();
    ~QVFtpWorker() override;
    QVFtpWorker(const QVFtpWorker&) = delete;
    QVFtpWorker& operator=(const QVFtpWorker&) = delete;
};
