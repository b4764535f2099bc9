/*
 * Stands in for a file system in tests: no disk is touched, and the state lives in maps that a
 * test fills beforehand and inspects afterwards. An interface operation typically passes through
 * record(), which logs its name and arguments and runs the test's hook, and then takes its reply
 * from a canned result, a queued text or the in-memory files. publishNotice, publishKept and
 * fileVersion answer without leaving a log entry. One non-recursive mutex guards the mutable
 * state, and the small helpers lock it themselves, so a method must call them before it takes the
 * lock, or it deadlocks.
 */
#include "FakeFileSystem.h"

#include <wx/arrstr.h>

#include <array>

namespace {

// Call arguments are kept as text, so a test compares a logged bool with "true" or "false".
wxString flag(bool value)
{
    return value ? "true" : "false";
}

// A TypePath passed here is logged as its decimal enum value, so a location whose value is 12
// appears as "12".
wxString number(long value)
{
    return wxString::Format("%ld", value);
}

// Where each location lies below the fake root.
constexpr std::array<const char*, 66> kLayout = {
    "R/editordata",                            // 0
    "R/common",                                // 1
    "R/theme",                                 // 2
    "R/Quorvel.html",                          // 3
    "W",                                       // 4
    "W/compres",                               // 5
    "W/preview.html",                          // 6
    "W/common",                                // 7
    "W/theme",                                 // 8
    "W/Quorvel.html",                          // 9
    "W/editordata",                            // 10
    "W/compres/common",                        // 11
    "W/compres/theme",                         // 12
    "W/compres/container.data",                // 13
    "W/compres/counters.data",                 // 14
    "R/settings.json",                         // 15
    "W/settings.json",                         // 16
    "W/compres/settings.json",                 // 17
    "W/compres/validation.data",               // 18
    "R/server-scripts/myform/qvapp",           // 19
    "thumbs",                                  // 20
    "U/themes",                                // 21
    "W/compres/theme.data",                    // 22
    "W/compres/descriptor.json",               // 23
    "W/theme/descriptor/descriptor.json",      // 24
    "U/themes/Quorvel_Default_Responsive.qvt", // 25
    "W/validation_data.js",                    // 26
    "R/SharedSettings.tws",                    // 27
    "Common/SharedSettings.tws",               // 28
    "U/options-list",                          // 29
    "R/htaccess",                              // 30
    "W/upload",                                // 31
    "R/option-lists",                          // 32
    "R/themes",                                // 33
    "U",                                       // 34
    "U/Templates",                             // 35
    "R/Templates",                             // 36
    "R/Images",                                // 37
    "U/Images",                                // 38
    "W/compres/payments.data",                 // 39
    "U/timezones",                             // 40
    "R/timezones",                             // 41
    "U/colorbox",                              // 42
    "R/colorbox",                              // 43
    "R/resources",                             // 44
    "U",                                       // 45
    "W/autoresponse",                          // 46
    "W/notification",                          // 47
    "W/compres/autoresponse",                  // 48
    "W/compres/notification",                  // 49
    "W/notification/email.html",               // 50
    "W/autoresponse/email.html",               // 51
    "W/compres/notification/name.txt",         // 52
    "W/compres/autoresponse/name.txt",         // 53
    "W/notification/email.tlv",                // 54
    "W/autoresponse/email.tlv",                // 55
    "W/notification/elements.json",            // 56
    "W/autoresponse/elements.json",            // 57
    "U/Notifications",                         // 58
    "R/Notifications",                         // 59
    "U/Confirmations",                         // 60
    "R/Confirmations",                         // 61
    "W/notification_imported.qve",             // 62
    "W/confirmation_imported.qve",             // 63
    "W/notification/name.txt",                 // 64
    "W/autoresponse/name.txt",                 // 65
};

} // namespace

// locationPath() joins the root and the layout entry with its own "/", so trailing slashes are
// dropped here: "/tmp/x//" becomes "/tmp/x". A root of just "/" is kept, because the length test
// stops the loop before the string would become empty.
FakeFileSystem::FakeFileSystem(const wxString& root) : m_root(root)
{
    while (m_root.EndsWith("/") && m_root.length() > 1)
        m_root.RemoveLast();
}

// ---------------------------------------------------------------------------
// What happened

std::vector<FakeFileSystem::Call> FakeFileSystem::calls() const
{
    // The copy is made under the lock, so the caller can walk the result while other calls are
    // still being logged.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// Names come in call order. Overloads share one name: the three copyResources() variants look
// alike here, and compresSaveDataOver() appears as "compresSaveData".
std::vector<std::string> FakeFileSystem::callNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const Call& call : m_calls)
        names.push_back(call.name);
    return names;
}

size_t FakeFileSystem::count(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const Call& call : m_calls)
        if (call.name == operation)
            ++n;
    return n;
}

// Searches from the newest entry backwards, so the latest matching call wins. Without a match the
// result is a default-built Call, so use count() to tell "never called" apart.
FakeFileSystem::Call FakeFileSystem::lastCall(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
        if (it->name == operation)
            return *it;
    return Call();
}

// Only the log is emptied. Files, answers, queues, results and hooks stay, so a test can finish
// its setup, clear the log and then count just the calls that matter.
void FakeFileSystem::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

// ---------------------------------------------------------------------------
// Files kept in memory

void FakeFileSystem::setFile(const wxString& path, const wxString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = text;
}

// Both stores are cleared, because existsFile() accepts a path found in either. The path can still
// be reported as existing afterwards if stored files lie below it. A version kept for the path is
// not touched.
void FakeFileSystem::removeFile(const wxString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.erase(path);
    m_existing.erase(path);
}

// Looks only for stored text. A path marked with setExists(), or a folder that merely holds files,
// gives false here while existsFile() gives true.
bool FakeFileSystem::hasFile(const wxString& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_files.count(path) != 0;
}

// A missing file and a stored empty one both give an empty string; hasFile() tells them apart.
wxString FakeFileSystem::file(const wxString& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_files.find(path);
    return it == m_files.end() ? wxString() : it->second;
}

std::map<wxString, wxString> FakeFileSystem::files() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_files;
}

// Marks a path as present without giving it any text, which suits folders. Passing false removes
// only the mark: a path that also has stored text goes on existing until removeFile().
void FakeFileSystem::setExists(const wxString& path, bool exists)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (exists)
        m_existing.insert(path);
    else
        m_existing.erase(path);
}

// ---------------------------------------------------------------------------
// Answers

void FakeFileSystem::setPath(TypePath location, const wxString& path)
{
    // The override takes precedence over the built-in layout in locationPath(). Files already
    // stored under the old path are not moved, so set paths before storing files by location.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths[static_cast<int>(location)] = path;
}

// This answer is lasting: textAnswer() returns it on every call once the queue for the operation
// has run out.
void FakeFileSystem::setAnswer(const std::string& operation, const wxString& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[operation] = answer;
}

// Answers are appended, so repeated calls add up. With "a" and "b" queued and "c" given to
// setAnswer(), successive calls yield "a", "b", "c", "c".
void FakeFileSystem::queueAnswers(const std::string& operation,
                                  const std::vector<wxString>& answers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& queue = m_queued[operation];
    queue.insert(queue.end(), answers.begin(), answers.end());
}

// The result holds for later calls until it is replaced. The operation name has to match the
// string that the method passes to boolResult(); a misspelt name is stored but has no effect.
void FakeFileSystem::setResult(const std::string& operation, bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results[operation] = result;
}

// Once set, this outranks a setResult() for "decompresDataFile". It is the way to get outcomes
// other than Unpacked and Damaged.
void FakeFileSystem::setUnpackResult(UnpackResult result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unpackResult = result;
}

void FakeFileSystem::setProjectData(const ProjectData& data)
{
    // locationPath() takes the mutex itself, so the path must be worked out before the lock below.
    // It is also fixed at this moment: a later setPath() for the container does not move the
    // stored text.
    const wxString form = locationPath(PathCompresContainer);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_projectData = data;
    // loadData() has no output for the container, so its text goes in as an ordinary file that
    // GetFileContents() can find. Data without a container leaves an earlier container file in
    // place.
    if (data.container)
        m_files[form] = *data.container;
}

// Replaces the whole map of the chosen kind and leaves the other kind alone; the conditional picks
// which member is assigned to.
void FakeFileSystem::setTLVTemplates(bool isNotification,
                                     const std::map<wxString, TLVTemplate>& templates)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    (isNotification ? m_notifTemplates : m_autoTemplates) = templates;
}

// Feeds populateThemeDescriptors() only. The single lookup in populateThemeDescriptor() reads a
// separate map, so a test that needs both must set both.
void FakeFileSystem::setThemeDescriptors(
    const std::vector<std::pair<wxString, wxString>>& descriptors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_themeDescriptors = descriptors;
}

// The key is compared as exact text, so it has to be spelled just as the code under test will pass
// it.
void FakeFileSystem::setThemeDescriptor(const wxString& themeFile,
                                        const std::pair<wxString, wxString>& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_themeDescriptor[themeFile] = answer;
}

void FakeFileSystem::setOptionsListValues(const std::map<wxString, wxString>& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_optionsLists = values;
}

void FakeFileSystem::setTimeZonesValues(const std::map<wxString, wxString>& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeZones = values;
}

void FakeFileSystem::setColorBoxThemes(const std::vector<wxString>& themes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_colorBoxThemes = themes;
}

void FakeFileSystem::setTemplatesInfo(const std::vector<std::pair<wxString, wxString>>& templates)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_templatesInfo = templates;
}

// One hook per operation; a second one replaces the first. The key is the logged name, so a hook
// on "compresSaveData" also runs for compresSaveDataOver(). Setting an empty hook switches it off,
// since record() tests it before calling.
void FakeFileSystem::setHook(const std::string& operation, Hook hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hooks[operation] = std::move(hook);
}

// ---------------------------------------------------------------------------
// Internals

void FakeFileSystem::record(const char* name, std::vector<wxString> args)
{
    // The hook is copied out under the lock and run after the lock is released. It may therefore
    // call back into this object, for instance setFile() or count(); running it inside the block
    // would deadlock on the mutex.
    Hook hook;
    Call call{name, std::move(args)};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Logged before the hook runs, so a hook that asks count() for its own operation already
        // sees the current call included.
        m_calls.push_back(call);
        const auto it = m_hooks.find(name);
        if (it != m_hooks.end())
            hook = it->second;
    }
    // Runs on the caller's thread before the operation works out its reply. A hook that calls
    // setResult() or setFile() thus changes the outcome of the very call that triggered it.
    if (hook)
        hook(call);
}

// Uses up one queued answer if there is one, then falls back to the lasting answer, then to an
// empty string.
wxString FakeFileSystem::textAnswer(const std::string& operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto queued = m_queued.find(operation);
    // A drained queue stays in the map as an empty entry, so finding the key is not enough:
    // front() on an empty queue would be undefined.
    if (queued != m_queued.end() && !queued->second.empty()) {
        wxString answer = queued->second.front();
        queued->second.pop_front();
        return answer;
    }
    const auto it = m_answers.find(operation);
    return it == m_answers.end() ? wxString() : it->second;
}

// Reads the lasting answer and ignores the queue, so it can be const and repeated reads agree.
// Texts given to queueAnswers() therefore never reach publishNotice() or publishKept().
wxString FakeFileSystem::storedAnswer(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_answers.find(operation);
    return it == m_answers.end() ? wxString() : it->second;
}

// Operations succeed unless told otherwise, so a test only has to name the ones that should fail.
bool FakeFileSystem::boolResult(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_results.find(operation);
    return it == m_results.end() ? true : it->second;
}

// Turns a location into a path: an override from setPath() first, otherwise root plus layout
// entry. With root "/tmp/x", value 11 gives "/tmp/x/W/compres/common". The enum value is the index
// into kLayout, so the table must keep the order of the enum.
wxString FakeFileSystem::locationPath(TypePath location) const
{
    const int value = static_cast<int>(location);
    // The range test comes before the override lookup, so a value outside 0 to 65 gives an empty
    // path even if setPath() was called for it.
    if (value < 0 || value >= static_cast<int>(kLayout.size()))
        return wxString();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_paths.find(value);
    if (it != m_paths.end())
        return it->second;
    return m_root + "/" + kLayout[static_cast<size_t>(value)];
}

// ---------------------------------------------------------------------------
// IFileSystem

void FakeFileSystem::newTempDir()
{
    // The parts are only marked as existing. Files stored under the working folder by earlier
    // steps are not removed, so a test that wants a clean start must drop them itself. Each path
    // is resolved before setExists() is entered, so the two locks follow one another and do not
    // nest.
    record("newTempDir");
    // The parts a fresh working folder always has.
    for (TypePath part :
         {PathTempEditorPage, PathTempSettings, PathTempEditorData, PathTempCommon, PathTempTheme})
        setExists(locationPath(part));
}

// Only the log and the result are involved: stored files are not copied. This overload logs the
// destination as a path, the next one as a number, which is how a test tells them apart.
bool FakeFileSystem::copyResources(TypePath from, const wxString& destination)
{
    record("copyResources", {number(from), destination});
    return boolResult("copyResources");
}

bool FakeFileSystem::copyResources(TypePath from, TypePath to)
{
    record("copyResources", {number(from), number(to)});
    return boolResult("copyResources");
}

bool FakeFileSystem::copyResources(const std::vector<std::pair<TypePath, TypePath>>& parts)
{
    // The pairs are flattened into one call: {0, 10} and {1, 7} are logged as "0", "10", "1", "7".
    // Arguments at even positions are sources and those after them their targets, and an empty
    // list still logs a call.
    std::vector<wxString> args;
    for (const auto& [from, to] : parts) {
        args.push_back(number(from));
        args.push_back(number(to));
    }
    record("copyResources", std::move(args));
    return boolResult("copyResources");
}

void FakeFileSystem::copyDirResources(const wxString& source, const wxString& destination)
{
    record("copyDirResources", {source, destination});
}

wxString FakeFileSystem::loadData(TypePath folder, wxString& counters, wxString& settings,
                                  wxString& validation, wxString& payments)
{
    // Must come before the lock, because record() takes the same mutex. A hook can also still swap
    // the project data here, and the lines below will return the new values.
    record("loadData", {number(folder)});
    std::lock_guard<std::mutex> lock(m_mutex);
    // Parts that the test left unset do not touch the caller's variables, so they keep whatever
    // they held before the call.
    if (m_projectData.counters)
        counters = *m_projectData.counters;
    if (m_projectData.settings)
        settings = *m_projectData.settings;
    if (m_projectData.validation)
        validation = *m_projectData.validation;
    if (m_projectData.payments)
        payments = *m_projectData.payments;
    return m_projectData.themePath;
}

wxString FakeFileSystem::loadThemeDescriptor(const wxString& path)
{
    record("loadThemeDescriptor", {path});
    return file(path);
}

// Text is stored only when the operation is set to succeed, so after a failure the location keeps
// its old contents. The attempt is logged either way, text first and location second.
bool FakeFileSystem::saveFile(const wxString& text, TypePath location)
{
    record("saveFile", {text, number(location)});
    const bool result = boolResult("saveFile");
    if (result)
        setFile(locationPath(location), text);
    return result;
}

void FakeFileSystem::doPreview(const wxString& html, const wxString& validation,
                               const wxString& browser)
{
    record("doPreview", {html, validation, browser});
}

bool FakeFileSystem::doPublish(const wxString& folder, const wxString& example,
                               const wxString& projectFileName, const wxString& validationForClient,
                               const wxString& validationForServer,
                               const wxString& paymentsRulesForServer,
                               const wxString& conditionalRulesForServer, bool canEnablePayments,
                               const wxString& imagesApplied, bool forHosting,
                               const wxString& confirmHtml, const wxString& lightboxThemeName)
{
    // Arguments are logged in parameter order, with the two flags at indexes 7 and 9. The separate
    // copyPublish methods are not called from here, so a publish adds a single entry to the log.
    record("doPublish", {folder, example, projectFileName, validationForClient, validationForServer,
                         paymentsRulesForServer, conditionalRulesForServer, flag(canEnablePayments),
                         imagesApplied, flag(forHosting), confirmHtml, lightboxThemeName});
    return boolResult("doPublish");
}

// Set through setAnswer("publishNotice", ...). Being const, it cannot go through record(), so
// reading it does not disturb the log.
wxString FakeFileSystem::publishNotice() const
{
    return storedAnswer("publishNotice");
}

std::vector<wxString> FakeFileSystem::publishKept() const
{
    std::vector<wxString> kept;
    // The list is given as one text with an item per line. The '\0' switches off the escape
    // character of wxSplit, so backslashes in items stay as they are. Blank lines are skipped:
    // "a\n\nb" gives "a" and "b", and an unset answer gives an empty list.
    for (const wxString& item : wxSplit(storedAnswer("publishKept"), '\n', '\0'))
        if (!item.empty())
            kept.push_back(item);
    return kept;
}

bool FakeFileSystem::copyPublishCommonFiles(const wxString& folder, const wxString& html,
                                            const wxString& projectFileName,
                                            const wxString& validationForClient,
                                            const wxString& imagesApplied,
                                            const wxString& confirmHtml)
{
    record("copyPublishCommonFiles",
           {folder, html, projectFileName, validationForClient, imagesApplied, confirmHtml});
    return boolResult("copyPublishCommonFiles");
}

bool FakeFileSystem::copyPublishServerFiles(const wxString& folder, const wxString& projectFileName,
                                            const wxString& validationForServer,
                                            const wxString& paymentsRulesForServer,
                                            const wxString& conditionalRulesForServer,
                                            bool canEnablePayments, bool forHosting)
{
    // The flags are the last two logged arguments, at indexes 5 and 6.
    record("copyPublishServerFiles",
           {folder, projectFileName, validationForServer, paymentsRulesForServer,
            conditionalRulesForServer, flag(canEnablePayments), flag(forHosting)});
    return boolResult("copyPublishServerFiles");
}

bool FakeFileSystem::copyColorBoxFiles(const wxString& folder, const wxString& projectFileName,
                                       const wxString& lightboxThemeName)
{
    record("copyColorBoxFiles", {folder, projectFileName, lightboxThemeName});
    return boolResult("copyColorBoxFiles");
}

bool FakeFileSystem::copyEditorLocalizationFiles(const wxString& folder)
{
    record("copyEditorLocalizationFiles", {folder});
    return boolResult("copyEditorLocalizationFiles");
}

bool FakeFileSystem::copyServerLocalizationFiles(const wxString& folder)
{
    record("copyServerLocalizationFiles", {folder});
    return boolResult("copyServerLocalizationFiles");
}

void FakeFileSystem::cleanUnusedImages(const wxString& imagesFolder, const wxString& imagesApplied)
{
    record("cleanUnusedImages", {imagesFolder, imagesApplied});
}

// True for stored text, for a path marked by setExists(), or for a folder above a stored file.
// Marks do not count for their parents: marking "/r/a/b" does not make "/r/a" exist.
bool FakeFileSystem::existsFile(const wxString& path)
{
    record("existsFile", {path});
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_files.count(path) != 0 || m_existing.count(path) != 0)
        return true;
    // A folder exists when it holds a stored file.
    const wxString folder = path.EndsWith("/") ? path : path + "/";
    // Keys are sorted, so if some key starts with the folder text, the first key not below it does
    // too, and one lookup is enough. For "/r/W" the search text is "/r/W/", which finds
    // "/r/W/x.txt"; the added slash keeps "/r/Web/x.txt" from matching.
    const auto it = m_files.lower_bound(folder);
    return it != m_files.end() && it->first.StartsWith(folder);
}

wxString FakeFileSystem::pathTo(TypePath location, bool trailingSlash)
{
    record("pathTo", {number(location), flag(trailingSlash)});
    wxString path = locationPath(location);
    // An unknown location stays an empty string and does not turn into "/", which would look like
    // a real path.
    if (!path.empty() && trailingSlash)
        path += "/";
    return path;
}

// Returns false and leaves the text alone when no file is stored, even if the path was marked with
// setExists(). The last parameter has no effect beyond being logged.
bool FakeFileSystem::GetFileContents(const wxString& path, wxString& text, bool unused)
{
    record("GetFileContents", {path, flag(unused)});
    return storedText(path, text);
}

// Shared by GetFileContents() and getTLVTemplateHtml(). It does not log, so each of them shows up
// once under its own name.
bool FakeFileSystem::storedText(const wxString& path, wxString& text) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_files.find(path);
    if (it == m_files.end())
        return false;
    text = it->second;
    return true;
}

// Reports the set result and nothing more: unlike compresSaveDataOver(), it gives the destination
// no new version.
bool FakeFileSystem::compresSaveData(const wxString& destination)
{
    record("compresSaveData", {destination});
    return boolResult("compresSaveData");
}

ArchiveWrite FakeFileSystem::compresSaveDataOver(const wxString& destination,
                                                 const FileVersion* expected, FileVersion& written)
{
    // Reset first, so that a Failed or Changed outcome hands back a default version and not a
    // leftover from the caller.
    written = FileVersion();
    // Logged under the name of the plain save, so one setResult(), hook or count() covers both
    // ways of saving. A hook can call setFileVersion() here to imitate somebody else replacing the
    // file, which the comparison below then notices.
    record("compresSaveData", {destination});
    // A set failure is reported ahead of a version mismatch, whatever the expected version is.
    if (!boolResult("compresSaveData"))
        return ArchiveWrite::Failed;
    // A null expected version means the destination is overwritten without comparing.
    // fileVersion() locks the mutex, so this test has to stay above the lock that follows.
    if (expected != nullptr && !fileVersion(destination).sameAs(*expected))
        return ArchiveWrite::Changed;
    std::lock_guard<std::mutex> lock(m_mutex);
    written.state = FileVersion::State::Present;
    // The counter is shared by all destinations and goes up with every successful save, so two
    // saves to the same path get different digests. Only the version is kept: the destination does
    // not become a stored file.
    written.digest = "archive " + std::to_string(++m_archivesWritten);
    m_versions[destination] = written;
    return ArchiveWrite::Written;
}

// A path without a recorded version gives a default FileVersion. The call is not logged, so the
// check in compresSaveDataOver() adds no entry of its own.
FileVersion FakeFileSystem::fileVersion(const wxString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_versions.find(path);
    return it == m_versions.end() ? FileVersion() : it->second;
}

// The name serves as the digest, so two paths given the same name carry equal digests. An empty
// name forgets the version, and fileVersion() then returns the default again.
void FakeFileSystem::setFileVersion(const wxString& path, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (name.empty())
        m_versions.erase(path);
    else
        m_versions[path] = FileVersion{FileVersion::State::Present, name};
}

UnpackResult FakeFileSystem::decompresDataFile(const wxString& projectFile)
{
    // Logged outside the block below, since record() needs the mutex; a hook may still choose the
    // unpack result for this call.
    record("decompresDataFile", {projectFile});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An explicit result wins. Without one, the yes-or-no result is translated: true, the
        // default, becomes Unpacked and false becomes Damaged. The inner block frees the mutex
        // before boolResult() takes it again.
        if (m_unpackResult)
            return *m_unpackResult;
    }
    return boolResult("decompresDataFile") ? UnpackResult::Unpacked : UnpackResult::Damaged;
}

void FakeFileSystem::createCompresDir()
{
    record("createCompresDir");
}

bool FakeFileSystem::decompresTheme(const wxString& themeFile)
{
    record("decompresTheme", {themeFile});
    return boolResult("decompresTheme");
}

// The destination comes first here and in the log, the reverse of copyDirResources().
void FakeFileSystem::copyFolderNewItems(const wxString& destination, const wxString& source)
{
    record("copyFolderNewItems", {destination, source});
}

std::vector<std::pair<wxString, wxString>> FakeFileSystem::populateThemeDescriptors()
{
    record("populateThemeDescriptors");
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_themeDescriptors;
}

std::pair<wxString, wxString> FakeFileSystem::populateThemeDescriptor(const wxString& themeFile)
{
    record("populateThemeDescriptor", {themeFile});
    std::lock_guard<std::mutex> lock(m_mutex);
    // A theme file the test did not register gives a pair of empty strings.
    const auto it = m_themeDescriptor.find(themeFile);
    return it == m_themeDescriptor.end() ? std::pair<wxString, wxString>() : it->second;
}

void FakeFileSystem::populateThumbsImages(const wxString& themeName, const wxString& previewImage)
{
    record("populateThumbsImages", {themeName, previewImage});
}

void FakeFileSystem::populateThemeResources(const wxString& themeName, const wxString& displayName)
{
    record("populateThemeResources", {themeName, displayName});
}

wxString FakeFileSystem::importTheme(const wxString& themeFile)
{
    record("importTheme", {themeFile});
    return textAnswer("importTheme");
}

// Reads the names left by setThemeGivenName(), not the canned answers, so setAnswer() has no
// effect on it.
wxString FakeFileSystem::getThemeGivenName(const wxString& themeName)
{
    record("getThemeGivenName", {themeName});
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_themeGivenNames.find(themeName);
    return it == m_themeGivenNames.end() ? wxString() : it->second;
}

// A set failure keeps the former name. On success an empty display name removes the entry, so
// getThemeGivenName() returns an empty string again.
bool FakeFileSystem::setThemeGivenName(const wxString& themeName, const wxString& displayName)
{
    record("setThemeGivenName", {themeName, displayName});
    if (!boolResult("setThemeGivenName"))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (displayName.empty())
        m_themeGivenNames.erase(themeName);
    else
        m_themeGivenNames[themeName] = displayName;
    return true;
}

// Computed from the path, not canned. One trailing slash is ignored: "a/b/" gives "b". A path
// without a slash comes back whole, and "/" gives an empty string because the length test leaves
// it untrimmed.
wxString FakeFileSystem::lastComponentOfPath(const wxString& path)
{
    record("lastComponentOfPath", {path});
    wxString trimmed = path;
    if (trimmed.length() > 1 && trimmed.EndsWith("/"))
        trimmed.RemoveLast();
    return trimmed.AfterLast('/');
}

std::map<wxString, wxString> FakeFileSystem::getOptionsListValues()
{
    record("getOptionsListValues");
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_optionsLists;
}

std::map<wxString, wxString> FakeFileSystem::getTimeZonesValues()
{
    record("getTimeZonesValues");
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeZones;
}

std::vector<wxString> FakeFileSystem::getColorBoxThemes()
{
    record("getColorBoxThemes");
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_colorBoxThemes;
}

// No file is copied; the returned text is whatever the test queued or set, and is empty if it did
// neither.
wxString FakeFileSystem::copyFileToImagesInTempDir(const wxString& imagePath)
{
    record("copyFileToImagesInTempDir", {imagePath});
    return textAnswer("copyFileToImagesInTempDir");
}

std::vector<std::pair<wxString, wxString>> FakeFileSystem::getTemplatesInfo()
{
    record("getTemplatesInfo");
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_templatesInfo;
}

// Returns a copy of the map last given to setTLVTemplates() for that kind. Importing, renaming,
// creating or removing templates through the methods below does not alter it, so a test that
// expects a changed list must set it again.
std::map<wxString, TLVTemplate> FakeFileSystem::getTLVTemplatesInfo(bool isNotification)
{
    record("getTLVTemplatesInfo", {flag(isNotification)});
    std::lock_guard<std::mutex> lock(m_mutex);
    return isNotification ? m_notifTemplates : m_autoTemplates;
}

wxString FakeFileSystem::getLanguagesCatalogPath()
{
    record("getLanguagesCatalogPath");
    return textAnswer("getLanguagesCatalogPath");
}

void FakeFileSystem::removeResourcesForLang(const wxString& language, const wxString& userFolder,
                                            const wxString& resourceFolder)
{
    record("removeResourcesForLang", {language, userFolder, resourceFolder});
}

wxString FakeFileSystem::importEmail(const wxString& archivePath, bool isNotification)
{
    record("importEmail", {archivePath, flag(isNotification)});
    return textAnswer("importEmail");
}

bool FakeFileSystem::applyEmail(const wxString& templatePath, bool isNotification)
{
    record("applyEmail", {templatePath, flag(isNotification)});
    return boolResult("applyEmail");
}

// Reads from the same store as setFile(), so a test supplies the HTML under the template's path.
// Without it the call returns false and leaves the caller's text alone.
bool FakeFileSystem::getTLVTemplateHtml(const wxString& templatePath, wxString& html)
{
    record("getTLVTemplateHtml", {templatePath});
    return storedText(templatePath, html);
}

void FakeFileSystem::doOpenInTLV(const wxString& applicationPath, const wxString& elementsJson,
                                 bool isNotification)
{
    record("doOpenInTLV", {applicationPath, elementsJson, flag(isNotification)});
}

bool FakeFileSystem::setTLVTemplateName(const wxString& path, const wxString& name)
{
    record("setTLVTemplateName", {path, name});
    return boolResult("setTLVTemplateName");
}

void FakeFileSystem::removeTLVTemplate(const wxString& path)
{
    record("removeTLVTemplate", {path});
}

// The returned text comes from the queue or the lasting answer; the HTML is only logged, not
// stored as a file.
wxString FakeFileSystem::newEmailTemplate(const wxString& displayName, const wxString& html,
                                          const wxString& stem, bool isNotification)
{
    record("newEmailTemplate", {displayName, html, stem, flag(isNotification)});
    return textAnswer("newEmailTemplate");
}

void FakeFileSystem::compressToEmailTemplate(TypePath folder, const wxString& archivePath)
{
    record("compressToEmailTemplate", {number(folder), archivePath});
}
