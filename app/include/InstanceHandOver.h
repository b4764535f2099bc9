#pragma once
// One running application per user session: a second start hands the files
// it was given to the running instance over a local socket and ends, so two
// copies never work on the same settings at once.
//
// Threads: claim() runs on the starting thread before the application object
// exists. After start() a thread of its own answers the socket and calls the
// receiver on that thread; the receiver hands the files to the main thread.
// stop() (also the destructor) waits for that thread, so no receiver call is
// running or still to come once it returns.
//
// Free of the GUI library.
//
// Where: "<runtime>/quorvel/instance-<key>.sock", <runtime> being
// $XDG_RUNTIME_DIR when it is an absolute folder, else the user's cache
// folder. The "quorvel" folder is the user's alone (mode 0700, checked to be
// owned by the user and not a link); the socket is 0600. <key> stands for
// the display and the user data folder: an instance on another display
// could not bring its window forward here, and one over other data folders
// shares no settings with this one, so neither is "the running instance".
//
// What is accepted: only a peer of the same user id (SO_PEERCRED), only the
// framing of HandOverMessage.h, only files that exist and are regular once
// links are followed. Anything else is refused with a reason, logged, and
// nothing reaches the receiver. No shell anywhere.
//
// A socket left by an instance that died (connecting is refused) is removed
// and replaced; a live one never is. A lock file beside it keeps two starts
// from both deciding they are the first.

#include "HandOverMessage.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace qvapp {

class InstanceHandOver {
public:
    using Log = std::function<void(const std::string& line)>;
    using Receiver = std::function<void(std::vector<std::string> files)>;

    // The socket of this session's instance; empty when no folder is known.
    static std::string socketPath();

    // `log` gets one line per refusal or replaced socket (any thread).
    // `allowedUid` is the only user whose messages are read: this process's
    // own, except in tests of the refusal.
    InstanceHandOver(std::string socketPath, Log log, uid_t allowedUid = ::getuid());
    ~InstanceHandOver();
    InstanceHandOver(const InstanceHandOver&) = delete;
    InstanceHandOver& operator=(const InstanceHandOver&) = delete;

    enum class Claim {
        Listening,   // no instance ran: this process is it now (call start())
        HandedOver,  // the running instance took the request
        Refused,     // the running instance refused it: nothing was opened
        NoAnswer,    // an instance is there but did not answer in time
        Unavailable, // no socket can be used here: run without one
    };
    // Hands `request` to the running instance, or becomes the instance.
    // `detail` says why for Refused, NoAnswer and Unavailable.
    Claim claim(const handover::Request& request, std::string& detail);

    // Answers the socket claimed above until stop().
    void start(Receiver receiver);
    // Stops answering and removes the socket, if it is still the one this
    // object made. Idempotent.
    void stop();

    // What a running instance answered one connection.
    struct Reply {
        bool connected = false; // false: `error` is connect's errno
        bool accepted = false;
        bool answered = false; // a reply arrived before the time-out
        int error = 0;
        std::string text; // the refusal's reason
    };
    // Sends `bytes` as they are (a request's, or a hostile one) and reads the
    // answer.
    static Reply send(const std::string& socketPath, const std::string& bytes);

private:
    bool prepareFolder(std::string& detail) const;
    bool bindSocket(std::string& detail);
    void serve();
    void answer(int connection);
    void log(const std::string& line) const;

    std::string m_path;
    Log m_log;
    uid_t m_allowedUid;
    Receiver m_receiver;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    // The socket file this object bound, so stop() never removes another's.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::thread m_thread;
};

} // namespace qvapp
