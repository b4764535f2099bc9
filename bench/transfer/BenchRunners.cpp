#include "BenchRunners.h"

#include "FtpPeers.h"
#include "FtpWorkerEngine.h"
#include "TimedProcess.h"
#include "TransferTasks.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace bench {

namespace {

// A value of a curl config file: in double quotes, "\" and '"' escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The jobs of one engine pass: every job number announced, whether it has
// ended, and the first failure.
class JobBook {
public:
    explicit JobBook(FtpWorkerEngine& engine) : m_engine(engine) {}

    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<JobBook*>(data);
        ftpWorkerMsg* job = self->m_engine.GetMsgByNumber(jobNumber);
        if (!job)
            return;
        const StateType state = job->state.load();
        std::lock_guard<std::mutex> guard(self->m_lock);
        const bool final = state >= StateCompleted;
        self->m_final[jobNumber] = final;
        if (final && state != StateCompleted && self->m_failure.empty())
            self->m_failure = "job " + std::to_string(jobNumber) + " ended in state " +
                              std::to_string(static_cast<int>(state)) + ": " +
                              std::string(job->text.utf8_str());
    }

    void expect(size_t jobNumber)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_final.emplace(jobNumber, false);
    }

    bool allEnded()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [number, final] : m_final)
            if (!final)
                return false;
        return true;
    }

    std::string failure()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_failure;
    }

private:
    FtpWorkerEngine& m_engine;
    std::mutex m_lock;
    std::map<size_t, bool> m_final;
    std::string m_failure;
};

ftpWorkerMsg* newJob(FtpWorkerEngine& engine, JobBook& book, const Target& target, TaskType task)
{
    auto* job = new ftpWorkerMsg(engine.nextJobNumber++, nullptr,
                                 target.protocol == ProtocolSftp ? FtpOptionFlags{0}
                                                                 : FtpOptionFlags{FtpOptPassive});
    job->task = task;
    job->protocol = target.protocol;
    job->confirm = ConfirmNone;
    job->userData = &book;
    job->callback = &JobBook::callback;
    return job;
}

} // namespace

bool engineCan(const DataSet& set, Direction direction)
{
    const TaskType task = direction == Direction::Upload ? (set.tree ? TaskPutFolder : TaskPutFile)
                                                         : (set.tree ? TaskGetFolder : TaskGetFile);
    const TransferTask& row = TransferTaskOf(task);
    if (!row.ftpCommand)
        return false;
    // The folder commands queue file jobs: those need their command too.
    if (set.tree)
        return TransferTaskOf(direction == Direction::Upload ? TaskPutFile : TaskGetFile)
                   .ftpCommand != nullptr;
    return true;
}

Pass runCurl(const Target& target, const DataSet& set, Direction direction,
             const std::string& localRoot, const std::string& workFolder)
{
    Pass pass;
    const std::string config = workFolder + "/curl-" + set.folder + ".conf";
    {
        std::ofstream out(config);
        for (const std::string& file : set.files) {
            const std::string local = localRoot + "/" + set.folder + "/" + file;
            if (direction == Direction::Upload) {
                out << "url = " << quoted(target.base + "up/" + set.folder + "/" + file) << "\n";
                out << "upload-file = " << quoted(local) << "\n";
            } else {
                out << "url = " << quoted(target.base + "src/" + set.folder + "/" + file) << "\n";
                out << "output = " << quoted(local) << "\n";
            }
        }
        if (!out) {
            pass.error = "cannot write " + config;
            return pass;
        }
    }
    std::vector<std::string> argv = {"/usr/bin/curl", "--silent", "--show-error", "--netrc-file",
                                     target.netrc};
    argv.insert(argv.end(), target.curlOptions.begin(), target.curlOptions.end());
    if (direction == Direction::Upload && set.tree)
        argv.push_back("--ftp-create-dirs");
    if (direction == Direction::Download)
        argv.push_back("--create-dirs");
    argv.push_back("--config");
    argv.push_back(config);

    std::string errors;
    const Clock::time_point start = Clock::now();
    const int status = peers::runCommand(argv, nullptr, &errors);
    pass.seconds = secondsSince(start);
    pass.ok = status == 0;
    if (!pass.ok)
        pass.error = "curl ended with " + std::to_string(status) + ": " + errors;
    return pass;
}

Pass runEngine(const Target& target, const DataSet& set, Direction direction,
               const std::string& localRoot)
{
    Pass pass;
    if (!engineCan(set, direction)) {
        pass.available = false;
        return pass;
    }
    FtpWorkerEngine engine;
    engine.SetMaxThreadNumber(1);
    JobBook book(engine);
    const std::string local = localRoot + "/" + set.folder;

    std::vector<ftpWorkerMsg*> jobs;
    if (set.tree) {
        ftpWorkerMsg* job = newJob(engine, book, target,
                                   direction == Direction::Upload ? TaskPutFolder : TaskGetFolder);
        job->setRemoteUrl(wxString::FromUTF8(target.loginBase +
                                             (direction == Direction::Upload ? "up/" : "src/")));
        job->remoteName = wxString::FromUTF8(set.folder);
        job->localPath = wxString::FromUTF8(local);
        jobs.push_back(job);
    } else {
        for (const std::string& file : set.files) {
            ftpWorkerMsg* job = newJob(engine, book, target,
                                       direction == Direction::Upload ? TaskPutFile : TaskGetFile);
            job->setRemoteUrl(wxString::FromUTF8(
                target.loginBase + (direction == Direction::Upload ? "up/" : "src/") + set.folder));
            job->remoteName = wxString::FromUTF8(file);
            job->localPath = wxString::FromUTF8(local + "/" + file);
            struct stat info {};
            const std::string sizeOf = direction == Direction::Upload
                                           ? local + "/" + file
                                           : target.home + "/src/" + set.folder + "/" + file;
            if (stat(sizeOf.c_str(), &info) == 0)
                job->fileSize = static_cast<unsigned long long>(info.st_size);
            jobs.push_back(job);
        }
    }

    const Clock::time_point start = Clock::now();
    for (ftpWorkerMsg* job : jobs) {
        engine.AddJob(job, true, false);
        book.expect(job->jobNumber);
    }
    // Done: every job announced so far (the folder commands' file jobs
    // announce themselves when they start) has ended, and the engine holds
    // no work; seen twice in a row, so that a job between the queue and a
    // worker is not missed.
    int quiet = 0;
    double seconds = 0;
    while (quiet < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (book.allEnded() && engine.GetJobQueueCount(false) == 0 &&
            engine.GetActiveJobCount() == 0) {
            if (quiet++ == 0)
                seconds = secondsSince(start);
        } else {
            quiet = 0;
        }
    }
    pass.seconds = seconds;
    pass.error = book.failure();
    pass.ok = pass.error.empty();
    return pass;
}

} // namespace bench
