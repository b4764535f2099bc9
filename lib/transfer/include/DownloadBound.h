#pragma once
// How many bytes a download to a local file may bring. A server that names no
// size, or names one and sends more, could otherwise fill the disk: the file
// grows no further than the size a listing gave it (a folder download's
// listing, a hosting service's manifest), the caller's limit
// (FtpTransferLimits::maxDownloadBytes) and the space the disk had free when
// the download began. The FTP file download and the HTTP attachment use it.
//
// Threads: one object per request, on its worker.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class DownloadBound {
public:
    enum class Kind { None, Listed, Limit, Disk };

    // startsAt: the bytes the file holds before this request (a resume);
    // listed: the listed size, -1 for none (an ASCII transfer may add a byte
    // to each line end, so it may bring twice as much); limit: the caller's,
    // 0 for none; freeBytes: -1 when unknown.
    void Take(int64_t startsAt, int64_t listed, bool ascii, uint64_t limit, int64_t freeBytes);
    // Whether n more bytes would pass a bound; the bound passed is noted.
    bool Over(size_t n);
    // Whether a file of this whole size (what a listing or the server says
    // before any byte arrives) would pass a bound: then nothing of it is
    // written. The bound passed is noted.
    bool Refuses(int64_t wholeSize);
    // Counts n bytes written.
    void Count(size_t n) { m_received += static_cast<int64_t>(n); }

    Kind passed() const { return m_passed; }
    int64_t received() const { return m_received; }
    // The file's largest size by the listing or the caller; -1 for none.
    int64_t mostBytes() const { return m_mostBytes; }
    // The user's text for a download that passed its bound, naming the file
    // and ending with the code.
    wxString Text(const wxString& name, int code) const;

private:
    int64_t m_startsAt = 0;
    int64_t m_received = 0;
    int64_t m_listed = -1;
    int64_t m_mostBytes = -1;
    Kind m_mostBytesBy = Kind::None;
    int64_t m_freeBytes = -1;
    // The whole size a refusal before the first byte was given; -1 for none.
    int64_t m_refusedSize = -1;
    Kind m_passed = Kind::None;
};

// The bounds of a whole folder download, over all its listings (an FTP walk's
// folders, a hosting service's pages): how many entries (files and folders)
// it may take, and how many bytes the sizes of its files may add up to (the
// caller's limit, FtpTransferLimits::maxFolderBytes, and the space the disk
// had free when the download began). A listing that would pass a bound is
// taken no further: nothing of it is made or queued.
class FolderBound {
public:
    // mostBytes 0: no limit of the caller's; freeBytes -1: unknown.
    void Start(size_t mostEntries, uint64_t mostBytes, int64_t freeBytes);
    bool Started() const { return m_started; }
    // Takes the entries of one listing and the sizes of its files; false,
    // with the reason in Text(), when they pass a bound.
    bool Take(size_t entries, int64_t bytes);
    // The user's text for a folder download stopped at its bound.
    wxString Text() const;

private:
    enum class Kind { None, Entries, Limit, Disk };
    bool m_started = false;
    size_t m_mostEntries = 0;
    uint64_t m_mostBytes = 0;
    int64_t m_freeBytes = -1;
    size_t m_entries = 0;
    int64_t m_bytes = 0;
    Kind m_passed = Kind::None;
};
