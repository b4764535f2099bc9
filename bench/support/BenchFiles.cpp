/*
 * Makes pseudo-random test content from a seed and checks folders of files against known SHA-256
 * digests. Files are written from one reused chunk, so a large file needs little memory. Checking
 * turns the lines of the sha256sum command into a map from relative path to digest, then counts
 * the files whose entry does not match the reference map.
 */
#include "BenchFiles.h"

#include "FtpPeers.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace bench {

void PseudoRandom::fill(std::string& buffer)
{
    for (size_t i = 0; i + 8 <= buffer.size(); i += 8) {
        const uint64_t value = next();
        // The shifts take the lowest byte first whatever the machine's byte order, so a seed gives
        // the same content everywhere.
        for (size_t b = 0; b < 8; ++b)
            buffer[i + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
    }
}

std::string PseudoRandom::text(size_t length, const std::string& alphabet)
{
    std::string out(length, '\0');
    for (char& c : out)
        c = alphabet[static_cast<size_t>(next() % alphabet.size())];
    return out;
}

std::string numbered(const char* prefix, unsigned n, const char* suffix)
{
    char name[64];
    snprintf(name, sizeof name, "%s%03u%s", prefix, n, suffix);
    return name;
}

bool writeRandomFile(const std::string& path, uint64_t size, uint64_t seed, const std::string& head)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    PseudoRandom source(seed);
    std::string chunk(1 << 20, '\0');
    // A head longer than the file is cut: with a head of 10 bytes and a size of 4, only 4 are
    // written.
    const size_t start = head.size() < size ? head.size() : static_cast<size_t>(size);
    bool ok = fwrite(head.data(), 1, start, file) == start;
    uint64_t left = size - start;
    while (ok && left > 0) {
        source.fill(chunk);
        const size_t n = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
        ok = fwrite(chunk.data(), 1, n, file) == n;
        left -= n;
    }
    // fclose comes first in the expression so that the file is closed after a failed write too.
    // Its own result counts because buffered bytes may be written only then.
    return fclose(file) == 0 && ok;
}

std::map<std::string, std::string> digests(const std::vector<std::string>& files,
                                           const std::string& folder)
{
    std::map<std::string, std::string> found;
    // A few hundred paths at a time keep the command line short.
    const size_t batch = 200;
    for (size_t start = 0; start < files.size(); start += batch) {
        std::vector<std::string> argv = {"/usr/bin/sha256sum"};
        for (size_t i = start; i < files.size() && i < start + batch; ++i) {
            const std::string path = folder + "/" + files[i];
            if (fs::is_regular_file(path))
                argv.push_back(path);
        }
        // Without a file argument sha256sum would read standard input, so a batch with no regular
        // file is skipped.
        if (argv.size() == 1)
            continue;
        std::string output;
        peers::runCommand(argv, &output);
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            // "<64 hex digits>  <path>"
            if (line.size() < 67)
                continue;
            const std::string path = line.substr(66);
            if (path.rfind(folder + "/", 0) == 0)
                found[path.substr(folder.size() + 1)] = line.substr(0, 64);
        }
    }
    return found;
}

size_t differing(const std::vector<std::string>& files,
                 const std::map<std::string, std::string>& reference, const std::string& folder)
{
    const std::map<std::string, std::string> found = digests(files, folder);
    size_t count = 0;
    for (const std::string& file : files) {
        // A file absent from either map counts as different, so one that the reference lacks is
        // reported too.
        const auto expected = reference.find(file);
        const auto got = found.find(file);
        if (expected == reference.end() || got == found.end() || expected->second != got->second)
            ++count;
    }
    return count;
}

} // namespace bench
