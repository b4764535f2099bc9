/*
 * Digests one generated file with md5wrapper in this process and with openssl as a child process,
 * once each per run, and collects the times of both in one RowPair. The file is made before the
 * first run, so its creation is in no measurement. Each run compares its two digests, and the
 * number of equal pairs decides the integrity text.
 */
#include "BenchFiles.h"
#include "BenchRuns.h"
#include "CryptoRows.h"
#include "TestSupport.h"
#include "md5wrapper.h"

#include <cstdio>

namespace bench {

RowPair md5Row(const std::string& workFolder, const CryptoOptions& options)
{
    RowPair row =
        rowPair({"MD5 of a " + std::to_string(options.md5Mb) + " MB file"},
                "md5wrapper::getHashFromFile", "openssl md5 (a process/run)", options.md5Mb, "MB");

    const std::string input = workFolder + "/md5-input.bin";
    fprintf(stderr, "bench: making the %u MB file\n", options.md5Mb);
    // Widened before the shift, since 4096 << 20 would overflow 32 bits. One MB here is 1048576
    // bytes, so 200 makes a file of 209715200 bytes.
    if (!writeRandomFile(input, static_cast<uint64_t>(options.md5Mb) << 20, 25)) {
        row.ours.error = "cannot write " + input;
        return row;
    }
    const std::string output = workFolder + "/md5-openssl.txt";
    const std::string errors = workFolder + "/md5-openssl.err";

    int same = 0;
    std::string digest;
    for (int run = 0; run < options.runs; ++run) {
        fprintf(stderr, "bench: MD5, run %d\n", run + 1);
        // New for each run: if openssl fails, theirs stays empty and the run cannot match through
        // a digest left from an earlier one.
        std::string ours, theirs;
        inTurns(
            run,
            [&] {
                // The md5wrapper object is created within the timed call, so its set-up counts as
                // well.
                row.ours.seconds.push_back(
                    timed([&] { ours = md5wrapper().getHashFromFile(input); }));
            },
            [&] {
                const ProcessRun done =
                    runTimed({options.openssl, "md5", "-r", input}, output, errors);
                if (done.status != 0) {
                    row.reference.error = "openssl md5 ended with " + std::to_string(done.status) +
                                          ": " + done.errors;
                    return;
                }
                row.reference.seconds.push_back(done.seconds);
                // "<32 hex digits> *<path>"
                theirs = qvtest::readFile(output).substr(0, 32);
            });
        // Two empty digests would compare equal, so an empty one of ours never counts as a match.
        if (!ours.empty() && ours == theirs)
            ++same;
        digest = ours;
    }
    // Every run has to match; a run in which openssl failed is counted among those that differ.
    if (same == options.runs)
        row.ours.integrity = "yes: the same digest in " + std::to_string(same) +
                             (same == 1 ? " run (" : " runs (") + digest.substr(0, 12) + "...)";
    else
        row.ours.integrity = "NO: the digests differ in " + std::to_string(options.runs - same) +
                             " of " + std::to_string(options.runs) + " runs";
    return row;
}

} // namespace bench
