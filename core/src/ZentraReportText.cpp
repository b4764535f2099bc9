/*
 * Turns the raw text of a failed transfer into something a person can read, and tells whether that
 * text is an answer of the service. A web page is recognised by its markup and reduced to one line
 * with its status and title. Other text is split at line breaks, where a number, a spaced dash and
 * a text make a service error. The functions share no changing state, but headings and the test
 * for file lines depend on the current translation.
 */
#include "ZentraReportText.h"

#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <cctype>

namespace {

// The progress message of each way a transfer ends without success.
struct FailureHeading {
    ZentraFailure failure;
    const char* text;
};

// The texts are only marked for translation here and are translated when a heading is asked for.
// The first entry also answers for a failure that the table does not list.
const FailureHeading kHeadings[] = {
    {ZentraFailure::Connection, wxTRANSLATE("There has been an error while connecting to Zentra.")},
    {ZentraFailure::ServiceError, wxTRANSLATE("Zentra answered with an error.")},
    {ZentraFailure::NoAnswer, wxTRANSLATE("Zentra stopped answering.")},
    {ZentraFailure::FileRefused, wxTRANSLATE("Zentra refused a file of the form.")},
    {ZentraFailure::FilesRefused, wxTRANSLATE("Zentra refused files of the form.")},
};

// Texts of the hosting client that tell of an answer of the service which
// fits no step of the exchange.
const char* const kAnswerMarks[] = {
    "HTTP status",
    "Message could not be parsed",
    "did not contain \"response\"",
    "Received a message from the server",
    "Unhandled server error message",
};

constexpr size_t kMaxTitle = 120;

bool containsNoCase(const wxString& text, const wxString& part)
{
    return text.Lower().Find(part.Lower()) != wxNOT_FOUND;
}

bool isWebPage(const wxString& text)
{
    return containsNoCase(text, "<html") || containsNoCase(text, "<!doctype");
}

// The digits after "HTTP status ", or an empty text.
wxString httpStatusOf(const wxString& text)
{
    const wxString mark = "HTTP status ";
    const int at = text.Find(mark);
    if (at == wxNOT_FOUND)
        return wxString();
    wxString digits;
    for (size_t i = static_cast<size_t>(at) + mark.length(); i < text.length(); ++i) {
        const wxUniChar c = text[i];
        // The ASCII test comes first because the cast to unsigned char would otherwise turn some
        // other characters into digits. "HTTP status 502 Bad" gives "502".
        if (!c.IsAscii() || !std::isdigit(static_cast<unsigned char>(c.GetValue())))
            break;
        digits += c;
    }
    return digits;
}

wxString withEntitiesDecoded(wxString text)
{
    text.Replace("&lt;", "<");
    text.Replace("&gt;", ">");
    text.Replace("&quot;", "\"");
    text.Replace("&#39;", "'");
    text.Replace("&apos;", "'");
    text.Replace("&nbsp;", " ");
    // The ampersand is decoded last, so that "&amp;lt;" becomes the text "&lt;" and is not decoded
    // a second time.
    text.Replace("&amp;", "&");
    return text;
}

// What a page calls itself: its title's text, or else its first heading's,
// without markup and with its white space made single blanks.
wxString titleOf(const wxString& page)
{
    // Tags are found in the lowered copy but the text is cut from the page itself, so both must
    // have the same character positions.
    const wxString lower = page.Lower();
    wxString inner;
    for (const char* tag : {"title", "h1"}) {
        const int open = lower.Find(wxString("<") + tag);
        if (open == wxNOT_FOUND)
            continue;
        const size_t start = lower.find('>', static_cast<size_t>(open));
        const size_t end = lower.find(wxString("</") + tag, start);
        if (start == wxString::npos || end == wxString::npos)
            continue;
        inner = page.Mid(start + 1, end - start - 1);
        // A blank title lets the loop go on to the first heading.
        if (!inner.Strip(wxString::both).empty())
            break;
    }
    wxString text;
    bool inTag = false;
    bool blank = false;
    for (const wxUniChar c : inner) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (space) {
                // A blank is only remembered here and written before the next visible character.
                // Runs therefore shrink to one blank, and leading and trailing ones vanish.
                blank = !text.empty();
            } else {
                if (blank)
                    text += ' ';
                blank = false;
                text += c;
            }
        }
    }
    // Entities are decoded after the markup is dropped; decoded earlier, an escaped angle bracket
    // would be taken for a tag.
    text = withEntitiesDecoded(text);
    // A title of exactly 120 characters stays whole; the mark added to a longer one comes on top
    // of the 120.
    if (text.length() > kMaxTitle)
        text = text.Left(kMaxTitle) + wxString::FromUTF8("\xE2\x80\xA6");
    return text;
}

// "<code> - <what>": one error line of the service.
bool isServiceErrorLine(const wxString& line, long* code = nullptr)
{
    const int dash = line.Find(" - ");
    if (dash <= 0)
        return false;
    const wxString number = line.Left(static_cast<size_t>(dash));
    long value = 0;
    // Everything before the dash must be a number: "552 - Too large" gives 552, while "Step 2 -
    // done" is refused.
    if (!number.ToLong(&value))
        return false;
    if (code)
        *code = value;
    return true;
}

} // namespace

wxString ZentraFailureHeading(ZentraFailure failure)
{
    for (const FailureHeading& heading : kHeadings)
        if (heading.failure == failure)
            return wxGetTranslation(heading.text);
    return wxGetTranslation(kHeadings[0].text);
}

bool ZentraTextIsServiceAnswer(const wxString& text)
{
    if (isWebPage(text))
        return true;
    for (const char* mark : kAnswerMarks)
        if (text.Find(mark) != wxNOT_FOUND)
            return true;
    // One matching line is enough to make the whole text an answer of the service.
    wxStringTokenizer lines(text, "\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens())
        if (isServiceErrorLine(lines.GetNextToken().Strip(wxString::both)))
            return true;
    return false;
}

std::vector<wxString> ZentraReadableLines(const wxString& text)
{
    std::vector<wxString> lines;
    if (isWebPage(text)) {
        // Markup is no message: the page's status and title are.
        const wxString status = httpStatusOf(text);
        const wxString title = titleOf(text);
        wxString what;
        if (!status.empty())
            what = wxString::Format(_("HTTP status %s"), status);
        // Status 502 and the title Bad Gateway give: HTTP status 502, "Bad Gateway". With no
        // status the title stands without the comma.
        if (!title.empty())
            what += (what.empty() ? "" : ", ") + ("\"" + title + "\"");
        lines.push_back(what.empty() ? wxString(_("Zentra sent a web page instead of an answer."))
                                     : wxString::Format(_("Zentra sent a web page instead of an "
                                                          "answer (%s)."),
                                                        what));
        return lines;
    }
    wxStringTokenizer tokens(text, "\n", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        const wxString line = tokens.GetNextToken().Strip(wxString::both);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

bool ZentraIsFileLine(const wxString& line)
{
    // The words are compared in their translated form, so a line must have been written in the
    // language now in use.
    for (const wxString& word : {wxString(_("Error")), wxString(_("Warning"))})
        if (line.StartsWith(word + " \"") && line.Find("\": ") != wxNOT_FOUND)
            return true;
    return false;
}

// Codes come in the order of their lines, and a repeated code is listed again. Lines of any other
// form are passed over.
std::vector<long> ZentraErrorCodes(const wxString& text)
{
    std::vector<long> codes;
    wxStringTokenizer lines(text, "\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) {
        long code = 0;
        if (isServiceErrorLine(lines.GetNextToken().Strip(wxString::both), &code))
            codes.push_back(code);
    }
    return codes;
}

wxString ZentraPathWithinForm(const wxString& folder, const wxString& name, const wxString& project)
{
    wxString below = folder;
    if (below.StartsWith("/"))
        below.Remove(0, 1);
    // The project's folder is cut only together with its slash, so project "Survey" leaves
    // "Survey2/css" alone. Folder "/Survey/css" with the name "a.css" gives "css/a.css".
    if (!project.empty() && below.StartsWith(project + "/"))
        below.Remove(0, project.length() + 1);
    if (!below.empty() && !below.EndsWith("/"))
        below += "/";
    return below + name;
}
