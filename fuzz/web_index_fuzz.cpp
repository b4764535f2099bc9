// Fuzz target for the web index parser: any index page a web server (or
// anything posing as one) sends for a folder address. No entry may lead out
// of the folder, and the answer says whether the page gave entries.

#include "FolderHelper.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    static FolderHelper* parser = new FolderHelper;
    const wxString page = fuzzsupport::replyText(data, size);

    FileInfoList entries;
    entries.emplace_back(); // replaced, not appended to
    const bool found = parser->parseHttp(page, entries);
    FUZZ_CHECK(found == (page.empty() || !entries.empty()));
    for (const FtpFileInfo& entry : entries) {
        FUZZ_CHECK(FtpFileInfo::IsSafeName(entry.OwnName()));
        FUZZ_CHECK(entry.perms == "d---------" || entry.perms == "----------");
        FUZZ_CHECK(entry.isDir == (entry.perms == "d---------"));
    }
    return 0;
}
