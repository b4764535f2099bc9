/*
 * Decides when a download has grown too large, for a single file and for a whole folder. For a
 * file, Take sets the bounds, Refuses tests a whole size known beforehand, and Over tests each
 * further piece. For a folder, Start sets the bounds and Take adds up entries and bytes as they
 * become known. Both classes remember in m_passed which bound was passed, and Text words the
 * message from it, so it has to be called before the next Take or Start of that object clears it.
 */
#include "DownloadBound.h"

#include "FtpWorkerMessages.h"

#include <wx/intl.h>

#include <algorithm>

// A negative listed size or negative freeBytes means unknown, and a limit of 0 means none; an
// unknown bound is not tested. The smaller of listed size and limit becomes m_mostBytes, and
// m_mostBytesBy records which one it was, for the message.
void DownloadBound::Take(int64_t startsAt, int64_t listed, bool ascii, uint64_t limit,
                         int64_t freeBytes)
{
    m_startsAt = startsAt;
    m_received = 0;
    m_listed = listed;
    m_refusedSize = -1;
    m_passed = Kind::None;
    m_mostBytes = -1;
    m_mostBytesBy = Kind::None;
    if (listed >= 0) {
        // An ASCII transfer may send each line feed as CR LF, so a file of 100 line feeds can
        // arrive as 200 bytes.
        m_mostBytes = ascii ? listed * 2 : listed;
        m_mostBytesBy = Kind::Listed;
    }
    // With 100 bytes listed, a limit of 60 takes over as the bound, while a limit of 100 leaves
    // the listing in charge.
    if (limit > 0 && (m_mostBytes < 0 || limit < static_cast<uint64_t>(m_mostBytes))) {
        // The cap at INT64_MAX matters only when no size is listed; otherwise the limit is already
        // below an int64_t value.
        m_mostBytes = static_cast<int64_t>(std::min<uint64_t>(limit, INT64_MAX));
        m_mostBytesBy = Kind::Limit;
    }
    m_freeBytes = freeBytes;
}

// Tests n on top of m_received without adding it. Once a bound is passed, the answer stays true
// until the next Take.
bool DownloadBound::Over(size_t n)
{
    const int64_t more = static_cast<int64_t>(n);
    // The bytes before m_startsAt count towards the file's size but not towards the disk space,
    // which they already occupy. Starting at 40 with 50 received, 20 more make 110 and pass a
    // bound of 100, yet need only 70 free bytes.
    if (m_mostBytes >= 0 && m_startsAt + m_received + more > m_mostBytes)
        m_passed = m_mostBytesBy;
    else if (m_freeBytes >= 0 && m_received + more > m_freeBytes)
        m_passed = Kind::Disk;
    return m_passed != Kind::None;
}

bool DownloadBound::Refuses(int64_t wholeSize)
{
    // An unknown size refuses nothing by itself; a bound passed earlier keeps its answer, and
    // m_refusedSize is left as it was.
    if (wholeSize < 0 || m_passed != Kind::None)
        return m_passed != Kind::None;
    if (m_mostBytes >= 0 && wholeSize > m_mostBytes)
        m_passed = m_mostBytesBy;
    else if (m_freeBytes >= 0 && wholeSize - m_startsAt > m_freeBytes)
        m_passed = Kind::Disk;
    // Set nowhere else but here, so a value of 0 or more tells Text that the download was refused
    // by its announced size and not stopped midway.
    if (m_passed != Kind::None)
        m_refusedSize = wholeSize;
    return m_passed != Kind::None;
}

// The three tests on m_refusedSize come first because the same m_passed value needs different
// words before and during a transfer.
wxString DownloadBound::Text(const wxString& name, int code) const
{
    if (m_refusedSize >= 0 && m_passed == Kind::Disk)
        return wxString::Format(
            _("The download of \"%s\" needs %s, more than the %s the disk has "
              "free; it was not started and nothing was written. [%d]"),
            name, twFormat::bytesToString(static_cast<double>(m_refusedSize - m_startsAt), 0),
            twFormat::bytesToString(static_cast<double>(m_freeBytes), 0), code);
    if (m_refusedSize >= 0 && m_passed == Kind::Listed)
        return wxString::Format(_("The server says \"%s\" holds %llu bytes, more than the %llu "
                                  "bytes the folder's listing gave it; nothing was written. [%d]"),
                                name, static_cast<unsigned long long>(m_refusedSize),
                                static_cast<unsigned long long>(m_listed), code);
    if (m_refusedSize >= 0 && m_passed == Kind::Limit)
        return wxString::Format(_("The download of \"%s\" is larger than %llu bytes, the most a "
                                  "download may bring; it was not started and nothing was "
                                  "written. [%d]"),
                                name, static_cast<unsigned long long>(m_mostBytes), code);
    switch (m_passed) {
    case Kind::Listed:
        return wxString::Format(
            _("The server sent more than the %llu bytes the folder's listing gave \"%s\"; the "
              "download was stopped and nothing was saved. [%d]"),
            static_cast<unsigned long long>(m_listed), name, code);
    case Kind::Limit:
        return wxString::Format(
            _("The download of \"%s\" is larger than %llu bytes, the most a download may "
              "bring; it was stopped and nothing was saved. [%d]"),
            name, static_cast<unsigned long long>(m_mostBytes), code);
    default:
        return wxString::Format(
            _("The download of \"%s\" is larger than the %s the disk had free; it was stopped "
              "and nothing was saved. [%d]"),
            name, twFormat::bytesToString(static_cast<double>(m_freeBytes), 0), code);
    }
}

void FolderBound::Start(size_t mostEntries, uint64_t mostBytes, int64_t freeBytes)
{
    m_started = true;
    m_mostEntries = mostEntries;
    m_mostBytes = mostBytes;
    m_freeBytes = freeBytes;
    m_entries = 0;
    m_bytes = 0;
    m_passed = Kind::None;
}

// Returns true while the folder is within its bounds, the opposite sense of DownloadBound::Over.
// The totals only grow, so a passed bound stays passed until Start.
bool FolderBound::Take(size_t entries, int64_t bytes)
{
    m_entries += entries;
    // A negative byte count adds nothing, so it cannot make room for other files.
    m_bytes += std::max<int64_t>(bytes, 0);
    // Reaching a bound exactly is allowed: with 1000 entries at most, the 1001st stops the walk.
    // Zero switches off the entry and byte bounds, but zero free bytes is a real bound; only a
    // negative value switches that one off.
    if (m_mostEntries > 0 && m_entries > m_mostEntries)
        m_passed = Kind::Entries;
    else if (m_mostBytes > 0 && static_cast<uint64_t>(m_bytes) > m_mostBytes)
        m_passed = Kind::Limit;
    else if (m_freeBytes >= 0 && m_bytes > m_freeBytes)
        m_passed = Kind::Disk;
    return m_passed == Kind::None;
}

wxString FolderBound::Text() const
{
    switch (m_passed) {
    case Kind::Entries:
        return wxString::Format(_("The folder download was stopped: its listings name more than "
                                  "%zu files and folders, the most a folder download may take. "
                                  "What was downloaded before stays."),
                                m_mostEntries);
    case Kind::Limit:
        return wxString::Format(_("The folder download was stopped: its files add up to more "
                                  "than %s, the most a folder download may bring. What was "
                                  "downloaded before stays."),
                                twFormat::bytesToString(static_cast<double>(m_mostBytes), 0));
    case Kind::Disk:
        return wxString::Format(_("The folder download was stopped: its files add up to more "
                                  "than the %s the disk had free. What was downloaded before "
                                  "stays."),
                                twFormat::bytesToString(static_cast<double>(m_freeBytes), 0));
    default:
        return wxString();
    }
}
