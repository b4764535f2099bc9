// Packing with /usr/bin/zip. Reading archives from outside is our own code
// (ZipArchiveDirectory.cpp, ZipArchiveEntries.cpp, ZipArchiveExtract.cpp):
// no archive from elsewhere is handed to another program.

#include "ZipArchive.h"

#include "Desktop.h"
#include "FileOps.h"

namespace qvzip {

bool zipFolder(const std::string& folder, const std::string& archive, std::string& reason)
{
    qvdesktop::ProcessOptions options;
    options.workingDir = folder;
    qvdesktop::ProcessResult result =
        qvdesktop::runProcess({"/usr/bin/zip", "-r", "-q", archive, "."}, options);
    if (result.succeeded() && qvfiles::isRegularFile(archive))
        return true;
    reason = "zip failed (" + result.describe() + ")";
    if (!result.errors.empty())
        reason += ": " + result.errors;
    return false;
}

} // namespace qvzip
