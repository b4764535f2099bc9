#pragma once
// Small hand-made files for the picture tests: the first bytes of each
// accepted kind of picture (enough for the signature, with a tag after it so
// two pictures can be told apart), the files a hostile project passes off
// as pictures, and the folder it points its links at.

#include "PlatformTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pictures {

inline std::string png(const std::string& tag = "")
{
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + tag;
}
inline std::string jpeg(const std::string& tag = "")
{
    return std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + tag;
}
inline std::string gif87(const std::string& tag = "")
{
    return "GIF87a" + tag;
}
inline std::string gif89(const std::string& tag = "")
{
    return "GIF89a" + tag;
}
inline std::string webp(const std::string& tag = "")
{
    return std::string("RIFF\x24\0\0\0WEBPVP8 ", 16) + tag;
}

const std::string kPhp = "<?php system($_GET['c']); ?>\n";
const std::string kSvgWithScript =
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>fetch('/steal?'+document.cookie)"
    "</script></svg>\n";
// Makes the web server run pictures as PHP.
const std::string kHtaccess = "AddType application/x-httpd-php .png .svg\n";

// Every item below a folder with its kind and bytes (a link by its
// target), to see that a folder was not touched at all.
inline std::vector<std::string> snapshot(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (entry.is_symlink())
            items.push_back("link " + rel + " -> " + fs::read_symlink(entry.path()).string());
        else if (entry.is_directory())
            items.push_back("folder " + rel);
        else
            items.push_back("file " + rel + " = " +
                            qvplatformtest::readFile(entry.path().string()));
    }
    std::sort(items.begin(), items.end());
    return items;
}

// The folder a hostile project points its links at, standing in for the
// user's documents: an "images" folder with a picture, a letter and a
// sub-folder, and a report beside it.
struct Decoy {
    explicit Decoy(const std::string& folder) : root(folder)
    {
        qvplatformtest::writeFile(root + "/images/keep.png", png("decoy"));
        qvplatformtest::writeFile(root + "/images/letter.txt", "the user's letter");
        qvplatformtest::writeFile(root + "/images/sub/photo.jpg", jpeg("decoy"));
        qvplatformtest::writeFile(root + "/report.odt", "the user's report");
        before = snapshot(root);
    }
    std::string root;
    std::vector<std::string> before;
};

// The files of the hostile project in a pictures folder, with one real
// picture among them.
inline void hostileFiles(const std::string& images)
{
    qvplatformtest::writeFile(images + "/shell.php", kPhp);
    qvplatformtest::writeFile(images + "/logo.svg", kSvgWithScript);
    qvplatformtest::writeFile(images + "/.htaccess", kHtaccess);
    qvplatformtest::writeFile(images + "/disguised.png", kPhp);
    qvplatformtest::writeFile(images + "/photo.png", png("photo"));
}

} // namespace pictures
