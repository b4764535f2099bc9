#pragma once
// Sends the job's form fields as an HTTP or HTTPS POST and hands the reply
// back through the job: normally the reply body becomes the job's text; an
// attachment goes to the job's local path (the text then describes the reply
// headers; an empty body makes an empty file) or, without one, stays in
// memory.
//
// A POST may change something on the server, so it is never sent twice: it
// goes on a fresh connection (libcurl sends a request again by itself on a
// kept one that the server closed), and once it reached the server a failure
// is final. A reply kept in memory has the engine's overall time limit; one
// written to the local file only the pace limit.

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
