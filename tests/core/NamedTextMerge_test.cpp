// A step's change to a text carried into the text as it reads now: names
// put back where they stood whatever else changed, and names whose place is
// gone reported rather than dropped.

#include "NamedTextMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

namespace {

// One row of the table. The step to carry over is the change that turns from into to; now is the
// text as it reads when that change is applied. For an undone removal, from is therefore the text
// after the removal and to the text before it. The row passes when the merge gives expected and
// reports exactly the tokens in notBack.
struct MergeCase {
    const char* what;
    const char* now;
    const char* from;
    const char* to;
    const char* expected;
    // Compared as a whole list, so order and repeats count. A token that lost one of its two
    // places is listed once, and an empty list means that a report of any kind fails the row.
    std::vector<const char*> notBack;
};

// Drops the wanted count that each report also carries, so the tests here check which tokens are
// reported but not how many of each were wanted.
std::vector<wxString> tokensOf(const NamedTextMerge& merged)
{
    std::vector<wxString> tokens;
    for (const TokenNotBack& token : merged.tokensNotBack)
        tokens.push_back(token.token);
    return tokens;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MergeCase. Without it a failing row would be shown as the raw bytes of the struct instead of its
// description.
void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.what;
}

class NamedTextMergeTable : public testing::TestWithParam<MergeCase> {};

TEST_P(NamedTextMergeTable, PutsTheStepsChangesWhereTheyStandNow)
{
    const MergeCase& c = GetParam();
    // The order is now, from, to, and all three are strings, so a swap would compile. FromUTF8 is
    // needed for rows with letters such as ç or ✓; the plain conversion from const char* goes by
    // the current locale.
    const NamedTextMerge merged = mergeNamedText(
        wxString::FromUTF8(c.now), wxString::FromUTF8(c.from), wxString::FromUTF8(c.to));
    EXPECT_EQ(wxString::FromUTF8(c.expected), merged.text);
    std::vector<wxString> notBack;
    // The tokens are converted without FromUTF8, which is enough as long as the rows list only
    // ASCII names here.
    for (const char* token : c.notBack)
        notBack.push_back(token);
    EXPECT_EQ(notBack, tokensOf(merged));
}

// In the row of the cut pasted back, the step puts [fullname] between two blanks while [topic] has
// since gone from now. The result regains [fullname] but not [topic], because the step did not
// touch [topic]. A place counts as found by what is around it: "Thanks ! " style guesses are
// refused, so a name whose neighbouring words were rewritten is reported and now stays as it is. A
// name already typed back, at its place or elsewhere, stands for the missing one and is neither
// added again nor reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedTextMergeTable,
    testing::Values(
        MergeCase{"unchanged since the step",
                  "New entry from  about [topic]",
                  "New entry from  about [topic]",
                  "New entry from [fullname] about [topic]",
                  "New entry from [fullname] about [topic]",
                  {}},
        MergeCase{"a cut pasted back after another removal from the same text",
                  "New entry from  about ",
                  "New entry from  about [topic]",
                  "New entry from [fullname] about [topic]",
                  "New entry from [fullname] about ",
                  {}},
        MergeCase{"a removal undone after the person typed in the text",
                  "New entry from  about [topic] now",
                  "New entry from  about [topic]",
                  "New entry from [fullname] about [topic]",
                  "New entry from [fullname] about [topic] now",
                  {}},
        MergeCase{"a removal undone after another field of the text was renamed",
                  "New entry from  about [subject]",
                  "New entry from  about [topic]",
                  "New entry from [fullname] about [topic]",
                  "New entry from [fullname] about [subject]",
                  {}},
        MergeCase{"the same token twice",
                  "<p> wrote to </p><p>Thanks</p>",
                  "<p> wrote to </p>",
                  "<p>[fullname] wrote to [fullname]</p>",
                  "<p>[fullname] wrote to [fullname]</p><p>Thanks</p>",
                  {}},
        MergeCase{"a token at the start",
                  " asks politely",
                  " asks",
                  "[fullname] asks",
                  "[fullname] asks politely",
                  {}},
        MergeCase{"a token at the end",
                  "Many thanks ",
                  "Thanks ",
                  "Thanks [fullname]",
                  "Many thanks [fullname]",
                  {}},
        MergeCase{"a line the window gave back without its blanks",
                  "New entry from",
                  "New entry from ",
                  "New entry from [fullname]",
                  "New entry from [fullname]",
                  {}},
        MergeCase{"two tokens side by side, the other since removed",
                  "",
                  "[topic]",
                  "[fullname][topic]",
                  "[fullname]",
                  {}},
        MergeCase{"two tokens side by side, the other since renamed",
                  "[subject]",
                  "[topic]",
                  "[fullname][topic]",
                  "[fullname][subject]",
                  {}},
        MergeCase{"two cuts pasted back in the other order: the first",
                  "x  y",
                  "x [b] y",
                  "x [a][b] y",
                  "x [a] y",
                  {}},
        MergeCase{"two cuts pasted back in the other order: the second",
                  "x [a] y",
                  "x  y",
                  "x [b] y",
                  "x [a][b] y",
                  {}},
        MergeCase{"the words around the token rewritten",
                  "Hello, thanks",
                  "Dear , thanks",
                  "Dear [fullname], thanks",
                  "Hello, thanks",
                  {"[fullname]"}},
        MergeCase{"the words rewritten, a comma and a blank kept",
                  "We got it, bye",
                  "Thank you, ",
                  "Thank you, [fullname]",
                  "We got it, bye",
                  {"[fullname]"}},
        MergeCase{"the text emptied", "", "Thanks ", "Thanks [fullname]", "", {"[fullname]"}},
        MergeCase{"something typed at the very place",
                  "from Bob about",
                  "from  about",
                  "from [fullname] about",
                  "from Bob about",
                  {"[fullname]"}},
        MergeCase{"an emptied address typed anew",
                  "me@example.com",
                  "",
                  "[email]",
                  "me@example.com",
                  {"[email]"}},
        MergeCase{"a name the person typed back elsewhere is not missing",
                  "[fullname] says hello",
                  "Hi ",
                  "Hi [fullname]",
                  "[fullname] says hello",
                  {}},
        MergeCase{"a lone blank kept from the old words is no place",
                  "Welcome back",
                  "Hi  there",
                  "Hi [fullname] there",
                  "Welcome back",
                  {"[fullname]"}},
        MergeCase{"words added after a name that stood last",
                  "Thanks  and welcome",
                  "Thanks ",
                  "Thanks [fullname]",
                  "Thanks [fullname] and welcome",
                  {}},
        MergeCase{"words put before a name that stood first",
                  "Q:  asks",
                  " asks",
                  "[fullname] asks",
                  "Q: [fullname] asks",
                  {}},
        MergeCase{"the person's own text after the place",
                  "Thanks! ",
                  "Thanks ",
                  "Thanks [fullname]",
                  "Thanks! ",
                  {"[fullname]"}},
        MergeCase{"one of two places found",
                  "Dear , thanks. Yours, ",
                  "Dear , thanks. Yours, ",
                  "Dear [fullname], thanks. Yours, [fullname]",
                  "Dear [fullname], thanks. Yours, [fullname]",
                  {}},
        MergeCase{"one of two places lost",
                  "Hello, thanks. Yours, ",
                  "Dear , thanks. Yours, ",
                  "Dear [fullname], thanks. Yours, [fullname]",
                  "Hello, thanks. Yours, [fullname]",
                  {"[fullname]"}},
        MergeCase{"the blank before a place taken out, the name named elsewhere",
                  "<p>Dear,</p><p> wrote</p>",
                  "<p>Dear ,</p><p> wrote</p>",
                  "<p>Dear [fullname],</p><p>[fullname] wrote</p>",
                  "<p>Dear,</p><p>[fullname] wrote</p>",
                  {"[fullname]"}},
        MergeCase{"the name typed back at its place",
                  "New entry from [fullname] about [topic]",
                  "New entry from  about [topic]",
                  "New entry from [fullname] about [topic]",
                  "New entry from [fullname] about [topic]",
                  {}},
        MergeCase{"the name typed back beside its place",
                  "New entry from [fullname]  about [topic]",
                  "New entry from  about [topic]",
                  "New entry from [fullname] about [topic]",
                  "New entry from [fullname]  about [topic]",
                  {}},
        MergeCase{"the name typed back at one of its places",
                  "[fullname] wrote: , ",
                  " wrote: , ",
                  "[fullname] wrote: , [fullname]",
                  "[fullname] wrote: , [fullname]",
                  {}},
        MergeCase{"the name typed back twice at its place",
                  "[c][dd][dd]",
                  "[c]",
                  "[c][dd]",
                  "[c][dd][dd]",
                  {}},
        MergeCase{"the name typed back before a name another step put at the same place",
                  "-y[c][b] ",
                  "-y[b] ",
                  "-y[b][c] ",
                  "-y[c][b] ",
                  {}},
        MergeCase{"the name typed once more elsewhere",
                  "New entry from  about [topic] by [fullname]",
                  "New entry from  about [topic]",
                  "New entry from [fullname] about [topic]",
                  "New entry from [fullname] about [topic] by [fullname]",
                  {}},
        MergeCase{"a neighbour another step removed, the text's end beyond it",
                  " / ",
                  " / [topic]",
                  "[fullname] / [topic]",
                  "[fullname] / ",
                  {}},
        MergeCase{"a neighbour another step removed, words beyond it",
                  " /  …",
                  " / [topic] …",
                  "[fullname] / [topic] …",
                  "[fullname] /  …",
                  {}},
        MergeCase{"tokens another step removed on both sides of the place",
                  "",
                  "[topic][email]",
                  "[topic][fullname][email]",
                  "[fullname]",
                  {}},
        MergeCase{"a rename undone with words typed after the name standing last",
                  "Thanks [person] X",
                  "Thanks [person]",
                  "Thanks [fullname]",
                  "Thanks [fullname] X",
                  {}},
        MergeCase{"a rename undone after the person took the name out",
                  "Thanks ",
                  "Thanks [person]",
                  "Thanks [fullname]",
                  "Thanks ",
                  {}},
        MergeCase{"a removal redone after the person typed elsewhere",
                  "New entry from [fullname] about it",
                  "New entry from [fullname] about",
                  "New entry from  about",
                  "New entry from  about it",
                  {}},
        MergeCase{"a removal redone where the token was since renamed",
                  "New entry from [person] about",
                  "New entry from [fullname] about",
                  "New entry from  about",
                  "New entry from [person] about",
                  {}},
        MergeCase{"a rename undone after the person typed",
                  "Hi [person]! Bye",
                  "Hi [person]!",
                  "Hi [fullname]!",
                  "Hi [fullname]! Bye",
                  {}},
        MergeCase{"price and invoice tokens with the field",
                  "Total:  ( )",
                  "Total:  ( )",
                  "Total: [ticket_price] ([ticket] [ticket_invoicetext])",
                  "Total: [ticket_price] ([ticket] [ticket_invoicetext])",
                  {}},
        MergeCase{"a blank beside the place taken out, beside brackets that are no token",
                  "a [b c] [x",
                  "a [b c]  [x",
                  "a [b c] [fullname] [x",
                  "a [b c] [x",
                  {"[fullname]"}},
        MergeCase{"letters outside the Basic Latin block",
                  "Reçu de  — merci ✓",
                  "Reçu de  — merci",
                  "Reçu de [fullname] — merci",
                  "Reçu de [fullname] — merci ✓",
                  {}}));

// An email body is a page of HTML: edits far from the token leave its place.
TEST(NamedTextMerge, FindsThePlaceInALongBodyEditedElsewhere)
{
    // The rows differ only in their number, so the body is full of repeated stretches that a
    // comparison could match to the wrong row.
    wxString filler;
    for (int i = 0; i < 400; ++i)
        filler += wxString::Format("<tr><td>row %d</td><td>&nbsp;</td></tr>\n", i);
    // The two texts differ in the token alone, near the start and ahead of all the rows.
    const wxString from = "<html><body><p>From: </p>" + filler + "</body></html>";
    const wxString to = "<html><body><p>From: [fullname]</p>" + filler + "</body></html>";
    wxString now = from;
    // The '<' in the search text keeps the edit to one row: "row 7" alone would also match rows 70
    // to 79, and Replace changes every match by default.
    now.Replace("row 7<", "row seven<");
    now.Replace("row 390<", "last rows<");
    // The comment in front moves everything after it by 15 characters, so the token's offset in
    // the step's text no longer points at its place.
    now = "<!-- edited -->" + now;

    const NamedTextMerge merged = mergeNamedText(now, from, to);
    // Built from now and not from the step's text, so the check also demands that all three edits
    // survive. The searched paragraph occurs once, so just one token goes in.
    wxString expected = now;
    expected.Replace("<p>From: </p>", "<p>From: [fullname]</p>");
    EXPECT_EQ(expected, merged.text);
    EXPECT_TRUE(merged.tokensNotBack.empty());
}

// A text rewritten from end to end is too far from the step's to place
// anything: nothing is guessed, and the names are reported.
TEST(NamedTextMerge, ATextRewrittenThroughoutKeepsItsWordsAndReportsTheNames)
{
    // Both texts run to 9000 characters, 3000 words of a letter, a digit and a blank. The digits
    // of now go in steps of seven (0, 7, 4, 1 and so on), so the texts share blanks and digits but
    // no word.
    wxString from;
    wxString now;
    for (int i = 0; i < 3000; ++i) {
        from += wxString::Format("a%d ", i % 10);
        now += wxString::Format("z%d ", (i * 7) % 10);
    }
    // The name stood at the very start, yet the start of the text alone is not enough to place it
    // once all the words after it are different.
    const wxString to = "[fullname] " + from;
    const NamedTextMerge merged = mergeNamedText(now, from, to);
    // The step also added a blank after the name. That must not slip in on its own, so the text
    // has to come back exactly as it was.
    EXPECT_EQ(now, merged.text);
    EXPECT_EQ(std::vector<wxString>{"[fullname]"}, tokensOf(merged));
}

// Texts of letters, blanks, brackets and tokens changed at random: a text
// nobody changed since the step reads as the step left it, and a step that
// changed nothing leaves the text as it is. Both ride on the comparison
// finding every change and no other.
TEST(NamedTextMerge, TheComparisonFindsEveryChangeOfRandomTexts)
{
    // The fixed seed makes a failing round come up again on the next run. Numbers are drawn with %
    // because the results of the standard distributions may differ between libraries, while those
    // of mt19937 itself are laid down.
    std::mt19937 random(20261217);
    // Lone brackets are there to give brackets that are no token, and also tokens formed by
    // chance: "[", "a" and "]" in a row read as [a].
    const std::vector<wxString> pieces = {"a", "b", " ", ",", "[", "]", "[x]", "[y]", "[zz]", "\n"};
    // The length counts pieces, not characters: one piece may be as long as the four characters of
    // "[zz]". A length of 0 gives an empty text.
    const auto text = [&](std::size_t length) {
        wxString out;
        for (std::size_t i = 0; i < length; ++i)
            out += pieces[random() % pieces.size()];
        return out;
    };
    // Takes its text by value, so from stays as it is and can be edited twice. The loop counts
    // down to and including 0, so a draw of 0 to 3 means one to four edits.
    const auto edited = [&](wxString in) {
        for (int edits = static_cast<int>(random() % 4); edits >= 0; --edits) {
            // The position may equal the length, which lets an insertion go at the very end of the
            // text.
            const std::size_t at = in.empty() ? 0 : random() % (in.length() + 1);
            // An empty text can only be inserted into. An insertion may be of no pieces and change
            // nothing. For a deletion, the position is pulled back to the last character, since it
            // may lie one past it; one to three characters go, fewer at the end of the text, so a
            // token can be cut in half.
            if (random() % 2 == 0 || in.empty())
                in.insert(at, text(random() % 4));
            else
                in.erase(std::min(at, in.length() - 1), 1 + random() % 3);
        }
        return in;
    };
    for (int round = 0; round < 3000; ++round) {
        // Zero to 29 pieces, so the empty text is among those tried.
        const wxString from = text(random() % 30);
        // The step's text and the person's text are edited from the same start but independently,
        // so their changes may fall on the same spot.
        const wxString to = edited(from);
        const wxString now = edited(from);
        // Shows the three texts of a failing round, which are random and could not be told from
        // the check alone.
        SCOPED_TRACE(("from \"" + from + "\" to \"" + to + "\" now \"" + now + "\"").utf8_string());
        // Here now equals from, so every place is still there: the merge has to give to character
        // for character, with nothing reported, whether the step added, removed or cut through
        // tokens.
        const NamedTextMerge unchanged = mergeNamedText(from, from, to);
        EXPECT_EQ(to, unchanged.text);
        EXPECT_TRUE(unchanged.tokensNotBack.empty());
        // Here from equals to, so there is nothing to carry over and the person's text has to come
        // back untouched, stray brackets and half tokens included.
        EXPECT_EQ(now, mergeNamedText(now, from, from).text);
    }
}

} // namespace
