#pragma once
// Small helpers shared by the test executables.
#include <wx/log.h>
#include <wx/string.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Texts read as texts in the failure messages of every test.
inline void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_string() << '"';
}

namespace qvtest {

// A fresh folder under the system's temporary folder, removed with its content
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A UTF-8 text as the application's text type, and back.
inline wxString wx(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}
inline std::string utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// The names directly in a folder, sorted; none when it is no folder.
std::vector<std::string> namesIn(const std::string& folder);

// Whether anything is at the path, a link counting as itself.
bool exists(const std::string& path);

// The permission bits of a file or folder (0 when it cannot be read), and
// how many entries a folder holds.
unsigned modeOf(const std::string& path);
size_t entriesIn(const std::string& folder);

// Whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// The lines of a log file that a peer appends to, as far as it has ended
// them: a line it is still writing when the file is read is not yet one.
std::vector<std::string> endedLines(const std::string& path);
// Writes bytes to a file, replacing it; false on failure.
bool writeFile(const std::string& path, const std::string& bytes);

// Percent-encoding of a form value as a browser's form sends it: every byte
// but letters, digits and "-._~".
std::string formEncode(const std::string& bytes);

// Runs a program with arguments (no shell), feeding `input` on its standard
// input; returns its exit status and fills `output` with its standard output.
int runProgram(const std::string& program, const std::initializer_list<std::string>& args,
               const std::string& input, std::string& output);

// A copy of the zip archive `from` at `to` (replaced) whose member `name`
// holds `bytes`, or lacks that member when `bytes` is null; the member's
// new content is written in `scratch` first. False when the zip tool failed.
bool archiveCopyWithMember(const std::string& from, const std::string& to, const std::string& name,
                           const char* bytes, const std::string& scratch);

// Runs SQL on a database file through the sqlite3 command line (a
// connection of its own); its output without the last line end, and the
// exit status in `status`.
std::string sqliteOutput(const std::string& db, const std::string& sql, int& status);
// The same where the SQL must run: a failing run fails the test.
std::string sqlite(const std::string& db, const std::string& sql);

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Everything written to the standard error stream (the store's diagnostics
// and the log target of the tests) while the object lives.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& path);
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // What was written; capturing ends here.
    std::string text();

private:
    void restore();
    std::string m_path;
    int m_saved = -1;
};

// A loopback TCP port nobody listens on now. A server binds it a moment
// later; a clash with another program shows as the server's early exit.
// 0 when none could be found.
int freeLoopbackPort();

// A loopback port that takes connections and never says a word: the kernel
// completes the handshake, nobody reads. For requests that must still be
// running when a test acts.
class SilentListener {
public:
    SilentListener() = default;
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool start();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A thread of this process as the system lists it (/proc/self/task).
struct ListedThread {
    long id = 0;         // the kernel's thread id
    std::string name;    // the name the thread gave itself (the program's, unless it did)
    char state = '?';    // the scheduler's letter: R running, S sleeping, D waiting...
    bool ending = false; // inside the kernel's exit: nothing of the process runs on it any more
};

// The threads of this process the system lists now. One that is gone
// between the listing and the reading of its details is left out.
std::vector<ListedThread> listedThreads();

// The threads listed now that were not in `before` and have not reached
// the kernel's exit. A joined thread is not among them: the system may still
// list it for a moment after the join returned, while the kernel finishes
// it, but by then it is ending.
std::vector<ListedThread> threadsStillRunningSince(const std::vector<ListedThread>& before);

// Each thread as `<id> "<name>" <state>`, separated by ", ".
std::string describe(const std::vector<ListedThread>& threads);

// Collects what is logged through the base library (the formatted lines)
// while it lives, in front of the target that was active.
class LogCapture : public wxLog {
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const wxString& part) const
    {
        for (const wxString& line : m_lines)
            if (line.Contains(part))
                return true;
        return false;
    }
    void clear() { m_lines.clear(); }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { m_lines.push_back(text); }

private:
    wxLog* m_previous = nullptr;
    std::vector<wxString> m_lines;
};

// Keeps every log line, from any thread, so that tests can look at what was
// logged (for a secret that must not be there, say). Installed by the caller.
class CaptureLog : public wxLog {
public:
    std::string all()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text += msg.utf8_str().data();
        m_text += "\n";
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

// Marks a file or folder immutable for as long as the object lives: not
// even root may delete, rename or change it, or (a folder) add or remove
// what it holds. It stands for what the web server made and the person may
// not touch. set() is false where the file system takes no such mark.
class Immutable {
public:
    explicit Immutable(std::string path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return m_set; }

private:
    std::string m_path;
    bool m_set = false;
};

} // namespace qvtest
