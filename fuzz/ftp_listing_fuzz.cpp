// Fuzz target for the FTP listing parser: any reply of a LIST command, as a
// hostile server could send it. No entry may lead out of the listed folder,
// every entry is found again by its name, and a parse leaves no state that
// changes the next one.

#include "FolderHelper.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

FolderHelper& helper()
{
    static FolderHelper* instance = [] {
        auto* made = new FolderHelper;
        // A fixed "now", so that one input always reads the same way.
        made->setClock([] { return wxDateTime(15, wxDateTime::Jun, 2024, 12, 0, 0); });
        return made;
    }();
    return *instance;
}

bool sameTime(const wxDateTime& a, const wxDateTime& b)
{
    return a.IsValid() == b.IsValid() && (!a.IsValid() || a.GetValue() == b.GetValue());
}

bool sameEntries(const FileInfoList& a, const FileInfoList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].size != b[i].size || a[i].perms != b[i].perms ||
            !sameTime(a[i].modTime, b[i].modTime) || a[i].isDir != b[i].isDir ||
            a[i].isLink != b[i].isLink)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const wxString listing = fuzzsupport::replyText(data, size);
    FolderHelper& parser = helper();

    FolderHelper::m_showHidden = true;
    FileInfoList all;
    (void)parser.parseFtp(listing, all);
    for (FtpFileInfo& entry : all) {
        FUZZ_CHECK(FtpFileInfo::IsSafeName(entry.OwnName()));
        FUZZ_CHECK(parser.findFileName(entry.OwnName(), listing));
        int ups = -1;
        const wxString link = parser.GetLink(&entry, ups);
        if (!entry.isLink) {
            FUZZ_CHECK(link.empty());
        } else if (!link.empty() && !link.StartsWith("/")) {
            FUZZ_CHECK(ups >= 0 && FtpFileInfo::IsSafeRelativePath(link));
        }
    }

    FolderHelper::m_showHidden = false;
    FileInfoList visible;
    (void)parser.parseFtp(listing, visible);
    // Hiding takes entries away (only in the Unix styles: a Windows listing
    // has no hidden names), never adds or changes one.
    FUZZ_CHECK(visible.size() <= all.size());
    for (const FtpFileInfo& entry : visible)
        FUZZ_CHECK(parser.findFileName(entry.OwnName(), listing));

    FolderHelper::m_showHidden = true;
    FileInfoList again;
    (void)parser.parseFtp(listing, again);
    FUZZ_CHECK(sameEntries(all, again));

    (void)parser.parseToDragBuffer(listing, "/remote/folder");
    return 0;
}
