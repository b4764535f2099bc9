#pragma once
// The settings store's own small view of the file system: just what opening
// and seeding the settings database needs. Paths are UTF-8 byte strings and
// are never normalised (file names are byte strings on Linux).

#include <memory>
#include <string>

class ISettsFileSystem {
public:
    virtual ~ISettsFileSystem() = default;

    // Whether a file or folder exists there.
    virtual bool FileExists(const std::string& path) = 0;
    // Size in bytes; -1 when nothing exists there.
    virtual long long FileSize(const std::string& path) = 0;
    // Copies the file, replacing an existing destination. The copy is written
    // to a temporary file beside the destination (mode 0600) and renamed over
    // it, so a failure leaves the old destination as it was; false then.
    virtual bool CopyFile(const std::string& source, const std::string& destination) = 0;
    // Replaces a leading "~" (or "~user") by that home folder; always true.
    virtual bool ExpandTilde(std::string& path) = 0;
    // The containing folder: the path without its last component.
    virtual std::string DeleteLastPathComponent(const std::string& path) = 0;
    // Creates the folder and every missing parent (mode 0700 for each folder
    // made here); true when the folder exists afterwards.
    virtual bool CreateDirectory(const std::string& path) = 0;
    // Reads a text file into UTF-8: UTF-8 (with or without byte order mark)
    // as it is, UTF-16 with a byte order mark converted, anything else read as
    // ISO 8859-1. False when the file cannot be read.
    virtual bool GetFileContents(const std::string& path, std::string& contents) = 0;
};

// The implementation over the POSIX file calls.
class FSLinux : public ISettsFileSystem {
public:
    bool FileExists(const std::string& path) override;
    long long FileSize(const std::string& path) override;
    bool CopyFile(const std::string& source, const std::string& destination) override;
    bool ExpandTilde(std::string& path) override;
    std::string DeleteLastPathComponent(const std::string& path) override;
    bool CreateDirectory(const std::string& path) override;
    bool GetFileContents(const std::string& path, std::string& contents) override;
};

class FSFactory {
public:
    // A new file-system object of this platform, owned by the caller.
    static std::unique_ptr<ISettsFileSystem> GetFileSystemInterface();
};

// Compares two UTF-8 texts without regard to letter case (full Unicode simple
// case mapping, independent of the process locale): -1, 0 or 1. Bytes that are
// not valid UTF-8 are taken as ISO 8859-1 characters.
int Utf8CaseInsensitiveCompare(const std::string& first, const std::string& second);
