#include "BenchSets.h"

#include "FtpPeers.h"
#include "PseudoRandom.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace bench {

namespace {

std::string numbered(const char* prefix, unsigned n, const char* suffix)
{
    char name[64];
    snprintf(name, sizeof name, "%s%03u%s", prefix, n, suffix);
    return name;
}

} // namespace

bool makeSets(const std::string& root, unsigned bigMb, std::vector<DataSet>& sets,
              std::string& error)
{
    sets.clear();
    const uint64_t small = 4096;
    uint64_t seed = 1;

    DataSet big;
    big.name = "3 x " + std::to_string(bigMb) + " MB";
    big.folder = "big";
    for (unsigned i = 1; i <= 3; ++i)
        big.files.push_back(numbered("big-", i, ".bin"));

    DataSet many;
    many.name = "500 x 4 KB";
    many.folder = "small";
    for (unsigned i = 0; i < 500; ++i)
        many.files.push_back(numbered("s-", i, ".bin"));

    // 4 folders of 4 folders each: 20 folders, 20 files in each.
    DataSet tree;
    tree.name = "tree 20 dirs/400 files";
    tree.folder = "tree";
    tree.tree = true;
    for (unsigned top = 1; top <= 4; ++top) {
        const std::string upper = numbered("d", top, "");
        tree.folders.push_back(upper);
        for (unsigned sub = 1; sub <= 4; ++sub)
            tree.folders.push_back(upper + "/" + numbered("e", sub, ""));
    }
    for (const std::string& folder : tree.folders)
        for (unsigned i = 0; i < 20; ++i)
            tree.files.push_back(folder + "/" + numbered("f-", i, ".bin"));

    for (DataSet* set : {&big, &many, &tree}) {
        const std::string base = root + "/" + set->folder;
        std::error_code failed;
        fs::create_directories(base, failed);
        for (const std::string& folder : set->folders)
            fs::create_directories(base + "/" + folder, failed);
        if (failed) {
            error = "cannot make " + base + ": " + failed.message();
            return false;
        }
        const uint64_t size = set == &big ? static_cast<uint64_t>(bigMb) << 20 : small;
        for (const std::string& file : set->files) {
            if (!writeRandomFile(base + "/" + file, size, seed++)) {
                error = "cannot write " + base + "/" + file;
                return false;
            }
            set->bytes += size;
        }
        sets.push_back(*set);
    }
    return true;
}

std::map<std::string, std::string> digests(const DataSet& set, const std::string& folder)
{
    std::map<std::string, std::string> found;
    // A few hundred paths at a time keep the command line short.
    const size_t batch = 200;
    for (size_t start = 0; start < set.files.size(); start += batch) {
        std::vector<std::string> argv = {"/usr/bin/sha256sum"};
        for (size_t i = start; i < set.files.size() && i < start + batch; ++i) {
            const std::string path = folder + "/" + set.files[i];
            if (fs::is_regular_file(path))
                argv.push_back(path);
        }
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

size_t differing(const DataSet& set, const std::map<std::string, std::string>& reference,
                 const std::string& folder)
{
    const std::map<std::string, std::string> found = digests(set, folder);
    size_t count = 0;
    for (const std::string& file : set.files) {
        const auto expected = reference.find(file);
        const auto got = found.find(file);
        if (expected == reference.end() || got == found.end() || expected->second != got->second)
            ++count;
    }
    return count;
}

} // namespace bench
