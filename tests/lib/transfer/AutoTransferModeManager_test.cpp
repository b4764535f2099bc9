/*
 * Checks how a process-wide manager picks ASCII or binary transfer for a file. A name that matches
 * the pattern list given to Init is ASCII; otherwise the content can decide, if the caller passes
 * true as the second argument of GetTransferMode. Without a list the answer is binary whatever the
 * file holds. Further tests cover many threads creating the instance or reading the list during a
 * replacement, and the engine passing a list in and releasing the manager.
 */
#include "AutoTransferModeManager.h"
#include "TestSupport.h"
#include "TransferTestSupport.h"

#include <set>
#include <thread>

using namespace transfertest;

namespace {

class AutoTransferMode : public TraceFixture {
protected:
    void TearDown() override
    {
        // The instance is static to the process and would otherwise carry one test's pattern list
        // into the next.
        CAutoTransferModeManager::ReleaseInstance();
        TraceFixture::TearDown();
    }
    // Fetches the instance on every call instead of keeping a pointer, because some tests release
    // it halfway through.
    CAutoTransferModeManager* manager() { return CAutoTransferModeManager::GetInstance(); }
    wxString file(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        return wxString::FromUTF8(path);
    }
    qvtest::TempDir dir;
};

} // namespace

TEST_F(AutoTransferMode, WithoutAListEveryFileIsBinary)
{
    const wxString text = file("notes.txt", "plain words\n");
    // The content is plain text and sniffing is allowed, yet with no list set the content does not
    // count.
    EXPECT_EQ(TransferBinary, manager()->GetTransferMode(text, true));
    EXPECT_TRUE(logged("Will be transferred using the mode Binary"));

    manager()->Init({"*.txt"});
    EXPECT_EQ(TransferAscii, manager()->GetTransferMode(text, false));
    manager()->Release();
    EXPECT_EQ(TransferBinary, manager()->GetTransferMode(text, false));
}

// One element of patterns may itself hold several, separated by semicolons.
struct PatternCase {
    std::vector<wxString> patterns;
    const char* name;
    bool matches;
};

class TransferPatterns : public AutoTransferMode,
                         public testing::WithParamInterface<PatternCase> {};

TEST_P(TransferPatterns, Match)
{
    const PatternCase& c = GetParam();
    manager()->Init(c.patterns);
    EXPECT_EQ(c.matches, manager()->IsExtensionDefined(wxString::FromUTF8(c.name)));
    // Passing false keeps content out of the decision, so these names need no real files behind
    // them.
    EXPECT_EQ(c.matches ? TransferAscii : TransferBinary,
              manager()->GetTransferMode(wxString::FromUTF8(c.name), false));
}

// Case and leading folders are ignored, and the results fit a split at the last dot. "a.tar.gz" is
// then "a.tar" plus "gz", so "*.gz" and "a.tar.*" match but "*.tar.gz" does not, its star being no
// wildcard inside "*.tar". A name without a dot acts as an extension with an empty stem:
// "Makefile" matches ".*", and "readme" fails "readme.*". An empty piece between semicolons
// matches only an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferPatterns,
    testing::Values(
        PatternCase{{"*.HTM"}, "index.htm", true}, PatternCase{{"*.htm"}, "INDEX.HTM", true},
        PatternCase{{"*.htm"}, "index.html", false},
        PatternCase{{"*.htm"}, "/srv/www/Index.Htm", true},
        PatternCase{{"readme.*"}, "README.md", true}, PatternCase{{"readme.*"}, "readme", false},
        PatternCase{{"LICENSE"}, "docs/license", true},
        PatternCase{{"*.makefile"}, "Makefile", true}, PatternCase{{".*"}, "Makefile", true},
        PatternCase{{".*"}, "a.txt", false}, PatternCase{{"*.*"}, "anything.bin", true},
        PatternCase{{"*.*"}, "noextension", true},
        PatternCase{{"*.css;*.js;*.txt"}, "app.js", true},
        PatternCase{{"*.css;*.js;*.txt"}, "app.json", false},
        PatternCase{{"*.png", "*.php"}, "form.php", true}, PatternCase{{"*.a;;*.b"}, "x.c", false},
        PatternCase{{"*.a;;*.b"}, "x.b", true}, PatternCase{{";;"}, "", true},
        PatternCase{{"a.tar.gz"}, "A.TAR.GZ", true}, PatternCase{{"*.gz"}, "a.tar.gz", true},
        PatternCase{{"*.tar.gz"}, "a.tar.gz", false}, PatternCase{{"a.tar.*"}, "a.tar.gz", true}));

TEST_F(AutoTransferMode, SniffingTellsTextFromBinary)
{
    // Sniffing needs a list to be set; this one matches none of the names below, so content alone
    // decides.
    manager()->Init({"*.none"});
    struct Case {
        std::string name;
        std::string bytes;
        bool text;
    };
    // A share of 100 in 400 unprintable bytes (25%) still counts as text, 200 in 500 (40%) does
    // not. A single control byte such as form feed or NUL makes the file binary at once, while
    // tab, line feed, vertical tab and carriage return are accepted. In early.dat the control byte
    // is the 1,025th and last one examined; in late.dat the first comes just after it. The
    // explicit length 7 keeps the bytes behind the NUL.
    const Case cases[] = {
        {"formfeed.dat", std::string("\x0c") + "text after a form feed", false},
        {"quarter.dat", std::string(300, 'a') + std::string(100, '\x7f'), true},
        {"forty.dat", std::string(300, 'a') + std::string(200, '\x7f'), false},
        {"spaces.dat", "line one\r\n\tline two\vend\n", true},
        {"empty.dat", "", true},
        {"nul.dat", std::string("abc\0def", 7), false},
        // Only the first 1,025 bytes are looked at.
        {"late.dat", std::string(1025, 'x') + std::string("\x01\x02\x03", 3), true},
        {"early.dat", std::string(1024, 'x') + std::string("\x01", 1), false},
    };
    for (const Case& c : cases) {
        const wxString path = file(c.name, c.bytes);
        EXPECT_EQ(c.text, manager()->IsTextFile(path)) << c.name;
        EXPECT_EQ(c.text ? TransferAscii : TransferBinary, manager()->GetTransferMode(path, true))
            << c.name;
        EXPECT_EQ(TransferBinary, manager()->GetTransferMode(path, false))
            << c.name << ": no sniffing";
    }
    // A file that cannot be read is not text, unlike an empty one.
    EXPECT_FALSE(manager()->IsTextFile(wxString::FromUTF8(dir.file("missing.txt"))));
    EXPECT_EQ(TransferBinary,
              manager()->GetTransferMode(wxString::FromUTF8(dir.file("missing.txt")), true));
}

TEST_F(AutoTransferMode, FileInfoCountsWhatItExamined)
{
    // The starting values differ from the expected results, so each output has to be written by
    // the call. Byte 0x7f adds to the unprintable count without setting the control flag.
    size_t nonPrintable = 99, examined = 99;
    bool control = true;
    ASSERT_TRUE(
        manager()->GetFileInfo(file("q.dat", std::string(300, 'a') + std::string(100, '\x7f')),
                               nonPrintable, examined, control));
    EXPECT_EQ(100u, nonPrintable);
    EXPECT_EQ(400u, examined);
    EXPECT_FALSE(control);

    ASSERT_TRUE(manager()->GetFileInfo(file("big.dat", std::string(5000, 'z')), nonPrintable,
                                       examined, control));
    EXPECT_EQ(1025u, examined);
    EXPECT_EQ(0u, nonPrintable);

    EXPECT_FALSE(manager()->GetFileInfo(wxString::FromUTF8(dir.file("absent")), nonPrintable,
                                        examined, control));
}

TEST_F(AutoTransferMode, OneInstanceEvenWhenManyThreadsAskAtOnce)
{
    // Releasing first makes the threads compete to create the instance, not just to read it.
    CAutoTransferModeManager::ReleaseInstance();
    std::vector<CAutoTransferModeManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            // Threads wait here until all eight are started, which brings their calls close
            // together. Each writes its own slot of a vector sized beforehand, and the slots are
            // read only after the joins.
            while (!go)
                std::this_thread::yield();
            seen[i] = CAutoTransferModeManager::GetInstance();
        });
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1u, std::set<CAutoTransferModeManager*>(seen.begin(), seen.end()).size());
    EXPECT_EQ(seen[0], CAutoTransferModeManager::GetInstance());
}

TEST_F(AutoTransferMode, PatternListReadWhileAnotherThreadReplacesIt)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop)
            manager()->IsExtensionDefined("a.txt");
    });
    // The reader ignores its answers, since they depend on timing. The last pass has i = 199,
    // which is odd, so the list ends as "*.css;*.js" and "a.txt" no longer matches.
    for (int i = 0; i < 200; ++i)
        manager()->Init({i % 2 ? wxString("*.css;*.js") : wxString("*.txt")});
    // Must come before the join, or the reader would loop forever.
    stop = true;
    reader.join();
    EXPECT_FALSE(manager()->IsExtensionDefined("a.txt"));
}

TEST_F(AutoTransferMode, EngineHandsTheListOverAndReleasesTheManagerWithItsThreads)
{
    WorkerControl control;
    auto engine = std::make_unique<TestEngine>(control);
    EXPECT_TRUE(engine->SetTransferExtensions({"*.php"}));
    // The list given to the engine shows up here because both use the same instance.
    EXPECT_EQ(TransferAscii, manager()->GetTransferMode("form.php", false));
    engine->ReleaseThreads(true);
    EXPECT_EQ(TransferBinary, manager()->GetTransferMode("form.php", false))
        << "a fresh manager has no list";
}
