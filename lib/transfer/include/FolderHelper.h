#pragma once
// The listing parser: turns the reply of an FTP LIST command (Unix long form
// with or without a group column, Windows/IIS form) or a web server's index
// page into directory entries, looks names up in a listing, resolves link
// entries and writes listings into drag buffers.
//
// Threads: one instance per process (CTipicalSingleton<FolderHelper>), used
// by every worker at once. The compiled expressions keep the positions of
// their last match inside them, so each thread matches with expressions of
// its own (compiled on its first use there): a parse takes no lock, and a
// huge listing on one worker never holds up another's. The helper's lock
// guards only the callback and the clock, and neither is called under it.
// m_showHidden is per thread too: each worker sets its own right before it
// parses, as its job says, and never sees another worker's choice.
//
// Listings are bounded in what they cost: a line longer than
// kMaxLineLength is no entry (no expression is tried on it), and the log
// gets at most kMaxLoggedListing characters of a listing.
//
// Remote text is hostile until read: entries named "." or "..", and names
// holding "/", "\" or a NUL, are dropped in every style, so nothing walking
// a parsed listing can step into a parent folder.

#include "FtpFileInfo.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ftpWorkerMsg;
class wxRegEx;

enum ERegExIndexes : int {
    RX_BLANKLINE = 0,
    RX_LINUX = 1,
    RX_WINDOWS = 2,
    RX_HTML = 3,
    RX_HTMLTABLE = 4,
    RX_LIGHTTPD = 5,
    RX_HTML2 = 6,
    RX_APACHEIMGLINK = 7,
    RX_SIMPLELINK = 8,
    RX_LINUX_NO_GROUP = 9
};

class FolderHelper {
public:
    typedef void (*ParseCallback)(const wxString& buffer, void* data);
    typedef std::map<ERegExIndexes, std::unique_ptr<wxRegEx>> RegExMap;

    // Longer than any listing line a server writes (a name, a link target
    // of a path's length, the columns around them).
    static constexpr size_t kMaxLineLength = 8192;
    static constexpr size_t kMaxLoggedListing = 16384;
    // What "now" is for the dates of a Unix listing, which leave out the
    // year of recent entries. Empty: the computer's clock.
    typedef std::function<wxDateTime()> Clock;

    FolderHelper();
    ~FolderHelper();
    FolderHelper(const FolderHelper&) = delete;
    FolderHelper& operator=(const FolderHelper&) = delete;

    // Compiles the expression of index on first use; true when it is there
    // (also after a failed compilation, which then matches nothing).
    bool prepRegExp(ERegExIndexes index);
    // A listing line longer than kMaxLineLength, left unread: how much of
    // it names its entry (the start of the name a Unix line gives, else of
    // the line itself, at most kShownOfLongLine characters and printable)
    // and its length in characters.
    struct LongLine {
        wxString start;
        size_t length = 0;
    };
    static constexpr size_t kShownOfLongLine = 60;

    // Appends the entries of an FTP listing; true when no line in the middle
    // was left unread. The names of entries left out as unsafe (not "." and
    // "..", nor hidden ones) go to refused when it is given; lines too long
    // to be read go to tooLong when it is given (and then do not count as
    // unread), else they count as unread.
    bool parseFtp(const wxString& buffer, FileInfoList& list,
                  std::vector<wxString>* refused = nullptr,
                  std::vector<LongLine>* tooLong = nullptr);
    // Replaces the list by the entries of a web index page; true when it
    // found one (or the page was empty).
    bool parseHttp(const wxString& buffer, FileInfoList& list);
    // Told about a buffer that was not read completely; called without the
    // helper's lock, on the parsing thread.
    void setCallback(ParseCallback fn, void* data);
    void setClock(Clock clock);

    // Whether the job's remoteName is an entry of the listing; with details
    // the job's conflictStatus becomes 2 (absent) or 4 (found, with fileTime
    // and fileSize), and time receives the entry's time when given.
    bool findFileName(ftpWorkerMsg* job, const wxString& listing, bool withDetails,
                      wxDateTime* time);
    bool findFileName(const wxString& name, const wxString& listing);
    // The drag-buffer text (DragFilesBuffer) of all entries of the listing.
    wxString parseToDragBuffer(const wxString& listing, const wxString& folder);
    // The link text of a link entry: an absolute target as it is, a
    // relative one without its leading "./" and "../" parts (counted in
    // ups) and without a trailing "/". Empty for an entry that is no link,
    // and for a relative target that would still leave its folder.
    wxString GetLink(FtpFileInfo* entry, int& ups);

    // Joins a local folder and a relative path taken from a remote name or
    // link target, refusing (false, with a text saying why) any result that
    // would not lie inside the folder: an unsafe relative path, or one whose
    // existing part leads elsewhere through a symbolic link.
    static bool LocalPathInside(const wxString& folder, const wxString& relative, wxString& path,
                                wxString& problem);

    std::map<wxString, int> m_months;
    std::map<ERegExIndexes, wxString> m_regExStrings;
    // The calling thread's compiled expressions of this helper.
    RegExMap& regExps();
    static thread_local bool m_showHidden;
    // Set them through setCallback, which takes the lock.
    ParseCallback m_callback = nullptr;
    void* m_callbackData = nullptr;

    // What the log gets of a listing: its first kMaxLoggedListing
    // characters, and how many more there were.
    static wxString LoggedPart(const wxString& buffer);

private:
    // The entries a parse left out.
    struct Dropped {
        size_t count = 0;
        std::vector<wxString>* refused = nullptr; // the names of unsafe ones
    };

    int monthOf(const wxString& name) const;
    // The clock's time, the clock called without the lock.
    wxDateTime now();
    // Reads one line in the Unix styles; false when neither matches.
    bool readUnixLine(const wxString& line, const wxString& folded, FileInfoList& list,
                      wxString& label, Dropped& dropped, const wxDateTime& current);
    bool readWindowsLine(const wxString& line, const wxString& folded, FileInfoList& list,
                         wxString& label, Dropped& dropped);
    bool readHttpLine(const wxString& line, const wxString& folded, FileInfoList& list,
                      wxString& label);
    // Keeps entry unless its name is "." or "..", unsafe, or (Unix listings)
    // hidden while hidden entries are not wanted.
    static bool keepEntry(FtpFileInfo& entry, bool unixStyle, bool showHidden, Dropped& dropped);
    // What names the entry of a line too long to be read.
    LongLine nameLongLine(const wxString& line, const wxDateTime& current);
    ParseCallback takeCallback(void** data);

    std::recursive_mutex m_lock;
    Clock m_clock;
};
