#pragma once
// Sends the job's form fields as an HTTP or HTTPS POST and hands the reply
// back through the job: normally the reply body becomes the job's text; an
// attachment goes to the job's local path (the text then describes the reply
// headers) or, without one, stays in memory.

#include "ftpWorkerCmdBaseHttp.h"

#include <string>

class ftpWorkerCmdPost : public ftpWorkerCmdBaseHttp {
public:
    explicit ftpWorkerCmdPost(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdPost() override;

    bool Exec() override;
    // The request body: name=value pairs joined by "&", the values
    // percent-encoded byte for byte.
    std::string MakeParameterList();
    // The reply headers as the text {"headers":{"Name":"value",...}}; double
    // quotes in values escaped with a backslash.
    wxString DescribeHeaders();

private:
    std::string m_body;
};
