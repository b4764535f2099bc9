#pragma once
// The digests and the encoding the SSH host-key checks need: SHA-256 for
// fingerprints, HMAC-SHA1 for the hashed host names of OpenSSH's
// known-hosts files, and Base64 for keys and fingerprints. Plain functions
// of their input, safe on any thread.

#include <string>

namespace transferdigests {

// Raw 32-byte digest.
std::string sha256(const std::string& data);
// Raw 20-byte digest.
std::string sha1(const std::string& data);
std::string hmacSha1(const std::string& key, const std::string& data);

// Standard alphabet; with padding unless told otherwise.
std::string base64Encode(const std::string& bytes, bool pad = true);
// False for anything but the standard alphabet with optional padding at the
// end (white space is not skipped).
bool base64Decode(const std::string& text, std::string& bytes);

} // namespace transferdigests
