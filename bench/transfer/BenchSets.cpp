/*
 * Makes the input of the transfer benchmark: three sets of files on disk, and form posts in
 * memory. makeSets first lists each set's names, then one loop makes the folders, writes the files
 * and adds up the bytes. makePosts draws its values from a generator with a fixed seed and builds
 * each post's encoded body from the same fields, so that both tools can be given equal posts.
 */
#include "BenchSets.h"

#include "BenchFiles.h"
#include "TestSupport.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace bench {

bool makeSets(const std::string& root, unsigned bigMb, std::vector<DataSet>& sets,
              std::string& error)
{
    // Sets are added one at a time as they are finished, so after a failure the vector holds those
    // made before it.
    sets.clear();
    const uint64_t small = 4096;
    // Counts on across the sets, from 1 for the first file to 903 for the last (3 + 500 + 400), so
    // no two files share a seed. Adding a file changes the content of those after it.
    uint64_t seed = 1;

    DataSet big;
    big.name = "3 x " + std::to_string(bigMb) + " MB";
    big.folder = "big";
    for (unsigned i = 1; i <= 3; ++i)
        big.files.push_back(numbered("big-", i, ".bin"));

    DataSet many;
    many.name = "500 x 4 KB";
    many.folder = "small";
    for (unsigned i = 0; i < 500; ++i)
        many.files.push_back(numbered("s-", i, ".bin"));

    // 4 folders of 4 folders each: 20 folders, 20 files in each.
    DataSet tree;
    tree.name = "tree 20 dirs/400 files";
    tree.folder = "tree";
    tree.tree = true;
    for (unsigned top = 1; top <= 4; ++top) {
        const std::string upper = numbered("d", top, "");
        tree.folders.push_back(upper);
        for (unsigned sub = 1; sub <= 4; ++sub)
            tree.folders.push_back(upper + "/" + numbered("e", sub, ""));
    }
    // 20 folders with 20 files each: 400 files, or 1,638,400 bytes at 4096 each.
    for (const std::string& folder : tree.folders)
        for (unsigned i = 0; i < 20; ++i)
            tree.files.push_back(folder + "/" + numbered("f-", i, ".bin"));

    // Pointers, so that the byte count goes into the set itself before it is copied into `sets`.
    for (DataSet* set : {&big, &many, &tree}) {
        const std::string base = root + "/" + set->folder;
        std::error_code failed;
        fs::create_directories(base, failed);
        for (const std::string& folder : set->folders)
            fs::create_directories(base + "/" + folder, failed);
        if (failed) {
            error = "cannot make " + base + ": " + failed.message();
            return false;
        }
        // Widened before the shift: 200 MB gives 209,715,200 bytes, and 4096 MB or more would not
        // fit in 32 bits.
        const uint64_t size = set == &big ? static_cast<uint64_t>(bigMb) << 20 : small;
        for (const std::string& file : set->files) {
            if (!writeRandomFile(base + "/" + file, size, seed++)) {
                error = "cannot write " + base + "/" + file;
                return false;
            }
            set->bytes += size;
        }
        sets.push_back(*set);
    }
    return true;
}

std::vector<FormPost> makePosts(unsigned count)
{
    static const char* const words[] = {"order",      "delivery",    "please", "Grüße", "café",
                                        "a&b",        "x=y",         "1+1",    "100%",  "naïve",
                                        "Montag",     "tomorrow",    "size",   "M",     "blue",
                                        "\"quoted\"", "line\nbreak", "€ 12,50"};
    const size_t wordCount = sizeof words / sizeof words[0];
    // The fixed seed gives the same posts on every call with the same count. The draws depend on
    // their order: one more or one less changes all later values.
    PseudoRandom random(7);
    std::vector<FormPost> posts;
    for (unsigned i = 0; i < count; ++i) {
        FormPost post;
        post.fields["name"] = "Customer " + std::to_string(i);
        post.fields["email"] = "customer" + std::to_string(i) + "@example.org";
        post.fields["quantity"] = std::to_string(1 + random.next() % 20);
        std::string message;
        // 20 to 49 words; the quantity above is 1 to 20.
        const size_t length = 20 + random.next() % 30;
        for (size_t w = 0; w < length; ++w) {
            if (!message.empty())
                message += ' ';
            message += words[random.next() % wordCount];
        }
        post.fields["message"] = message;
        // The map is walked in name order, so a body reads email, message, name, quantity. Only
        // the values are encoded ("customer0%40example.org"), so field names must be plain.
        for (const auto& [name, value] : post.fields) {
            if (!post.body.empty())
                post.body += '&';
            post.body += name + "=" + qvtest::formEncode(value);
        }
        posts.push_back(post);
    }
    return posts;
}

} // namespace bench
