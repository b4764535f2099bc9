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

#include "BenchProgram.h"
#include "BenchTable.h"
#include "CryptoRows.h"
#include "TestSupport.h"

#include <cstdio>
#include <set>
#include <string>

#include <unistd.h>

using namespace bench;

int main(int argc, char** argv)
{
    CryptoOptions options;
    std::set<std::string> only = {"md5", "cipher"};
    Arguments arguments(
        "bench_crypto [--runs N] [--md5-mb M] [--values N] [--samples N] [--only md5,cipher]");
    arguments.number("--runs", options.runs);
    arguments.number("--md5-mb", options.md5Mb);
    arguments.number("--values", options.values);
    arguments.number("--samples", options.samples);
    arguments.list("--only", only);
    if (!arguments.parse(argc, argv))
        return 2;
    if (access(options.openssl.c_str(), X_OK) != 0) {
        fprintf(stderr, "bench: %s is missing\n", options.openssl.c_str());
        return 1;
    }

    qvtest::TempDir work;
    std::vector<RowPair> pairs;
    if (only.count("md5"))
        pairs.push_back(md5Row(work.path(), options));
    if (only.count("cipher"))
        for (const RowPair& pair : cipherRows(work.path(), options))
            pairs.push_back(pair);

    printPairs("Crypto benchmark", options.runs, pairs, "integrity (same bytes out)", "openssl");
    printf("MD5: md5wrapper runs in this process; openssl md5 is one process per "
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
