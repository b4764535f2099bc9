#pragma once
// The rows of the crypto benchmark: the project's MD5 and column cipher
// against the openssl command line, on the same input, in the same folder.

#include "BenchTable.h"

#include <string>
#include <vector>

namespace bench {

struct CryptoOptions {
    int runs = 5;
    unsigned md5Mb = 200;   // size of the file digested
    size_t values = 100000; // column values encrypted and decrypted
    size_t samples = 100;   // values also encrypted by openssl one at a time
    std::string openssl = "/usr/bin/openssl";
};

// MD5 of a file of pseudo-random bytes: md5wrapper against `openssl md5`.
RowPair md5Row(const std::string& workFolder, const CryptoOptions& options);

// The column cipher both ways (two rows: encryption, decryption): the
// settings store's CEncrypter2 value by value against one `openssl enc
// -bf-cfb -base64` stream of the same padded values.
std::vector<RowPair> cipherRows(const std::string& workFolder, const CryptoOptions& options);

} // namespace bench
