#pragma once
// The files the transfer benchmark moves, made once per run of the program
// in a temporary folder: a few large files, many small ones, and a tree of
// folders. Their content is pseudo-random (the same on every machine), so
// that nothing on the way can shrink it. Files are compared by SHA-256,
// read with the sha256sum command.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct DataSet {
    std::string name;   // as the table shows it
    std::string folder; // the set's folder name, locally and on the servers
    bool tree = false;  // moved as one folder (the engine's folder commands)
    // Paths relative to the set's folder, "/"-separated; the folders of a
    // tree in the order they nest (parents first).
    std::vector<std::string> files;
    std::vector<std::string> folders;
    uint64_t bytes = 0;
};

// Makes the three sets under root (root/<folder>/...): 3 files of bigMb MB,
// 500 files of 4 KB, a tree of 20 folders holding 400 files of 4 KB. False
// with a message when a file cannot be written.
bool makeSets(const std::string& root, unsigned bigMb, std::vector<DataSet>& sets,
              std::string& error);

// SHA-256 of each file of the set below folder, by relative path; a file
// that is missing or unreadable has no entry.
std::map<std::string, std::string> digests(const DataSet& set, const std::string& folder);

// How many of the set's files below folder differ from the reference
// digests (a missing file counts as different).
size_t differing(const DataSet& set, const std::map<std::string, std::string>& reference,
                 const std::string& folder);

} // namespace bench
