#include "QVFtpWorker.h"

QVFtpWorker::QVFtpWorker() : FtpWorkerBase(1)
{
    // One thread: the client's replies are handled in the order they come.
    SetMaxThreadNumber(1);
}

QVFtpWorker::~QVFtpWorker()
{
    ReleaseThreads(false);
}
