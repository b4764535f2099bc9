// The requests of the hosting protocol, byte for byte as they go into the
// "message" form field: envelope, supplements, every request's members,
// file items and the manifest batches.

#include "FileItem.h"
#include "HostingTestSupport.h"
#include "ONDFileList.h"
#include "ONDJsonMsg.h"
#include "ONDMsgFactory.h"
#include "SSyncData.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

using hostingtest::LevelCapture;
using hostingtest::makeFile;

namespace {

// Members under "all" go into every request, which is why is_appstore turns up in the expected
// texts below.
const char* const kAdapterSupplement = "{\"all\":{\"is_appstore\":\"0\"}}";

// The factory as the application's client sets it up.
struct Factory {
    explicit Factory(const std::string& supplement = kAdapterSupplement)
    {
        factory.Init("QV", "0.1", "", nullptr, "", "", &sync, supplement);
    }
    // Init gets the address of this object, so tests can change sync after construction and the
    // factory sees it. It is declared before the factory and therefore outlives it.
    SSyncData sync;
    ONDMsgFactory factory;
};

TEST(RequestEnvelope, ConnectRequestIsExactlyTheCompactText)
{
    Factory f;
    // JsonCpp keeps object members sorted by name, so the order here is alphabetical and not the
    // order of setting. The text has no spaces and ends with one newline. Empty language and
    // platform values are sent, not left out.
    EXPECT_EQ("{\"application_id\":\"QV\",\"application_version\":\"0.1\",\"client_version\":1,"
              "\"is_appstore\":\"0\",\"language\":\"\",\"message_id\":100,\"message_version\":1,"
              "\"platform\":\"\",\"platform_version\":\"\"}\n",
              f.factory.MakeConnectMsg());
}

TEST(RequestEnvelope, UserInformationCarriesTheSessionOnceThereIsOne)
{
    Factory f;
    EXPECT_EQ("{\"application_id\":\"QV\",\"is_appstore\":\"0\",\"message_id\":100000,"
              "\"message_version\":1}\n",
              f.factory.MakeFetchUserInfoMsg());
    // Up to here session_id was missing altogether rather than empty; from now on requests carry
    // it.
    f.factory.SetSessionId("s-19");
    EXPECT_EQ("{\"application_id\":\"QV\",\"is_appstore\":\"0\",\"message_id\":100000,"
              "\"message_version\":1,\"session_id\":\"s-19\"}\n",
              f.factory.MakeFetchUserInfoMsg());
}

TEST(RequestEnvelope, ManifestOfOneFileIsExactlyTheCompactText)
{
    qvtest::TempDir dir;
    makeFile(dir.file("a.txt"), "abc", 1000000000);
    Factory f;
    f.sync.destPath = "/site/";
    f.sync.options = SYNC_OPT_REASON_ONE;
    f.factory.SetSessionId("s1");
    ONDFileList list;
    // The mode "0666" is what gives writable 1 below; items made with an empty mode in the other
    // tests are sent with 0.
    auto* item = new FileItem(5, wxFileName(dir.file("a.txt")), FT_FILE, "0666");
    item->SetRelPath("", "");
    list.AddFileItem(item);
    // The hash is the MD5 of the content "abc", and modified is the time handed to makeFile.
    // bytes_total goes out as a string while the item's own size is a number. One item is fewer
    // than the batch limit of 15, so the request already says last.
    EXPECT_EQ("{\"application_id\":\"QV\",\"bytes_total\":\"3\",\"files\":[{\"archive\":0,"
              "\"hash\":\"900150983cd24fb0d6963f7d28e17f72\",\"id\":5,\"modified\":1000000000,"
              "\"name\":\"a.txt\",\"path\":\"/site/\",\"size\":3,\"type\":\"file\","
              "\"writable\":1}],\"is_appstore\":\"0\",\"last\":1,\"message_id\":200000,"
              "\"message_version\":1,\"session_id\":\"s1\",\"zentra_account\":7}\n",
              f.factory.MakeManifestMsg(&list, 15, 7, 3));
    // Building the request also changes the list: the items it took are marked, which is how a
    // following UpdateJobNumbers finds them.
    EXPECT_EQ(FIS_IN_MANIFEST, item->state);
    EXPECT_TRUE(f.factory.GetLastManifest());
}

// The request methods take different arguments, so each case wraps its call in a function that
// needs only the factory.
struct RequestCase {
    const char* name;
    std::function<std::string(ONDMsgFactory&)> make;
    const char* text;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class Requests : public testing::TestWithParam<RequestCase> {};

TEST_P(Requests, AreTheEnvelopeWithTheirOwnMembers)
{
    // A fresh factory for each case has no session, so no expected text holds a session_id.
    Factory f;
    EXPECT_EQ(GetParam().text, GetParam().make(f.factory));
}

// Usable only where application_id and is_appstore are neighbours in the sorted text. Requests
// with a member that sorts between them, such as application_version, file or hash, are written
// out in full.
#define ENVELOPE "\"application_id\":\"QV\",\"is_appstore\":\"0\""
// Flags go out as 0 or 1, not as true or false. A page of -1 leaves the member out, while page 0
// is a real page and is sent.
INSTANTIATE_TEST_SUITE_P(
    Table, Requests,
    testing::Values(
        RequestCase{"create account", [](ONDMsgFactory& m) { return m.MakeCreateAccountMsg(); },
                    "{\"application_id\":\"QV\",\"application_version\":\"0.1\","
                    "\"client_version\":1,\"is_appstore\":\"0\",\"language\":\"\","
                    "\"message_id\":500000,\"message_version\":1,\"platform\":\"\","
                    "\"platform_version\":\"\"}\n"},
        RequestCase{"folder download without page",
                    [](ONDMsgFactory& m) { return m.MakeDownloadFolderMsg(12, "/f/", true, -1); },
                    "{\"application_id\":\"QV\",\"hash\":1,\"is_appstore\":\"0\",\"message_id\":"
                    "210000,\"message_version\":1,"
                    "\"path\":\"/f/\",\"zentra_account\":12}\n"},
        RequestCase{"folder download page 0",
                    [](ONDMsgFactory& m) { return m.MakeDownloadFolderMsg(12, "/f", false, 0); },
                    "{\"application_id\":\"QV\",\"hash\":0,\"is_appstore\":\"0\",\"message_id\":"
                    "210000,\"message_version\":1,"
                    "\"page\":0,\"path\":\"/f\",\"zentra_account\":12}\n"},
        RequestCase{"close",
                    [](ONDMsgFactory& m) { return m.MakeCloseSessionMsg(RC_USER_STOPPED); },
                    "{" ENVELOPE ",\"message_id\":400000,\"message_version\":1,"
                    "\"reason_code\":2}\n"},
        RequestCase{"listing",
                    [](ONDMsgFactory& m) {
                        return m.MakeFetchDirListingMsg(3,
                                                        wxString::FromUTF8("/d\xc3\xa9j\xc3\xa0"));
                    },
                    "{" ENVELOPE ",\"message_id\":600000,\"message_version\":1,"
                    "\"path\":\"/d\\u00e9j\\u00e0\",\"zentra_account\":3}\n"},
        RequestCase{"get file", [](ONDMsgFactory& m) { return m.MakeGetFileMsg(3, "/a/b.txt"); },
                    "{" ENVELOPE ",\"message_id\":700000,\"message_version\":1,"
                    "\"path\":\"/a/b.txt\",\"zentra_account\":3}\n"},
        RequestCase{"delete", [](ONDMsgFactory& m) { return m.MakeDeleteMsg(3, "/a", true); },
                    "{" ENVELOPE ",\"message_id\":800000,\"message_version\":1,"
                    "\"path\":\"/a\",\"recursive\":1,\"zentra_account\":3}\n"},
        RequestCase{"move", [](ONDMsgFactory& m) { return m.MakeMoveMsg(3, "/a", "/b \"q\""); },
                    "{" ENVELOPE ",\"message_id\":810000,\"message_version\":1,"
                    "\"new_path\":\"/b \\\"q\\\"\",\"path\":\"/a\",\"zentra_account\":3}\n"},
        RequestCase{"make folder",
                    [](ONDMsgFactory& m) { return m.MakeCreateDirMsg(3, "/n", false, "0755"); },
                    "{" ENVELOPE ",\"message_id\":820000,\"message_version\":1,"
                    "\"mode\":\"0755\",\"path\":\"/n\",\"recursive\":0,\"zentra_account\":3}\n"},
        RequestCase{
            "upload request with a site",
            [](ONDMsgFactory& m) {
                // The folder does not exist on disk, so size and modified are 0 and the hash is
                // empty. Its name is the last directory of the path, and the relative path "sub"
                // gets a slash on both sides.
                FileItem folder(9, wxFileName::DirName("/nowhere/img"), FT_FOLDER, "");
                folder.SetRelPath("sub", "");
                // The item lives on the stack: the request is finished text by the time the
                // function returns, and nothing refers to the item afterwards.
                return m.MakeRequestUploadMsg(&folder, true, "mysite");
            },
            "{\"application_id\":\"QV\",\"file\":{\"archive\":0,\"hash\":\"\",\"id\":9,"
            "\"modified\":0,\"name\":\"img\",\"path\":\"/sub/\",\"size\":0,"
            "\"type\":\"folder\",\"writable\":0},\"is_appstore\":\"0\",\"message_id\":300000,"
            "\"message_version\":1,\"site\":\"mysite\",\"upload_code\":1}\n"},
        RequestCase{
            "upload request without a site",
            [](ONDMsgFactory& m) {
                FileItem resource(4, wxFileName("/nowhere/r.png"), FT_RESOURCE, "");
                // For a resource the key set here is sent as the hash. With no relative path and
                // no destination path, the path is just "/".
                resource.SetHash("key");
                // An empty site leaves the member out, and false becomes upload_code 0.
                return m.MakeRequestUploadMsg(&resource, false, "");
            },
            "{\"application_id\":\"QV\",\"file\":{\"archive\":0,\"hash\":\"key\",\"id\":4,"
            "\"modified\":0,\"name\":\"r.png\",\"path\":\"/\",\"size\":0,"
            "\"type\":\"resource\",\"writable\":0},\"is_appstore\":\"0\",\"message_id\":300000,"
            "\"message_version\":1,\"upload_code\":0}\n"}));
#undef ENVELOPE

TEST(RequestEnvelope, WithoutAValidSupplementNothingIsAdded)
{
    // Four ways to be unusable: no text, text that is not JSON, JSON that is not an object, and an
    // object whose "all" is not one. In each case the request is still made, only without
    // is_appstore.
    for (const char* supplement : {"", "not json", "[1,2]", "{\"all\":\"not an object\"}"}) {
        Factory f(supplement);
        EXPECT_EQ("{\"application_id\":\"QV\",\"message_id\":400000,\"message_version\":1,"
                  "\"reason_code\":1}\n",
                  f.factory.MakeCloseSessionMsg(RC_DONE))
            << supplement;
    }
}

TEST(RequestEnvelope, PerIdSupplementWinsOverAllAndNeverOverTheEnvelopeOrTheRequest)
{
    // platform clashes with a member of the connect request and message_id with the envelope, so
    // both are dropped from the supplement. extra stands in both blocks and shows which of the two
    // wins.
    Factory f("{\"100\":{\"platform\":\"ignored\",\"extra\":\"from-100\",\"message_id\":5},"
              "\"all\":{\"extra\":\"from-all\",\"other\":2}}");
    // platform stays empty and message_id stays 100. extra comes from the block for 100, and other
    // still comes from "all", so the two blocks are merged rather than one replacing the other.
    EXPECT_EQ("{\"application_id\":\"QV\",\"application_version\":\"0.1\",\"client_version\":1,"
              "\"extra\":\"from-100\",\"language\":\"\",\"message_id\":100,"
              "\"message_version\":1,\"other\":2,\"platform\":\"\",\"platform_version\":\"\"}\n",
              f.factory.MakeConnectMsg());
    // The id 100000 has no block of its own, so extra falls back to the value under "all".
    EXPECT_EQ("{\"application_id\":\"QV\",\"extra\":\"from-all\",\"message_id\":100000,"
              "\"message_version\":1,\"other\":2}\n",
              f.factory.MakeFetchUserInfoMsg());
}

TEST(RequestEnvelope, ApplicationInfoAsQueryText)
{
    ONDMsgFactory factory;
    // The empty platform, version and language are left out of the query text, unlike in the
    // connect request, which sends them empty.
    factory.Init("QV", "0.1", "", nullptr, "", "");
    EXPECT_EQ("client_version=1&application_version=0.1", factory.AddApplicationInfo());
    // A second Init replaces the values of the first, so the same factory now gives all five.
    factory.Init("QV", "0.1", "linux", nullptr, "6", "en");
    EXPECT_EQ("client_version=1&application_version=0.1&platform=linux&platform_version=6"
              "&language=en",
              factory.AddApplicationInfo());
}

TEST(CommandRequest, MembersOfTheTextReplaceThoseOfTheEnvelope)
{
    Factory f;
    std::string out = "untouched";
    // The text's message_id 999 beats the 123 passed as an argument. The account comes from the
    // argument, as the text does not name one.
    ASSERT_TRUE(f.factory.MakeCommandMsg(4, 123, "{\"message_id\":999,\"x\":[1]}", out));
    EXPECT_EQ("{\"application_id\":\"QV\",\"is_appstore\":\"0\",\"message_id\":999,"
              "\"message_version\":1,\"x\":[1],\"zentra_account\":4}\n",
              out);
    // An empty text is accepted and means no extra members. The earlier content of out is
    // replaced, not added to.
    ASSERT_TRUE(f.factory.MakeCommandMsg(4, 123, "", out));
    EXPECT_EQ("{\"application_id\":\"QV\",\"is_appstore\":\"0\",\"message_id\":123,"
              "\"message_version\":1,\"zentra_account\":4}\n",
              out);
}

TEST(CommandRequest, TextThatDoesNotParseIsRefusedAndLoggedWithoutItsContent)
{
    Factory f;
    // An object that is never closed, an array, and an empty object. The last is refused although
    // an empty text is accepted.
    for (const char* text : {"{\"password\":\"Sup3rS3cret\"", "[1]", "{}"}) {
        // Made anew in each round, so the count of 1 below belongs to this text alone.
        LevelCapture log;
        std::string out = "untouched";
        EXPECT_FALSE(f.factory.MakeCommandMsg(4, 1, text, out)) << text;
        // The output is written only on success, so a caller keeps what it had.
        EXPECT_EQ("untouched", out);
        EXPECT_EQ(1, log.count(wxLOG_Warning, "Failed to parse message: ")) << text;
        // Command texts may hold passwords, so the warning must not quote what failed to parse.
        EXPECT_FALSE(log.any("Sup3rS3cret"));
    }
}

// A list of n files of one byte each (no files on disk needed: resources
// with a key), for the batches.
void fillResources(ONDFileList& list, int n)
{
    for (int i = 0; i < n; ++i) {
        auto* item = new FileItem(static_cast<uint64_t>(i + 1), wxFileName("/nowhere/r.png"),
                                  FT_RESOURCE, "");
        // Without a key the item would have no hash to send, as there is no such file to read.
        item->SetHash("k");
        list.AddFileItem(item);
    }
}

// Sends batches until one says "last"; each batch's item count and "last".
std::vector<std::pair<int, int>> batches(ONDMsgFactory& factory, ONDFileList& list)
{
    std::vector<std::pair<int, int>> out;
    // Stops the loop if no batch ever says last. The longest case in the table needs three rounds.
    for (int guard = 0; guard < 10; ++guard) {
        const std::string text = factory.MakeManifestMsg(&list, 15, 1, 0);
        Json::Value message;
        std::istringstream in(text);
        in >> message;
        // A request without "files" gives -1, which keeps it apart from one with an empty array.
        const int count =
            message.isMember("files") ? static_cast<int>(message["files"].size()) : -1;
        out.emplace_back(count, message["last"].asInt());
        // Moves the items of this batch on to the sent state under their own job number, so that
        // the test can check at the end that no item was skipped.
        list.UpdateJobNumbers(FIS_IN_MANIFEST, static_cast<size_t>(guard + 1), FIS_MANIFEST_SENT);
        if (message["last"].asInt() == 1)
            break;
    }
    return out;
}

struct BatchCase {
    int items;
    std::vector<std::pair<int, int>> batches; // item count (-1: no "files"), "last"
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.items << " items";
}

class ManifestBatches : public testing::TestWithParam<BatchCase> {};

TEST_P(ManifestBatches, HoldAtMostFifteenItemsAndEndWithLast)
{
    Factory f;
    ONDFileList list;
    fillResources(list, GetParam().items);
    EXPECT_EQ(GetParam().batches, batches(f.factory, list));
    // After the last batch every item must have been in one of them; an item passed over would
    // still be FIS_NEW.
    for (const FileItem* item : list.items)
        EXPECT_EQ(FIS_MANIFEST_SENT, item->state);
}

// Only a batch with fewer than 15 items says last. With 15 or 30 items the final batch is full and
// says 0, so one more request without "files" has to close the manifest. An empty list sends just
// that closing request.
INSTANTIATE_TEST_SUITE_P(Table, ManifestBatches,
                         testing::Values(BatchCase{1, {{1, 1}}}, BatchCase{14, {{14, 1}}},
                                         BatchCase{15, {{15, 0}, {-1, 1}}},
                                         BatchCase{16, {{15, 0}, {1, 1}}},
                                         BatchCase{30, {{15, 0}, {15, 0}, {-1, 1}}},
                                         BatchCase{31, {{15, 0}, {15, 0}, {1, 1}}},
                                         BatchCase{0, {{-1, 1}}}));

TEST(ManifestBatchesOrder, ItemsGoInListOrderAndOnlyOnce)
{
    Factory f;
    ONDFileList list;
    fillResources(list, 20);
    std::vector<uint64_t> ids;
    // The states are not moved on between the two calls here. The mark set by building the first
    // batch is enough to keep its 15 items out of the second, which takes the remaining 5.
    for (int batch = 0; batch < 2; ++batch) {
        std::istringstream in(f.factory.MakeManifestMsg(&list, 15, 1, 0));
        Json::Value message;
        in >> message;
        // Iterates in array order, so the comparison below checks the order as well as the absence
        // of gaps and repeats.
        for (const Json::Value& file : message["files"])
            ids.push_back(file["id"].asUInt64());
    }
    std::vector<uint64_t> expected;
    for (uint64_t id = 1; id <= 20; ++id)
        expected.push_back(id);
    EXPECT_EQ(expected, ids);
}

TEST(ManifestFileItems, CopyWhenExistsNamesAndPaths)
{
    Factory f;
    f.sync.options = SYNC_OPT_COPY_WHEN_EXISTS;
    f.sync.destPath = "/site";
    FileItem plain(1, wxFileName("/nowhere/a.png"), FT_RESOURCE, "");
    FileItem renamed(2, wxFileName("/nowhere/a.png"), FT_RESOURCE, "");
    renamed.uploadName = "new name";
    renamed.SetRelPath("img/x", "");
    renamed.flags = FileItem::FLAG_ARCHIVE;
    Json::Value a, b;
    f.factory.AddFileItem(&plain, a);
    f.factory.AddFileItem(&renamed, b);
    // With the option set, the plain item is sent with 2 and the one that has an upload name with
    // 1.
    EXPECT_EQ(2, a["copy_when_exists"].asInt());
    EXPECT_EQ(1, b["copy_when_exists"].asInt());
    // The destination has no slash at its end, yet the path sent always closes with one, with or
    // without a relative path.
    EXPECT_EQ("/site/", a["path"].asString());
    EXPECT_EQ("/site/img/x/", b["path"].asString());
    EXPECT_EQ(1u, b["archive"].asUInt());

    // The options are read at each call through the pointer given to Init, so no new Init is
    // needed for the change to count.
    f.sync.options = 0;
    Json::Value c;
    f.factory.AddFileItem(&plain, c);
    EXPECT_FALSE(c.isMember("copy_when_exists"));
}

TEST(ManifestFileItems, FiveGigabyteFileIsAnnouncedModuloTwoToThe32nd)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("big.bin");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The cast comes first so that the product is worked out in off_t; 5368709120 does not fit
    // into a 32-bit int.
    const off_t bytes = static_cast<off_t>(5) * 1024 * 1024 * 1024;
    ASSERT_EQ(0, ::ftruncate(fd, bytes)); // sparse: no disk space taken
    ::close(fd);
    Factory f;
    FileItem item(1, wxFileName(path), FT_FILE, "");
    item.hash = "precomputed"; // spares reading 5 GB
    Json::Value object;
    f.factory.AddFileItem(&item, object);
    // 5368709120 - 4294967296 leaves 1073741824 as the announced size of the item.
    EXPECT_EQ(static_cast<uint64_t>(bytes) % (uint64_t{1} << 32), object["size"].asUInt64());

    ONDFileList list;
    // The total is taken from the argument and not from the list, which is empty here.
    std::istringstream in(f.factory.MakeManifestMsg(&list, 15, 1, bytes));
    Json::Value message;
    in >> message;
    // As a string the total keeps its full value, unlike the size of the single item above.
    ASSERT_TRUE(message["bytes_total"].isString());
    EXPECT_EQ("5368709120", message["bytes_total"].asString());
}

} // namespace
