#pragma once
// The desktop's platform objects for the application controller: FileSystem
// (which seeds the user data folders), GUI over the controller and the one
// ProjectManager with its mailing-list reader; the application's cache folder
// and the main-thread hand-over's shutdown.

#include "AppView.h"
#include "BackgroundMailingListReader.h"
#include "MailchimpAdapter.h"

class FileSystem;

namespace qvapp {

class DesktopServices : public IAppServices {
public:
    DesktopServices();

    IFileSystem* createFileSystem(const wxString& language) override;
    IGui* createGui(qvdesktop::IAppController& controller) override;
    ProjectManager* createManager(IFileSystem* fileSystem, IGui* gui,
                                  const wxString& language) override;
    std::string applicationCacheFolder() override;
    void shutdownHandOver() override;
    long processId() override;
    bool processRunning(long pid) override;

private:
    // Created here, owned by the controller; it outlives every use below.
    FileSystem* m_fileSystem = nullptr;
    // The project manager's reader of mailing-list accounts: the Mailing
    // Lists panel waits for it on the main thread, which keeps drawing the
    // windows meanwhile. Lives as long as the services, longer than the
    // manager.
    MailchimpAdapter m_mailchimp;
    BackgroundMailingListReader m_mailingLists;
};

} // namespace qvapp
