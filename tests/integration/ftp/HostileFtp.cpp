/*
 * Runs a Python FTP server as a child process and lets a test steer and inspect it through files
 * in one temporary folder. The configuration goes in as a file, the log comes back as lines that
 * are split into commands and events, and the store is read and written directly on disk. The port
 * is known only once start has succeeded, so url has to come after it.
 */
#include "HostileFtp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace peers {

bool HostileFtp::start(const std::string& configJson)
{
    if (access("/usr/bin/python3", X_OK) != 0) {
        ADD_FAILURE() << "python3 is not installed";
        return false;
    }
    configure(configJson);
    std::string line;
    // "-u" stops Python buffering its output, so the port line arrives at once. A line "PORT 2121"
    // sets m_port to 2121; sscanf runs only if the process started.
    if (!m_process.start({"/usr/bin/python3", "-u",
                          std::string(QUORVEL_SOURCE_DIR) + "/tests/peers/hostile_ftp.py", "--log",
                          m_dir.path() + "/commands.log", "--config", m_dir.path() + "/config.json",
                          "--store", store()},
                         &line) ||
        sscanf(line.c_str(), "PORT %d", &m_port) != 1) {
        ADD_FAILURE() << "the hostile FTP server did not start: " << line;
        return false;
    }
    return true;
}

void HostileFtp::configure(const std::string& configJson)
{
    // Whole or not at all: the server reads the file at any moment.
    const std::string next = m_dir.path() + "/config.json.new";
    // A failed write skips the rename, leaving the previous configuration in place.
    if (!qvtest::writeFile(next, configJson) ||
        rename(next.c_str(), (m_dir.path() + "/config.json").c_str()) != 0)
        ADD_FAILURE() << "cannot write the hostile FTP server's configuration";
}

std::string HostileFtp::url(const std::string& user, const std::string& password,
                            const std::string& folder) const
{
    // Nothing is escaped here: a "@" or "/" in user or password must arrive percent-encoded.
    return "ftp://" + user + ":" + password + "@127.0.0.1:" + std::to_string(m_port) + "/" + folder;
}

std::vector<std::string> HostileFtp::commands() const
{
    std::vector<std::string> found;
    for (const std::string& line : qvtest::endedLines(m_dir.path() + "/commands.log"))
        if (line.rfind("! ", 0) != 0)
            found.push_back(line);
    return found;
}

std::vector<std::string> HostileFtp::events() const
{
    std::vector<std::string> found;
    // The marker is cut off: "! closed" is returned as "closed".
    for (const std::string& line : qvtest::endedLines(m_dir.path() + "/commands.log"))
        if (line.rfind("! ", 0) == 0)
            found.push_back(line.substr(2));
    return found;
}

std::string HostileFtp::log() const
{
    return qvtest::readFile(m_dir.path() + "/commands.log");
}

bool HostileFtp::addStored(const std::string& path, const std::string& content) const
{
    const std::filesystem::path place = std::filesystem::path(store()) / path;
    std::error_code error;
    // The return value is false for folders that already exist, so only error tells failure.
    std::filesystem::create_directories(place.parent_path(), error);
    return !error && qvtest::writeFile(place.string(), content);
}

std::string HostileFtp::stored(const std::string& path) const
{
    const std::string place = store() + "/" + path;
    std::error_code error;
    // A folder also counts as "missing".
    if (!std::filesystem::is_regular_file(place, error))
        return "missing";
    return qvtest::readFile(place);
}

std::vector<std::string> HostileFtp::storedNames(const std::string& folder) const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(store()) / folder, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes lists comparable. An unreadable folder gives
    // an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace peers
