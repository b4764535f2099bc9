/*
 * Keeps the callback given at construction as the worker's default.
 */
#include "ONDFtpWorker.h"

ONDFtpWorker::ONDFtpWorker(ftpWorkerCallback feedback)
{
    defaultCallback = feedback;
}

ONDFtpWorker::~ONDFtpWorker() = default;
