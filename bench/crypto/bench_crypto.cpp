// The crypto benchmark: the project's MD5 (md5wrapper, which the hosting
// file lists use) and the settings store's column cipher (CEncrypter2:
// Blowfish in 64-bit cipher feedback and Base64) against the openssl
// command line on the same input, alternating run by run; the table gives
// the wall times (min, median, max), our median over openssl's, and whether
// both gave the same bytes.
//
//   bench_crypto [--runs N] [--md5-mb M] [--values N] [--samples N] [--only md5,cipher]
//
// It prints figures; it passes or fails on nothing but a broken setup.

#include "CryptoRows.h"
#include "Figures.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace bench;

namespace {

bool parse(int argc, char** argv, CryptoOptions& options, std::set<std::string>& only)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const auto number = [&]() { return std::max(1L, atol(argv[++i])); };
        if (arg == "--runs" && hasValue)
            options.runs = static_cast<int>(number());
        else if (arg == "--md5-mb" && hasValue)
            options.md5Mb = static_cast<unsigned>(number());
        else if (arg == "--values" && hasValue)
            options.values = static_cast<size_t>(number());
        else if (arg == "--samples" && hasValue)
            options.samples = static_cast<size_t>(number());
        else if (arg == "--only" && hasValue) {
            only.clear();
            std::stringstream in(argv[++i]);
            std::string item;
            while (std::getline(in, item, ','))
                only.insert(item);
        } else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CryptoOptions options;
    std::set<std::string> only = {"md5", "cipher"};
    if (!parse(argc, argv, options, only)) {
        fprintf(stderr, "usage: bench_crypto [--runs N] [--md5-mb M] [--values N] "
                        "[--samples N] [--only md5,cipher]\n");
        return 2;
    }
    if (access(options.openssl.c_str(), X_OK) != 0) {
        fprintf(stderr, "bench: %s is missing\n", options.openssl.c_str());
        return 1;
    }

    qvtest::TempDir work;
    std::vector<PairedRow> rows;
    if (only.count("md5"))
        rows.push_back(md5Row(work.path(), options));
    if (only.count("cipher"))
        for (PairedRow& row : cipherRows(work.path(), options))
            rows.push_back(row);

    printPairedTable("Crypto benchmark", options.runs, rows,
                     "MD5: md5wrapper runs in this process; openssl md5 is one process per "
                     "run, its start included.\n"
                     "      The file is pseudo-random and in the page cache for both.\n"
                     "Column cipher: ours encrypts each value on its own, as the settings store "
                     "does a column value:\n"
                     "      0x03 padding to a multiple of 8, Blowfish CFB-64 from an all-zero "
                     "block, Base64 without line\n"
                     "      breaks; one cipher object per run (key set-up included). openssl "
                     "cannot restart the chain per\n"
                     "      value within one process, so it gets the same padded values as "
                     "one stream (-nosalt, -K with\n"
                     "      the same 16-byte key, -iv 0, -A: no line breaks): the same blocks "
                     "and Base64 volume, one\n"
                     "      process per run, its start included. Its stream differs from "
                     "the values' texts after the\n"
                     "      first value (the chain runs on), so identity is checked on values "
                     "that openssl encrypts\n"
                     "      alone, and both sides' decryptions are compared with the "
                     "plaintexts.\n");
    return 0;
}
