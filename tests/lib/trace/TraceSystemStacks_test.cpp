// Per-thread stacks of entered functions.
#include "TraceTestSupport.h"

using namespace tracetest;

namespace {

wxString stackText(TraceSystem* t)
{
    wxString text;
    EXPECT_EQ(0, t->GetStackString(text));
    return text;
}

} // namespace

class TraceStacks : public TraceFixture {
protected:
    // The base SetUp has to run first: it makes capture the active wx target, so the trace log
    // opens on top of it. The final clear drops whatever opening the log wrote, leaving each test
    // to count only its own records.
    void SetUp() override
    {
        TraceFixture::SetUp();
        initWithoutFile();
        ASSERT_EQ(0, trace()->SetTraceMode(true));
        allowMessagesMask(true);
        capture.clear();
    }
    void enter(unsigned long thread, const char* signature)
    {
        ASSERT_EQ(0, trace()->MethodEntry(thread, "/src/s.cpp", signature, 10));
    }
    void leave(unsigned long thread, const char* signature, int result = 0,
               const char* message = "")
    {
        ASSERT_EQ(0, trace()->MethodExit(thread, "/src/s.cpp", signature, 20, result, message));
    }
};

TEST_F(TraceStacks, StacksPerThreadInIdOrderTopFirst)
{
    // Thread 900 enters first yet is printed last, so order of entry cannot pass for order by id.
    enter(900, "void Late::first()");
    enter(12, "bool A::a(int)");
    enter(12, "int B::b()");
    enter(12, "void C::c(const wxString &)");
    EXPECT_EQ(stackText(trace()), "\tThread id 12 stack:\n"
                                  "\t\tvoid C::c(const wxString &)\n"
                                  "\t\tint B::b()\n"
                                  "\t\tbool A::a(int)\n"
                                  "\tThread id 900 stack:\n"
                                  "\t\tvoid Late::first()\n");
    EXPECT_EQ(stackText(trace()), stackText(trace())) << "reading leaves the stacks alone";

    capture.clear();
    ASSERT_EQ(0, trace()->LogStackString());
    // The whole listing arrives as one multi-line record, not one record per line.
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].level, wxLOG_Message);
    EXPECT_EQ(capture.records()[0].text,
              "Current stack status:\n" + std::string(stackText(trace()).utf8_str().data()));

    // Leaving B takes C, never left properly, with it.
    leave(12, "int B::b()");
    // The exit pops from the top until it finds its function: C goes, then B, and A below them
    // stays.
    EXPECT_EQ(stackText(trace()), "\tThread id 12 stack:\n"
                                  "\t\tbool A::a(int)\n"
                                  "\tThread id 900 stack:\n"
                                  "\t\tvoid Late::first()\n");
    leave(12, "bool A::a(int)");
    leave(900, "void Late::first()");
    EXPECT_EQ(stackText(trace()), wxString());
    // Skipping over C is not reported, because B was found further down the stack.
    EXPECT_FALSE(capture.contains("not on this thread's call stack"));
}

TEST_F(TraceStacks, FunctionEnteredTwicePopsMostRecentOnly)
{
    enter(5, "void R::walk(int)");
    enter(5, "void R::helper()");
    enter(5, "void R::walk(int)");
    leave(5, "void R::walk(int)");
    EXPECT_EQ(stackText(trace()),
              "\tThread id 5 stack:\n\t\tvoid R::helper()\n\t\tvoid R::walk(int)\n");
    // The comparison is exact: a differently written signature is another function.
    enter(5, "void r::walk(int)");
    // From bottom to top the stack holds R::walk, R::helper and r::walk, so an exact match has to
    // pop all three. A comparison that ignored case would stop at r::walk and leave two behind.
    leave(5, "void R::walk(int)");
    EXPECT_EQ(stackText(trace()), wxString());
}

TEST_F(TraceStacks, ExitOfUnknownFunctionStopsAtEmptyStack)
{
    enter(5, "void A::a()");
    enter(5, "void B::b()");
    enter(6, "void Other::thread()");
    capture.clear();
    leave(5, "void Z::neverEntered()", -15000);
    // The search for the unknown function uses up both A and B, while thread 6 keeps its own
    // stack.
    EXPECT_EQ(stackText(trace()), "\tThread id 6 stack:\n\t\tvoid Other::thread()\n");
    EXPECT_TRUE(capture.contains("(messages) [5:s.cpp:Z::neverEntered:20]: Returning void"));
    EXPECT_TRUE(capture.contains(
        "[5:s.cpp:Z::neverEntered:20]: Returning from a function that is not on this "
        "thread's call stack"));
    // A thread that never entered anything.
    leave(77, "void Z::neverEntered()", 3);
    // The exit still returns 0, and no empty heading for thread 77 appears.
    EXPECT_EQ(stackText(trace()), "\tThread id 6 stack:\n\t\tvoid Other::thread()\n");
}

TEST_F(TraceStacks, EntryAndExitLines)
{
    struct Case {
        int result;
        const char* message;
        wxLogLevel level;
        const char* text;
    };
    // Only the exact result -15000 reads as void; its neighbour -14999 is an ordinary error. A
    // message lifts a void or successful return from trace to message level, while errors stay
    // errors either way. The percent sign checks that a message is written as text and not taken
    // as a format.
    const Case cases[] = {
        {-15000, "bye 1%", wxLOG_Message, "Returning void with message: bye 1%"},
        {-15000, "", wxLOG_Trace, "Returning void"},
        {-3, "oops", wxLOG_Error, "Returning with error -3 and message: oops"},
        {-3, "", wxLOG_Error, "Returning with error -3"},
        {-14999, "", wxLOG_Error, "Returning with error -14999"},
        {0, "ok", wxLOG_Message, "Returning successfully with value 0 and message: ok"},
        {0, "", wxLOG_Trace, "Returning successfully with value 0"},
        {7, "", wxLOG_Trace, "Returning successfully with value 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        capture.clear();
        enter(5, "bool S::run(int, char **)");
        leave(5, "bool S::run(int, char **)", c.result, c.message);
        const auto records = capture.records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].level, wxLOG_Trace);
        // The file is cut to its last path component, and the signature loses its return type and
        // parameters.
        EXPECT_EQ(records[0].text, "(messages) [5:s.cpp:S::run:10]: Entry point");
        EXPECT_EQ(records[1].level, c.level);
        // Only trace-level records carry the mask as a prefix. Result 7 gives "(messages)
        // [5:s.cpp:S::run:20]: Returning successfully with value 7", while result -3 starts
        // directly at the bracket.
        EXPECT_EQ(records[1].text, std::string(c.level == wxLOG_Trace ? "(messages) " : "") +
                                       "[5:s.cpp:S::run:20]: " + c.text);
    }
    EXPECT_EQ(stackText(trace()), wxString());
}

TEST_F(TraceStacks, OutsideTraceModeOnlyMessagesAndErrorsAreWritten)
{
    // The "messages" mask stays allowed from SetUp, so it is the mode and not wx that holds the
    // trace lines back.
    ASSERT_EQ(0, trace()->SetTraceMode(false));
    capture.clear();
    enter(5, "void Q::q()");
    EXPECT_EQ(stackText(trace()), "\tThread id 5 stack:\n\t\tvoid Q::q()\n")
        << "the stack is kept all the same";
    leave(5, "void Q::q()", 0);
    enter(5, "void Q::q()");
    leave(5, "void Q::q()", -1);
    const auto texts = capture.texts();
    // Two entries and the exit with 0 write nothing; only the exit with -1 does.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "[5:s.cpp:Q::q:20]: Returning with error -1");
}
