#pragma once
// An HTTP GET whose reply body becomes the job's text. Only a final status
// of 2xx is a success (ftpWorkerCmdBaseHttp): an error page fails the job,
// its body kept after the failure text. The reply is kept in memory, under
// the engine's limits on replies and on the length of a request.

#include "ftpWorkerCmdBaseHttp.h"

class ftpWorkerCmdHttpGet : public ftpWorkerCmdBaseHttp {
public:
    explicit ftpWorkerCmdHttpGet(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdHttpGet() override;

    bool Exec() override;
};
