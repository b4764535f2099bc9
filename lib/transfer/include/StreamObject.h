#pragma once
// The receiver of streamed downloads: a caller that wants the files of a
// download handed over instead of written to disk (one file into memory, a
// remote folder as a zip archive) supplies one in the job's `stream`. The job
// does not own it; it must outlive every job that names it, the file jobs a
// folder download queues included.
//
// Threads: the calls come from the worker threads that run the jobs, several
// at once when jobs of one folder run side by side; a receiver shared by
// several jobs guards itself.

#include <wx/string.h>

#include <cstddef>

class StreamObject {
public:
    virtual ~StreamObject() = default;

    // One downloaded file: its full remote address (the job's remoteUrl,
    // "/" and remoteName, not percent-encoded) and its bytes, which stay
    // valid only for the call (null for an empty file).
    virtual void AddData(const wxString& name, const char* bytes, size_t count) = 0;
    // A remote folder of a folder download, by its full address, announced
    // before any of its files is queued; an empty folder is announced too.
    virtual void AddFolder(const wxString& name) = 0;
};
