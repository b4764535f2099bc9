#include "WrappedText.h"

#include <glib.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include <algorithm>

namespace qvdesktop {

namespace {

// A character that belongs to the one before it (an accent written after its
// letter, a joiner, a variant selector): no line begins with one.
bool joinsPrevious(wxUniChar c)
{
    const gunichar u = static_cast<gunichar>(c.GetValue());
    return g_unichar_ismark(u) || u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F) ||
           (u >= 0xE0100 && u <= 0xE01EF);
}

bool breaksAfter(wxUniChar c)
{
    return c == '/' || c == '\\' || c == '-' || c == '_' || c == '.' || c == ',' || c == ';' ||
           c == ':' || c == '?' || c == '&' || c == '=';
}

// The number of characters of `word` that go on a line of their own: as
// many as fit, at least one whole character, ending after a slash or dash
// where one lies in the second half of them.
size_t firstPart(const wxString& word, int width,
                 const std::function<int(const wxString&)>& measure)
{
    size_t low = 1;
    size_t high = word.length();
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (measure(word.Left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    size_t count = low;
    while (count < word.length() && joinsPrevious(word[count]))
        ++count;
    for (size_t i = count; i > count / 2 && i > 1; --i) {
        if (breaksAfter(word[i - 1]) && !joinsPrevious(word[i])) {
            count = i;
            break;
        }
    }
    return count;
}

} // namespace

wxString wrapToWidth(const wxString& text, int width,
                     const std::function<int(const wxString&)>& measure)
{
    wxString out;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            out += '\n';
        wxString line;
        bool lineStarted = false;
        const wxArrayString words = wxSplit(paragraphs[p], ' ', '\0');
        for (size_t w = 0; w < words.size(); ++w) {
            wxString word = words[w];
            if (lineStarted) {
                const wxString longer = line + ' ' + word;
                if (measure(longer) <= width) {
                    line = longer;
                    continue;
                }
                out += line + '\n';
            }
            while (measure(word) > width && word.length() > 1) {
                const size_t count = firstPart(word, width, measure);
                if (count >= word.length())
                    break;
                out += word.Left(count) + '\n';
                word = word.Mid(count);
            }
            line = word;
            lineStarted = true;
        }
        out += line;
    }
    return out;
}

int textWidthOn(const wxWindow* window, int preferred, int besides)
{
    const int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    const wxRect area =
        wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    // A screen too small for any text still gets a column of some width.
    return std::max(80, std::min(preferred, area.width - besides));
}

void setWrappedText(wxStaticText* label, const wxString& text, int width)
{
    const auto measure = [label](const wxString& line) { return label->GetTextExtent(line).x; };
    // Markup is not read: the text is shown as it is written.
    label->SetLabelText(wrapToWidth(text, width, measure));
}

} // namespace qvdesktop
