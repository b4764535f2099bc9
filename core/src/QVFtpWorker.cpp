#include "QVFtpWorker.h"

QVFtpWorker::QVFtpWorker()
{
    // One thread: the client's replies are handled in the order they come.
    SetMaxThreadNumber(1);
}

QVFtpWorker::~QVFtpWorker()
{
    ReleaseThreads(false);
}
