/*
 * Runs one timed pass of file transfers or form posts, either as one curl process or as jobs in an
 * FtpWorkerEngine, and returns its time and outcome as a Pass. The curl side writes all requests
 * into a config file and times the process that reads it. The engine side builds its jobs with
 * newJob, queues them in runJobs and polls until they have ended. A JobBook, filled by the jobs'
 * callbacks and read by that polling loop, is the state the two share.
 */
#include "BenchRunners.h"

#include "BenchFiles.h"
#include "BenchRuns.h"
#include "FtpPeers.h"
#include "FtpWorkerEngine.h"
#include "PostParameters.h"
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
        // A backslash starts an escape inside curl's quotes and a bare quote would end the value:
        // a"b becomes "a\"b".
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

    // Matches the plain function pointer a job holds; `data` is the job's userData, which newJob
    // sets to the book.
    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<JobBook*>(data);
        ftpWorkerMsg* job = self->m_engine.GetMsgByNumber(jobNumber);
        if (!job)
            return;
        const StateType state = job->state.load();
        std::lock_guard<std::mutex> guard(self->m_lock);
        // Relies on the order of StateType: every state from StateCompleted on counts as ended,
        // and of those only StateCompleted itself is a success.
        const bool final = state >= StateCompleted;
        // Also adds jobs that expect() never saw, such as the file jobs a folder job queues. A
        // later report of a state that is not final opens the job again.
        self->m_final[jobNumber] = final;
        if (final && state != StateCompleted && self->m_failure.empty())
            self->m_failure = "job " + std::to_string(jobNumber) + " ended in state " +
                              std::to_string(static_cast<int>(state)) + ": " +
                              std::string(job->text.utf8_str());
    }

    // Called after AddJob, so the callback may have reported the job already. emplace leaves such
    // an entry alone; an assignment could set an ended job back to open, and runJobs would wait
    // for it forever.
    void expect(size_t jobNumber)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_final.emplace(jobNumber, false);
    }

    // True for an empty book as well, so the jobs must be entered before this is asked.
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

// Makes a job that reports to `book`, with its callback in place before it is queued. runJobs
// hands it to the engine, and nothing here deletes it. The book must outlive the job's last
// callback.
ftpWorkerMsg* newJob(FtpWorkerEngine& engine, JobBook& book, EFtpWorkerProtocols protocol,
                     TaskType task)
{
    auto* job = new ftpWorkerMsg(engine.nextJobNumber++, nullptr,
                                 protocol == ProtocolFtp ? FtpOptionFlags{FtpOptPassive}
                                                         : FtpOptionFlags{0});
    job->task = task;
    job->protocol = protocol;
    job->confirm = ConfirmNone;
    job->userData = &book;
    job->callback = &JobBook::callback;
    return job;
}

// One curl process with the options and the config file (written first,
// not timed), timed until it has ended.
Pass runCurlConfig(const std::vector<std::string>& options, const std::string& config,
                   const std::string& configPath)
{
    Pass pass;
    {
        // The inner block closes the stream, so that the whole file is on disk before curl starts
        // to read it.
        std::ofstream out(configPath);
        out << config;
        if (!out) {
            pass.error = "cannot write " + configPath;
            return pass;
        }
    }
    // No progress meter, but error messages are kept: they end up in the text of a failed pass.
    std::vector<std::string> argv = {"/usr/bin/curl", "--silent", "--show-error"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("--config");
    argv.push_back(configPath);

    std::string errors;
    const Clock::time_point start = Clock::now();
    const int status = peers::runCommand(argv, nullptr, &errors);
    pass.seconds = secondsSince(start);
    pass.ok = status == 0;
    if (!pass.ok)
        pass.error = "curl ended with " + std::to_string(status) + ": " + errors;
    return pass;
}

// Queues the jobs at once and times them until the engine is done with
// them: every job announced so far (the folder commands' file jobs
// announce themselves when they start) has ended, and the engine holds no
// work; seen twice in a row, so that a job between the queue and a worker
// is not missed.
Pass runJobs(FtpWorkerEngine& engine, JobBook& book, const std::vector<ftpWorkerMsg*>& jobs)
{
    Pass pass;
    // The clock starts before the first job is queued, so queueing is part of the time, as curl's
    // start-up is part of curl's.
    const Clock::time_point start = Clock::now();
    for (ftpWorkerMsg* job : jobs) {
        engine.AddJob(job, true, false);
        book.expect(job->jobNumber);
    }
    int quiet = 0;
    double seconds = 0;
    // There is no time limit: the loop goes on until the book and the engine both report that
    // nothing is left.
    while (quiet < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (book.allEnded() && engine.GetJobQueueCount(false) == 0 &&
            engine.GetActiveJobCount() == 0) {
            // The time is taken at the first quiet look, so the second one, some 5 ms later, is
            // not charged to the engine. If work turns up in between, the count starts over and
            // the next quiet look replaces the time. The polling makes a pass read up to about one
            // interval too long.
            if (quiet++ == 0)
                seconds = secondsSince(start);
        } else {
            quiet = 0;
        }
    }
    pass.seconds = seconds;
    // One failed job fails the whole pass, even if all the others completed; the first failure is
    // the one reported.
    pass.error = book.failure();
    pass.ok = pass.error.empty();
    return pass;
}

} // namespace

bool engineCan(const DataSet& set, Direction direction)
{
    const TaskType task = direction == Direction::Upload ? (set.tree ? TaskPutFolder : TaskPutFile)
                                                         : (set.tree ? TaskGetFolder : TaskGetFile);
    // A null ftpCommand in the task table means that the engine cannot do the task. The answer
    // depends on the set and the direction, not on the target's protocol.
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
    std::string config;
    // curl pairs each address with the file option that goes with it, in order. For a file a.bin
    // of the set "big" an upload goes to <base>up/big/a.bin. The path enters the address
    // unescaped, so file names must need no URL encoding.
    for (const std::string& file : set.files) {
        const std::string local = localRoot + "/" + set.folder + "/" + file;
        if (direction == Direction::Upload) {
            config += "url = " + quoted(target.base + "up/" + set.folder + "/" + file) + "\n";
            config += "upload-file = " + quoted(local) + "\n";
        } else {
            config += "url = " + quoted(target.base + "src/" + set.folder + "/" + file) + "\n";
            config += "output = " + quoted(local) + "\n";
        }
    }
    std::vector<std::string> options;
    // This assignment replaces the whole list, so it has to come before the target's own options
    // are added.
    if (!target.netrc.empty())
        options = {"--netrc-file", target.netrc};
    options.insert(options.end(), target.curlOptions.begin(), target.curlOptions.end());
    if (direction == Direction::Upload && set.tree)
        options.push_back("--ftp-create-dirs");
    // Lets curl make the local folders a tree's files need, since the download starts without
    // them.
    if (direction == Direction::Download)
        options.push_back("--create-dirs");
    return runCurlConfig(options, config, workFolder + "/curl-" + set.folder + ".conf");
}

Pass runCurlPosts(const std::string& address, const std::vector<FormPost>& posts,
                  const std::string& workFolder)
{
    std::string config;
    for (const FormPost& post : posts) {
        // Separates the requests: without it curl would join all the data values into one body
        // with "&".
        if (!config.empty())
            config += "next\n";
        config += "url = " + quoted(address) + "\n";
        // data-raw takes the body literally; plain "data" would read a value starting with "@" as
        // a file name.
        config += "data-raw = " + quoted(post.body) + "\n";
        config += "output = /dev/null\n";
    }
    // A refused post fails the pass, not only the check of the log.
    return runCurlConfig({"--fail"}, config, workFolder + "/curl-posts.conf");
}

Pass runEngine(const Target& target, const DataSet& set, Direction direction,
               const std::string& localRoot)
{
    Pass pass;
    // An unavailable pass returns before any engine is made, with `ok` still false and no error
    // text.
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
        // The folder job names the parent (up/ or src/) as its address and the set's folder as the
        // remote name, while its local path is the set's folder itself. The file jobs below have
        // the set's folder in the address and the file as the name.
        ftpWorkerMsg* job = newJob(engine, book, target.protocol,
                                   direction == Direction::Upload ? TaskPutFolder : TaskGetFolder);
        job->setRemoteUrl(wxString::FromUTF8(target.loginBase +
                                             (direction == Direction::Upload ? "up/" : "src/")));
        job->remoteName = wxString::FromUTF8(set.folder);
        job->localPath = wxString::FromUTF8(local);
        jobs.push_back(job);
    } else {
        for (const std::string& file : set.files) {
            ftpWorkerMsg* job = newJob(engine, book, target.protocol,
                                       direction == Direction::Upload ? TaskPutFile : TaskGetFile);
            job->setRemoteUrl(wxString::FromUTF8(
                target.loginBase + (direction == Direction::Upload ? "up/" : "src/") + set.folder));
            job->remoteName = wxString::FromUTF8(file);
            job->localPath = wxString::FromUTF8(local + "/" + file);
            struct stat info {};
            // The size comes from the sending side: the local file on upload, the server's home
            // folder on download, which can be read directly because the server runs on this
            // machine. If stat fails, fileSize keeps the value the job was made with.
            const std::string sizeOf = direction == Direction::Upload
                                           ? local + "/" + file
                                           : target.home + "/src/" + set.folder + "/" + file;
            if (stat(sizeOf.c_str(), &info) == 0)
                job->fileSize = static_cast<unsigned long long>(info.st_size);
            jobs.push_back(job);
        }
    }

    return runJobs(engine, book, jobs);
}

Pass runEnginePosts(const std::string& address, const std::vector<FormPost>& posts)
{
    FtpWorkerEngine engine;
    engine.SetMaxThreadNumber(1);
    JobBook book(engine);
    std::vector<ftpWorkerMsg*> jobs;
    for (const FormPost& post : posts) {
        ftpWorkerMsg* job = newJob(engine, book, ProtocolHttp, TaskPost);
        // A POST goes to the address as it is, no folder made of it.
        job->remoteUrl = wxString::FromUTF8(address);
        job->postParameters = new CPostParametersList;
        // The fields go in unencoded and in name order, the order post.body has. The benchmark
        // compares what nginx logged with post.body, so the engine's own encoding has to give the
        // same bytes.
        for (const auto& [name, value] : post.fields)
            job->postParameters->AddParameter(wxString::FromUTF8(name), value);
        jobs.push_back(job);
    }
    return runJobs(engine, book, jobs);
}

} // namespace bench
