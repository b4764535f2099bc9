// Fuzz target for the archive reader: any bytes, read as a project, theme
// or email template archive would be. The reader must refuse or accept
// without crashing, reading out of bounds, or spending memory beyond its
// chunks; and what it accepts must hold nothing but safe files and folders.

#include "ZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const qvzip::MemorySource source(data, size);

    std::vector<qvzip::ZipEntry> entries;
    std::string reason;
    const bool listed = qvzip::readEntries(source, entries, reason);
    bool vetted = false;
    if (listed) {
        for (const qvzip::ZipEntry& entry : entries)
            (void)qvzip::unsafeReason(entry);
        vetted = qvzip::vetEntries(entries, qvzip::ExtractLimits(), reason);
    }

    // Smaller limits than the product's: the fuzzer's time goes to the
    // parsing, not to inflating what it already knows inflates.
    qvzip::ExtractLimits limits;
    limits.maxTotalBytes = 16u << 20;
    const qvzip::ExtractResult tested = qvzip::testArchive(source, limits);

    if (tested.ok()) {
        // Whatever passes the whole check passes each part of it.
        if (!listed || !vetted)
            std::abort();
        for (const qvzip::ZipEntry& entry : entries)
            if (entry.isSymlink || entry.isSpecial || !qvzip::unsafeReason(entry).empty())
                std::abort();
    } else if (tested.status != qvzip::ExtractStatus::Refused || tested.reason.empty()) {
        // Reading from memory writes nothing, so it cannot fail to write.
        std::abort();
    }
    return 0;
}
