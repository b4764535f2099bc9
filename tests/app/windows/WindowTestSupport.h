#pragma once
// The windows' controllers over the real core: a project manager over the
// real FileSystem (the build's staged resources, user data and cache in a
// temporary folder), the recording IGui in place of the editor page, and
// recorders for what the desktop layer would open.

#include "Desktop.h"
#include "ProjectManagerFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace windowtest {

using pmplatform::utf8;
using pmplatform::wx;

// What would have been opened: folders (with the folder they would start
// in) and addresses. Nothing is started while it lives.
class OpenedRecorder {
public:
    OpenedRecorder()
    {
        m_previousFolder = qvdesktop::setFolderOpener(
            [this](const std::string& folder, const std::string& workingDir) {
                folders.emplace_back(folder, workingDir);
                return true;
            });
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string&) {
                addresses.push_back(target);
                return true;
            });
    }
    ~OpenedRecorder()
    {
        qvdesktop::setFolderOpener(m_previousFolder);
        qvdesktop::setOpener(m_previousOpener);
    }
    OpenedRecorder(const OpenedRecorder&) = delete;
    OpenedRecorder& operator=(const OpenedRecorder&) = delete;

    std::vector<std::pair<std::string, std::string>> folders;
    std::vector<std::string> addresses;

private:
    qvdesktop::FolderOpener m_previousFolder;
    qvdesktop::Opener m_previousOpener;
};

} // namespace windowtest
