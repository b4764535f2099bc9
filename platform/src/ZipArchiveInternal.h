#pragma once
// What the parts of the archive reader share: the archive opened by path,
// names made fit for a reason text, and the one loop that turns an entry's
// stored bytes into its content. Free of wx and of the rest of the
// platform layer, so the fuzz target builds these files alone.

#include "ZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvzip::detail {

// An archive opened by path: once, without waiting on a FIFO or a device,
// and kept only when it is a regular file. Every read goes through this
// descriptor, so the file checked is the file extracted.
class FileSource : public ZipSource {
public:
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool ok() const { return m_ok; }
    const std::string& problem() const { return m_problem; }
    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t length) const override;

private:
    int m_fd = -1;
    bool m_ok = false;
    std::uint64_t m_size = 0;
    std::string m_problem;
};

// An entry name as a reason text may show it: control bytes replaced and
// a very long name shortened, in quotes.
std::string shownName(const std::string& name);

// The components of an entry name, without empty and "." ones: the name
// as extraction writes it, and the key for spotting duplicates.
std::vector<std::string> nameComponents(const std::string& name);

// Takes a piece of an entry's content; returns 0, or the errno of a
// failed write.
using Sink = std::function<int(const unsigned char* data, std::size_t length)>;

// Turns the entry's stored bytes into its content, piece by piece, for
// `sink`: never more than the declared size, and Refused when the stream
// ends short, runs past its compressed size or its CRC differs.
// WriteFailed when the sink fails.
ExtractResult streamEntry(const ZipSource& source, const ZipEntry& entry, const Sink& sink);

ExtractResult refused(const std::string& reason);
ExtractResult writeFailed(int error, const std::string& what);

} // namespace qvzip::detail
