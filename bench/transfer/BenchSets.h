#pragma once
// The files the transfer benchmark moves, made once per run of the program
// in a temporary folder: a few large files, many small ones, and a tree of
// folders (pseudo-random content, see BenchFiles.h).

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

// One form post: its fields by name, and the body a form sends for them
// (the fields in name order, each value percent-encoded but for letters,
// digits and "-._~", joined with "&").
struct FormPost {
    std::map<std::string, std::string> fields;
    std::string body;
};

// `count` posts of a small order form (a few hundred bytes each, no two
// alike), with blanks, "&", "=", "+", line ends and UTF-8 in the values.
std::vector<FormPost> makePosts(unsigned count);

} // namespace bench
