/*
 * Creates the objects the application runs on and answers its questions about the cache folder and
 * about processes. The file system made by createFileSystem is also remembered here, since
 * applicationCacheFolder later reads that object's own folders.
 */
#include "DesktopServices.h"

#include "Desktop.h"
#include "DrawNow.h"
#include "FileSystem.h"
#include "GUI.h"
#include "MainThread.h"
#include "ProjectManager.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace qvapp {

DesktopServices::DesktopServices() : m_mailingLists(m_mailchimp, &qvdesktop::drawNow) {}

IFileSystem* DesktopServices::createFileSystem(const wxString& language)
{
    m_fileSystem = new FileSystem(language);
    return m_fileSystem;
}

IGui* DesktopServices::createGui(qvdesktop::IAppController& controller)
{
    return new qvdesktop::GUI(controller);
}

ProjectManager* DesktopServices::createManager(IFileSystem* fileSystem, IGui* gui,
                                               const wxString& language)
{
    auto* manager = new ProjectManager(fileSystem, gui, language);
    manager->setMailingListReader(&m_mailingLists);
    return manager;
}

std::string DesktopServices::applicationCacheFolder()
{
    // An empty result stands for no file system, no cache home or no own folder inside it.
    if (!m_fileSystem)
        return std::string();
    const std::string cache = qvdesktop::cacheHome();
    if (cache.empty())
        return std::string();
    for (const std::string& folder : m_fileSystem->ownFolders()) {
        // The added slash makes this a whole-folder match: with the cache at "/h/.cache",
        // "/h/.cache2/q" does not count.
        if (folder.rfind(cache + "/", 0) == 0)
            return folder;
    }
    return std::string();
}

void DesktopServices::shutdownHandOver()
{
    qvdesktop::MainThread::instance().shutdown();
}

long DesktopServices::processId()
{
    return static_cast<long>(::getpid());
}

// Signal 0 delivers nothing and only tests the process. Zero and negative numbers are refused
// first because kill takes them as process groups.
bool DesktopServices::processRunning(long pid)
{
    // Another user's process answers that it may not be signalled.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace qvapp
