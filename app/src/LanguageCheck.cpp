/*
 * Makes sure the stored interface language is English before the program goes on. check() reads
 * the language file and, if its first entry is not "en", rewrites it and asks for a relaunch,
 * which restartOurselves() carries out by executing the same program again. A relaunch is
 * requested only after the new content has been read back, so a file that cannot be changed does
 * not cause endless restarts.
 */
#include "LanguageCheck.h"

#include "Desktop.h"
#include "ProductNames.h"

#include <wx/string.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace qvapp {

namespace {

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Creates missing parents first by recursion: if only "/home/u" exists, "/home/u/.config/x" makes
// ".config" and then "x". An existing path counts only if it is a folder, and EEXIST covers
// another process creating it in between.
bool makeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string LanguageCheck::configFile()
{
    std::string config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const std::string home = qvdesktop::homeFolder();
        if (home.empty())
            return std::string();
        config = home + "/.config";
    }
    return config + "/" + QVProduct::ShortName + "/languages";
}

// A missing or unreadable file gives an empty list, the same as one with only blank lines.
// Trimming turns " en\r" into "en".
std::vector<std::string> LanguageCheck::readLanguages(const std::string& file)
{
    std::vector<std::string> languages;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (!line.empty())
            languages.push_back(line);
    }
    return languages;
}

// Replaces the whole list, so other languages stored there are dropped. The text goes to a
// temporary file beside the target and is renamed over it, so a reader finds either the old list
// or the new one.
bool LanguageCheck::storeEnglish(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    if (file.empty() || slash == std::string::npos || !makeFolders(file.substr(0, slash)))
        return false;
    const std::string temporary = file + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "en\n";
        // Flushed before the test, so that a write error such as a full disk shows up here and not
        // unnoticed at closing.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

LanguageCheck::Outcome LanguageCheck::check(const std::string& file)
{
    const std::vector<std::string> languages = readLanguages(file);
    if (!languages.empty() && languages.front() == "en")
        return Outcome::Run;
    if (!storeEnglish(file)) {
        qvdesktop::systemLog("The interface language could not be stored in " +
                             wxString::FromUTF8(file) + "; starting in English");
        return Outcome::Run;
    }
    const std::vector<std::string> stored = readLanguages(file);
    if (stored.empty() || stored.front() != "en")
        return Outcome::Run;
    return Outcome::Relaunch;
}

void LanguageCheck::restartOurselves(char** argv)
{
    qvdesktop::systemLog("The interface language is now English: starting again");
    // The resolved path, not the link itself: the process is named after
    // the file it runs, and "exe" is no name to find it by.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    ::execv(error ? "/proc/self/exe" : self.c_str(), argv);
    // Reached only if execv() failed, since on success it does not return.
    const char* name = argv && argv[0] ? argv[0] : QVProduct::ProgramName;
    // The process ends abnormally next, before any window: the terminal is the
    // one place the person learns why.
    qvdesktop::reportUnshownError(
        wxString::Format("*** ERROR: %s should have been terminated, but we are still running (%s)",
                         wxString::FromUTF8(name), wxString::FromUTF8(std::strerror(errno))));
}

} // namespace qvapp
