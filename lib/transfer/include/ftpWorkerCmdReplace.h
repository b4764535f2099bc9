#pragma once
// What the commands share that put one remote file in the place of another:
// the upload's final step (the file uploaded under its temporary name takes
// its final name) and the rename that replaces its target.
//
// The file that stands at the place is never removed before the new one
// stands there, and no file is ever moved onto a name that holds one:
// 1. The move is tried first: most servers replace a file in one step.
// 2. When it fails, what stands at both names is looked at (a names-only
//    listing of their folders) before anything else is done: a failure may
//    be a reply lost after the server had made the move. The new file at
//    the place and gone from its own name: done.
// 3. Both there: the file at the place steps aside under a name of its own
//    beside it (AsideNameOf), the move is made again, and only then is the
//    file set aside removed.
// 4. Every step that fails is followed by a look, not a guess: a step the
//    server made before its reply was lost counts as made. A move that
//    still fails puts the file set aside back, once its place is seen
//    free; a file set aside that cannot be removed (a folder) has the move
//    undone and comes back too.
// When the sequence cannot end as asked, the job's text says where each
// file is (or which names could not be looked at), and the job is not tried
// again: a second run would start over, and its text would hide where the
// first one left the files.
//
// The steps run to their end once begun: the user's pause and cancel do not
// stop them halfway (the engine's shutdown does; the text then names the
// files whose place could not be looked at). Each step is a request of its
// own: over FTP its raw commands go before a request without a transfer,
// over SFTP before a names-only listing of the job's folder.

#include "ftpWorkerCmdBase.h"

#include <initializer_list>
#include <vector>

class ftpWorkerCmdReplace : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdReplace(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdReplace() override;

    // A name beside path (in its folder) that nobody else uses:
    // ".#tw#<name>." and eight random hexadecimal digits.
    static wxString AsideNameOf(const wxString& path);

protected:
    // The names of one replacement as the raw commands name them: over FTP
    // from the job's folder (or from the server's root with a leading "/"),
    // over SFTP absolute paths.
    struct Places {
        wxString from;  // the new file
        wxString to;    // its place, where a file may stand
        wxString aside; // where that file waits until the new one stands there
    };
    // Puts from in the place of to. `tried`: the caller has made the first
    // move itself, its result in m_result and the server's replies in
    // m_replies. True when the new file stands at to and nothing is left
    // aside (m_result 0); false with the failing step's code in m_result
    // and the job's text in m_failureText.
    bool PutInPlace(const Places& places, bool tried);

    // The raw commands of a move and of a removal on the job's protocol.
    std::vector<wxString> MoveCommands(const wxString& from, const wxString& to) const;
    std::vector<wxString> RemoveCommands(const wxString& name) const;
    // One step: its raw commands in a request of their own on the job's
    // folder; the result (m_result too), the server's replies in m_replies.
    CURLcode RunStep(const std::vector<wxString>& commands);
    // The reason of a failed request for the job's text: the server's
    // first refusal ("[code] reply"), else the text of the result code.
    wxString FailureReason(CURLcode result);
    // How the job's text names the new file when the sequence stops with
    // it at name.
    virtual wxString NewFileText(const wxString& name) const = 0;

private:
    enum class Presence { Absent, Present, Unknown };
    enum class StepEnd { Done, Refused, Lost };
    // A step that failed: its code and its reason for the job's text.
    struct Failure {
        CURLcode code = CURLE_OK;
        wxString why;
    };

    bool RunPlacement(const Places& places, bool tried);
    StepEnd EndOf(CURLcode result) const;
    StepEnd Step(const std::vector<wxString>& commands);
    // What stands at each name, in their order.
    std::vector<Presence> Look(std::initializer_list<wxString> names);
    // The names in a folder (as the names are written, "" for the job's
    // own folder): false when they cannot be had; hiddenShown: the listing
    // names entries beginning with ".".
    bool ListNames(const wxString& folder, std::vector<wxString>& names, bool& hiddenShown);
    // A move: true when the server made it (also when its reply was lost,
    // which the look at both names tells); else the failure, and what
    // stands at from and at to in seen.
    bool Moved(const wxString& from, const wxString& to, Failure& failure,
               std::vector<Presence>& seen);
    // The file set aside goes back to its place, seen free first; the job
    // fails with the failure and the sentences, and where that file is.
    bool PutBack(const Places& places, const Failure& failure, std::vector<wxString> sentences);
    // The move undone (the file set aside cannot be removed).
    bool Undo(const Places& places, const Failure& removal);
    bool Placed();
    bool Failed(CURLcode code, const wxString& reason, const std::vector<wxString>& sentences);
    static wxString OldKept(const wxString& to);
    static wxString OldAside(const wxString& to, const wxString& aside);
    static wxString NotSeen(std::initializer_list<wxString> names);
};
