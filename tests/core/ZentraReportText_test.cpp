// What the publish window is told of a failed transfer: the service's and
// the connection's words as the hosting client hands them over, made
// readable.

#include "ZentraReportText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lines = std::vector<wxString>;

// However a page is wrapped, the reader gets a single line. The status comes from the words around
// the page; the name in quotes is the title, or the heading when there is no title.
TEST(ZentraReportText, AWebPageIsToldByItsStatusAndTitleNeverByItsMarkup)
{
    struct Case {
        const char* label;
        const char* text;
        const char* line;
    };
    // In the first case the title "Error" wins over the heading "Internal error". In the second
    // the title runs over several lines: blanks and line breaks shrink to single spaces and &amp;
    // becomes &. The third has upper-case tags and a nested tag that is dropped from the heading
    // text.
    const Case cases[] = {
        {"a failed request's page",
         "The server answered with HTTP status 500 instead of a success, so the request was not "
         "carried out. [22]\n Server has replied: <html><head><title>Error</title></head><body>"
         "<h1>Internal error</h1></body></html>\n.",
         "Zentra sent a web page instead of an answer (HTTP status 500, \"Error\")."},
        {"a page instead of a reply",
         "Server could not continue dialog, it sends: \n<!DOCTYPE html>\n<html><head><title>\n "
         " Sign   in &amp; go\n</title></head><body><form>Sign in</form></body></html>\n",
         "Zentra sent a web page instead of an answer (\"Sign in & go\")."},
        {"a page without a title, with a heading",
         "<HTML><BODY><H1>Bad <b>Gateway</b></H1></BODY></HTML>",
         "Zentra sent a web page instead of an answer (\"Bad Gateway\")."},
        {"a page that names nothing", "<!doctype html><p>x</p>",
         "Zentra sent a web page instead of an answer."},
    };
    for (const Case& c : cases) {
        // Names the case in each failure, since one loop serves the whole table.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Lines{c.line}, ZentraReadableLines(c.text));
        EXPECT_TRUE(ZentraTextIsServiceAnswer(c.text));
    }
}

// Lines come back trimmed and without the empty ones: "  Syntax error" loses its indent, and the
// second line break after "[7]" adds nothing.
TEST(ZentraReportText, OtherTextsGiveTheirLinesAndSayWhetherTheServiceAnswered)
{
    struct Case {
        const char* text;
        Lines lines;
        // True also for a reply the client could not make sense of; false when the connection
        // failed or there is no text.
        bool serviceAnswered;
    };
    const Case cases[] = {
        {"500 - The service is down.\n503 - Try later.\n",
         {"500 - The service is down.", "503 - Try later."},
         true},
        {"[4] Message could not be parsed: * Line 1, Column 1\n  Syntax error\n",
         {"[4] Message could not be parsed: * Line 1, Column 1", "Syntax error"},
         true},
        {"Received a message from the server with id 100101, the client has not defined a "
         "handler for this message in state 5.",
         {"Received a message from the server with id 100101, the client has not defined a "
          "handler for this message in state 5."},
         true},
        {"Couldn't connect to server [7]\n\n", {"Couldn't connect to server [7]"}, false},
        {"There was a problem receiving data across the network.",
         {"There was a problem receiving "
          "data across the network."},
         false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.lines, ZentraReadableLines(c.text));
        EXPECT_EQ(c.serviceAnswered, ZentraTextIsServiceAnswer(c.text));
    }
}

// A code is read from the start of a line, so the 12 in "Error: 12 something" does not count. A
// line without one is skipped and the search goes on, which is how 500 is still found after "not a
// code".
TEST(ZentraReportText, TheServicesErrorCodesAndTheLinesThatNameOneFile)
{
    EXPECT_EQ((std::vector<long>{401, 500}),
              ZentraErrorCodes("401 - Invalid user name or password.\nnot a code\n500 - Down.\n"));
    EXPECT_TRUE(ZentraErrorCodes("Error: 12 something").empty());
    EXPECT_TRUE(ZentraIsFileLine("Error \"logo.png\": Too large"));
    EXPECT_TRUE(ZentraIsFileLine("Warning \"a b.css\": The file did not reach the service."));
    EXPECT_FALSE(ZentraIsFileLine("Error: 500 Down"));
    // The quoted name has to follow the word Error or Warning at the start of the line; quotes
    // further on do not make it a file line.
    EXPECT_FALSE(ZentraIsFileLine("500 - Error \"x\": y"));
}

// The form's folder is dropped once, and only as the first part: /Contact/Contact/ with a.js gives
// Contact/a.js. The leading slash goes too, so the result is a relative path.
TEST(ZentraReportText, AFilesPathWithinTheFormLeavesTheFormsFolderOut)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"/Contact/", "Contact.html", "Contact.html"},
        {"/Contact/qvapp/api/", "index.php", "qvapp/api/index.php"},
        {"/Contact/qvapp/", "index.php", "qvapp/index.php"},
        // Only the form's own folder, at the start.
        {"/Other/Contact/", "a.js", "Other/Contact/a.js"},
        {"/Contact/Contact/", "a.js", "Contact/a.js"},
        {"/", "uid.php", "uid.php"},
        {"", "uid.php", "uid.php"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxString(c.path), ZentraPathWithinForm(c.folder, c.name, "Contact")) << c.folder;
}

} // namespace
