#pragma once
// The key of encrypted global settings is a setting of the user's
// configuration, not a constant of the code: a small file holding one line of
// 99 letters and digits, made once per user account with a cryptographically
// secure generator. The key is a secret: it is never logged.

#include <string>

class GlobalsKeyFile {
public:
    static constexpr size_t kKeyLength = 99;

    // Reads the key from the file; when the file is missing, creates it
    // (mode 0600, missing parent folders 0700) with a new key. When another
    // process creates it meanwhile, that process's key is read. False, and an
    // empty key, when no valid key could be read or made.
    static bool LoadOrCreate(const std::string& path, std::string& key);

    // $XDG_CONFIG_HOME/Tarnwick Software/SharedSettings.key; the configuration
    // folder defaults to ~/.config. Empty when no home folder is known.
    static std::string DefaultPath();
};
