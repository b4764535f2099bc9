/*
 * Times the encryption and decryption of the same generated values by CEncrypter2, in this
 * process, and by openssl, as child processes. The values go to CEncrypter2 one by one and to
 * openssl as one padded stream in a file. On both sides decryption works on what the encryption of
 * the same run has just produced, so that order must stay. After the timed runs, a sample of
 * values is encrypted singly by openssl and compared with our Base64 texts, and the mismatch
 * counts become the integrity texts of the two rows.
 */
#include "BenchFiles.h"
#include "BenchRuns.h"
#include "CryptoRows.h"
#include "Encrypter2.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// What users type as passwords and server names: printable ASCII, blanks
// and quotes included.
const std::string kPrintable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                               " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// The column cipher's block preparation: the value, then 1 to 8 bytes 0x03
// up to the next multiple of 8.
std::string padded(const std::string& value)
{
    // A value of 5 bytes gets 3 more and one of 8 bytes gets 8 more, so there is always at least
    // one and the result is a multiple of 8.
    return value + std::string(8 - value.size() % 8, '\x03');
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte above 0x7F would be negative and index before the table; as
        // unsigned, 0xE9 gives "e9".
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string withoutLineEnd(std::string text)
{
    // The sample check compares whole strings, so a line break at the end of openssl's file must
    // not count as a difference.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Times openssl's side of one run, as a process.
struct CipherSide {
    // A reference into the caller's RowPair: the times land there directly, so that pair must
    // outlive this object.
    Row& row;
    std::vector<std::string> opensslArgs;
    std::string output;
    std::string errors;

    void reference()
    {
        const ProcessRun done = runTimed(opensslArgs, output, errors);
        // A failed run leaves its message and no time, so a process that broke off early cannot
        // lower the minimum or the median.
        if (done.status != 0) {
            row.error =
                "openssl enc ended with " + std::to_string(done.status) + ": " + done.errors;
            return;
        }
        row.seconds.push_back(done.seconds);
    }
};

} // namespace

std::vector<RowPair> cipherRows(const std::string& workFolder, const CryptoOptions& options)
{
    const std::string count = std::to_string(options.values);
    const auto work = static_cast<double>(options.values);
    RowPair encrypt = rowPair({"column cipher: encrypt " + count}, "CEncrypter2::Encrypt",
                              "openssl enc -bf-cfb -base64", work, "values");
    RowPair decrypt = rowPair({"column cipher: decrypt " + count}, "CEncrypter2::DeEncrypt",
                              "openssl enc -d -bf-cfb -base64", work, "values");

    // A key of 16 bytes: openssl enc takes Blowfish keys of that length
    // only (longer -K keys are cut), while the column cipher takes any.
    PseudoRandom random(100);
    // The generator has a fixed seed, and the key and then the values are drawn from it in turn; a
    // change in the order of the draws changes all the data that follows.
    const std::string key = random.text(16, kPrintable);
    std::vector<std::string> values;
    values.reserve(options.values);
    std::string stream;
    for (size_t i = 0; i < options.values; ++i) {
        values.push_back(random.text(random.between(4, 48), kPrintable));
        // openssl gets the padding ready-made, since a cipher feedback mode works without padding
        // and openssl enc adds none.
        stream += padded(values.back());
    }
    const std::string plainFile = workFolder + "/cipher-plain.bin";
    const std::string cipherFile = workFolder + "/cipher-openssl.b64";
    const std::string decryptedFile = workFolder + "/cipher-openssl-decrypted.bin";
    const std::string errors = workFolder + "/cipher-openssl.err";
    if (!qvtest::writeFile(plainFile, stream)) {
        encrypt.ours.error = decrypt.ours.error = "cannot write " + plainFile;
        return {encrypt, decrypt};
    }
    // The column cipher starts every value from an all-zero block.
    const std::vector<std::string> opensslArgs = {
        options.openssl, "enc", "-bf-cfb", "-K", hex(key), "-iv", "0000000000000000", "-nosalt",
        "-base64", "-A",
        // Blowfish is in the legacy provider of OpenSSL 3.
        "-provider", "legacy", "-provider", "default"};

    // The output path is empty because openssl writes its result through -out; only its standard
    // error is kept, in a file that both sides reuse.
    CipherSide encryptSide{encrypt.reference, opensslArgs, "", errors};
    encryptSide.opensslArgs.insert(encryptSide.opensslArgs.end(),
                                   {"-in", plainFile, "-out", cipherFile});
    CipherSide decryptSide{decrypt.reference, opensslArgs, "", errors};
    decryptSide.opensslArgs.insert(decryptSide.opensslArgs.end(),
                                   {"-d", "-in", cipherFile, "-out", decryptedFile});

    // Declared outside the loop because decryption reads what encryption left, and the sample
    // check after the loop needs the texts of the last run.
    std::vector<std::string> cipherTexts, plainTexts;
    size_t oursWrong = 0;
    int streamsWrong = 0;
    for (int run = 0; run < options.runs; ++run) {
        fprintf(stderr, "bench: column cipher, run %d\n", run + 1);
        inTurns(
            run,
            [&] {
                // As the store does it: one cipher object for the open
                // database, one call per column value.
                encrypt.ours.seconds.push_back(timed([&] {
                    // Built inside the timed part, so each measurement includes setting up the
                    // key, as every openssl process has to do it too.
                    const CEncrypter2 cipher(key);
                    cipherTexts.clear();
                    cipherTexts.reserve(values.size());
                    for (const std::string& value : values)
                        cipherTexts.push_back(cipher.Encrypt(value));
                }));
                decrypt.ours.seconds.push_back(timed([&] {
                    const CEncrypter2 cipher(key);
                    plainTexts.clear();
                    plainTexts.reserve(cipherTexts.size());
                    for (const std::string& text : cipherTexts)
                        plainTexts.push_back(cipher.DeEncrypt(text));
                }));
                // Checked outside the timed parts. The count adds up over all runs, which is why
                // the total reported below is values times runs.
                for (size_t i = 0; i < values.size(); ++i)
                    oursWrong += plainTexts[i] != values[i];
            },
            [&] {
                // Writes the file that the next call decrypts.
                encryptSide.reference();
                decryptSide.reference();
                // The decrypted file still holds the 0x03 bytes, so it is compared with the padded
                // stream and not with the bare values.
                streamsWrong += qvtest::readFile(decryptedFile) != stream;
            });
    }

    // Byte for byte: openssl encrypts a few values on their own, each from
    // the all-zero block as the column cipher does.
    fprintf(stderr, "bench: column cipher, %zu values one by one through openssl\n",
            options.samples);
    // Capped at the number of values, so no value is sampled twice; with no values the loop below
    // does not run and never divides by 0.
    const size_t samples = std::min(options.samples, values.size());
    size_t sameBase64 = 0;
    const std::string sampleFile = workFolder + "/cipher-sample.bin";
    const std::string sampleOut = workFolder + "/cipher-sample.b64";
    std::vector<std::string> sampleArgs = opensslArgs;
    sampleArgs.insert(sampleArgs.end(), {"-in", sampleFile, "-out", sampleOut});
    for (size_t s = 0; s < samples; ++s) {
        // Spreads the samples evenly: 100 out of 100000 values takes indexes 0, 1000, 2000 and so
        // on up to 99000.
        const size_t i = s * values.size() / samples;
        // A sample counts as equal only if the file was written, openssl ended with 0 and the
        // texts match; a failure at any step therefore turns the verdict to "NO".
        if (qvtest::writeFile(sampleFile, padded(values[i])) &&
            runTimed(sampleArgs, "", errors).status == 0 &&
            withoutLineEnd(qvtest::readFile(sampleOut)) == cipherTexts[i])
            ++sameBase64;
    }

    const std::string runs = std::to_string(options.runs);
    encrypt.ours.integrity =
        std::string(sameBase64 == samples ? "yes" : "NO") + ": Base64 equal for " +
        std::to_string(sameBase64) + " of " + std::to_string(samples) +
        " values encrypted alone by openssl; the stream is checked by its decryption";
    // One wrong value of ours or one wrong stream in any run gives "NO". With 100000 values and 5
    // runs, ours is counted out of 500000, openssl's stream out of 5.
    decrypt.ours.integrity =
        std::string(oursWrong == 0 && streamsWrong == 0 ? "yes" : "NO") +
        ": plaintexts equal: ours " +
        std::to_string(values.size() * static_cast<size_t>(options.runs) - oursWrong) + " of " +
        std::to_string(values.size() * static_cast<size_t>(options.runs)) +
        " values, openssl's stream " + std::to_string(options.runs - streamsWrong) + " of " + runs +
        " runs";
    return {encrypt, decrypt};
}

} // namespace bench
