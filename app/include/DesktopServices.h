#pragma once
// The desktop's platform objects for the application controller: FileSystem
// (which seeds the user data folders), GUI over the controller and the one
// ProjectManager; the application's cache folder and the main-thread
// hand-over's shutdown.

#include "AppView.h"

class FileSystem;

namespace qvapp {

class DesktopServices : public IAppServices {
public:
    IFileSystem* createFileSystem(const wxString& language) override;
    IGui* createGui(qvdesktop::IAppController& controller) override;
    ProjectManager* createManager(IFileSystem* fileSystem, IGui* gui,
                                  const wxString& language) override;
    std::string applicationCacheFolder() override;
    void shutdownHandOver() override;
    long processId() override;

private:
    // Created here, owned by the controller; it outlives every use below.
    FileSystem* m_fileSystem = nullptr;
};

} // namespace qvapp
