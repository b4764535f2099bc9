// The desktop-entry reader and the Exec line splitter, case by case.

#include "DesktopEntry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using qvdesktop::DesktopEntry;
using qvdesktop::ExecCommand;
using qvdesktop::ExecFields;
using Strings = std::vector<std::string>;

namespace {

// ---------------------------------------------------------------------------
// Groups, comments and broken lines

TEST(DesktopEntry, ReadsOnlyTheEntryGroupAndCountsWhatItReadsPast)
{
    const DesktopEntry entry = DesktopEntry::parse("# a comment before the group\n"
                                                   "Stray=before any group\n"
                                                   "\n"
                                                   "[Desktop Entry]\n"
                                                   "Type=Application\n"
                                                   "   Name  =  Web Viewer\r\n"
                                                   "  # an indented comment\n"
                                                   "Exec=viewer %u\n"
                                                   "this line is broken\n"
                                                   "=no key\n"
                                                   "Ke y=space in the key\n"
                                                   "Name[de=open locale\n"
                                                   "Name=a second name\n"
                                                   "[Desktop Action new-window]\n"
                                                   "Exec=viewer --new-window %u\n"
                                                   "Name=New Window\n"
                                                   "[Desktop Entry]\n"
                                                   "Comment=in a second entry group\n"
                                                   "[broken group\n"
                                                   "Icon=after the broken header\n"
                                                   "[X-Vendor]\n"
                                                   "Icon=vendor's\n");
    // Problems do not make an entry invalid. Eight are reported for this text, and it still counts
    // as valid because the group was found.
    EXPECT_TRUE(entry.valid());
    EXPECT_EQ("Application", entry.string("Type"));
    // Blanks around "=" and a line end of CR LF are not part of the value.
    EXPECT_EQ("Web Viewer", entry.string("Name"));
    // The first value of a key counts; other groups' keys never mix in.
    EXPECT_EQ("viewer %u", entry.string("Exec"));
    // Stray stands before the group, Comment in its second copy, Icon below the broken header and
    // in a vendor group, and the last two are not well-formed keys.
    for (const char* key : {"Stray", "Comment", "Icon", "Ke y", "Name[de"})
        EXPECT_FALSE(entry.has(key)) << key;
    EXPECT_EQ(
        (Strings{"line 2: a key before any group", "line 9: not a key, group or comment",
                 "line 10: not a key, group or comment", "line 11: not a key, group or comment",
                 "line 12: not a key, group or comment", "line 13: the key Name again",
                 "line 17: a second [Desktop Entry] group", "line 19: a broken group header"}),
        entry.problems());
}

TEST(DesktopEntry, ATextWithoutTheEntryGroupIsNotValid)
{
    // The header has to match exactly. With the bracket left open or the name in lower case there
    // is no entry group, and a Name below it is not kept either.
    for (const char* text : {"", "# only a comment\n", "[Desktop Action x]\nName=x\n",
                             "Name=No group\n", "[Desktop Entry\nName=x\n", "[desktop entry]\n"}) {
        SCOPED_TRACE(text);
        const DesktopEntry entry = DesktopEntry::parse(text);
        EXPECT_FALSE(entry.valid());
        EXPECT_FALSE(entry.has("Name"));
    }
    // The header is enough, even without a line end or a single key. A valid entry can therefore
    // still lack Type, Name or Exec, and a caller has to look for those itself.
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]").valid());
}

// ---------------------------------------------------------------------------
// Values

TEST(DesktopEntry, StringEscapes)
{
    struct Case {
        const char* raw;
        const char* value;
    };
    // Escapes are read from left to right, in one pass. In \\s the two backslashes make one and
    // the s is then an ordinary letter; replacing \s first would give a backslash and a space.
    // Unknown escapes, \; and a lone backslash at the end keep their backslash.
    const Case cases[] = {
        {"plain", "plain"},
        {R"(a\sb)", "a b"},
        {R"(line\nnext)", "line\nnext"},
        {R"(tab\there)", "tab\there"},
        {R"(cr\r)", "cr\r"},
        {R"(back\\slash)", R"(back\slash)"},
        {R"(\\s is not a space)", R"(\s is not a space)"},
        {R"(unknown \q stays)", R"(unknown \q stays)"},
        {R"(list\;separator stays)", R"(list\;separator stays)"},
        {R"(ends in \)", R"(ends in \)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.value, qvdesktop::unescapeDesktopValue(c.raw));
        // The same text once more through the parser, which has to store it undecoded: raw() gives
        // it back as written and string() gives the decoded form. A backslash at the end of the
        // line does not join the next line to it.
        const DesktopEntry entry =
            DesktopEntry::parse(std::string("[Desktop Entry]\nKey=") + c.raw + "\n");
        EXPECT_EQ(c.value, entry.string("Key"));
        EXPECT_EQ(c.raw, entry.raw("Key"));
    }
}

TEST(DesktopEntry, Lists)
{
    struct Case {
        const char* raw;
        Strings elements;
    };
    // A semicolon ends an element rather than standing between two: "a;;b;" gives three elements
    // and no empty fourth, ";" gives one empty element, and an empty value gives none. A last
    // element without its semicolon still counts.
    const Case cases[] = {
        {"text/html;x-scheme-handler/https;", {"text/html", "x-scheme-handler/https"}},
        {"text/html;x-scheme-handler/https", {"text/html", "x-scheme-handler/https"}},
        {"one", {"one"}},
        {"", {}},
        {";", {""}},
        {"a;;b;", {"a", "", "b"}},
        {R"(semi\;colon;next;)", {"semi;colon", "next"}},
        {R"(back\\;slash;)", {R"(back\)", "slash"}},
        {R"(space\sinside;)", {"space inside"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.elements, qvdesktop::splitDesktopList(c.raw));
        // The list has to be split from the raw value. Decoding back\\;slash; first would leave
        // back\;slash; and its semicolon would then look escaped, giving one element instead of
        // two.
        const DesktopEntry entry =
            DesktopEntry::parse(std::string("[Desktop Entry]\nMimeType=") + c.raw + "\n");
        EXPECT_EQ(c.elements, entry.list("MimeType"));
    }
}

TEST(DesktopEntry, Booleans)
{
    // The words are compared with their case, so True is false, as is an unknown word such as yes.
    // A missing key also reads as false. The blanks after the value of F are gone before the
    // comparison.
    const DesktopEntry entry = DesktopEntry::parse("[Desktop Entry]\nA=true\nB=false\nC=1\n"
                                                   "D=True\nE=yes\nF=true  \n");
    EXPECT_TRUE(entry.boolean("A"));
    EXPECT_FALSE(entry.boolean("B"));
    EXPECT_TRUE(entry.boolean("C"));
    EXPECT_FALSE(entry.boolean("D"));
    EXPECT_FALSE(entry.boolean("E"));
    EXPECT_TRUE(entry.boolean("F"));
    EXPECT_FALSE(entry.boolean("Missing"));
}

// ---------------------------------------------------------------------------
// Localized values

TEST(DesktopEntry, LocalizedNamesFollowTheLocaleWithFallbacks)
{
    // The gaps are deliberate: there is a pt_BR but no plain pt, and a plain fr but no country
    // form, so that both a failed and a successful step to the bare language occur below.
    const DesktopEntry entry = DesktopEntry::parse("[Desktop Entry]\n"
                                                   "Name=Browser\n"
                                                   "Name[de]=Netzbetrachter\n"
                                                   "Name[de_CH]=Browser (Schweiz)\n"
                                                   "Name[sr]=Pregledač (sr)\n"
                                                   "Name[sr@latin]=Pregledač latinica\n"
                                                   "Name[sr_RS@latin]=Pregledač RS latinica\n"
                                                   "Name[pt_BR]=Navegador\n"
                                                   "Name[fr]=Navigateur\\sweb\n");
    struct Case {
        const char* locale;
        const char* name;
    };
    // The encoding plays no part in the choice. For sr_ME@latin there is no name with the country,
    // so sr@latin is taken ahead of sr. pt_PT does not borrow from pt_BR and ends at the plain
    // Name. The French case shows that escapes are decoded in localized values too.
    const Case cases[] = {
        {"", "Browser"},
        {"en_US.UTF-8", "Browser"},
        {"de", "Netzbetrachter"},
        {"de_DE.UTF-8", "Netzbetrachter"},
        {"de_CH.UTF-8", "Browser (Schweiz)"},
        {"de_CH", "Browser (Schweiz)"},
        {"sr_RS.UTF-8@latin", "Pregledač RS latinica"},
        {"sr_ME@latin", "Pregledač latinica"},
        {"sr_RS", "Pregledač (sr)"},
        {"pt_PT", "Browser"},
        {"pt_BR.ISO-8859-1", "Navegador"},
        {"fr_FR", "Navigateur web"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(c.name, entry.localeString("Name", c.locale));
    }
}

TEST(DesktopEntry, LocaleVariantsBestFirst)
{
    // The order matters to whoever takes the first match: the country outranks the modifier, so
    // sr_RS comes before sr@latin. The encoding is cut out from between the two, not just from the
    // end.
    EXPECT_EQ((Strings{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}),
              qvdesktop::localeVariants("sr_RS.UTF-8@latin"));
    EXPECT_EQ((Strings{"de_CH", "de"}), qvdesktop::localeVariants("de_CH.UTF-8"));
    EXPECT_EQ((Strings{"ca@valencia", "ca"}), qvdesktop::localeVariants("ca@valencia"));
    EXPECT_EQ((Strings{"fi"}), qvdesktop::localeVariants("fi"));
    // The key without a locale is not among the variants, so falling back to it is a separate
    // step.
    EXPECT_TRUE(qvdesktop::localeVariants("").empty());
}

TEST(DesktopEntry, TheMessagesLocaleComesFromTheEnvironmentInItsOrder)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* locale;
    };
    // An empty variable passes the decision on to the next one, but C does not: with LC_ALL set to
    // C the French LC_MESSAGES is ignored and the result is empty. C and POSIX, with or without an
    // encoding, mean that no translation is wanted.
    const Case cases[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"},
        {"", "fr_FR.UTF-8", "it_IT.UTF-8", "fr_FR.UTF-8"},
        {"", "", "it_IT.UTF-8", "it_IT.UTF-8"},
        {"", "", "", ""},
        {"C", "fr_FR", "", ""},
        {"C.UTF-8", "", "", ""},
        {"POSIX", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.all) + "|" + c.messages + "|" + c.lang);
        // All three are set on every pass, so the locale of the machine running the tests has no
        // say. They need names: an unnamed object would be destroyed before the check.
        qvtest::ScopedEnv all("LC_ALL", c.all);
        qvtest::ScopedEnv messages("LC_MESSAGES", c.messages);
        qvtest::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(c.locale, qvdesktop::messagesLocale());
    }
}

// ---------------------------------------------------------------------------
// Exec lines

TEST(DesktopEntry, FileUrls)
{
    // The encoding works on bytes: the ü is C3 BC in UTF-8 and becomes two escapes in capital hex
    // digits. A bare # or ? would start the fragment or the query of the address, and a bare %
    // would read as an escape.
    EXPECT_EQ("file:///tmp/a%20b/%C3%BC%23%3F%25%22%27.html",
              qvdesktop::fileUrl("/tmp/a b/\xC3\xBC#?%\"'.html"));
    EXPECT_EQ("file:///plain-name_1.0~x/", qvdesktop::fileUrl("/plain-name_1.0~x/"));
}

// One row of the tables below. The empty argv can stand for a refusal because an accepted line has
// at least its program. The error is compared for refused rows alone, so accepted rows leave it
// out.
struct ExecCase {
    const char* exec;
    std::string target;
    Strings argv; // empty: refused
    std::string error = std::string();
};

// Runs the rows with the same icon, name and file location, which are what %i, %c and %k stand for
// in the tables. The trace names the row, since a failure is reported at a line in here and not at
// the row.
void expectExec(const std::vector<ExecCase>& cases)
{
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(std::string(c.exec) + " <- " + c.target);
        ExecFields fields;
        fields.target = c.target;
        fields.icon = "web-browser";
        fields.name = "Web Viewer";
        fields.location = "/usr/share/applications/viewer.desktop";
        const ExecCommand command = qvdesktop::expandExec(c.exec, fields);
        // A refusal has to leave argv empty too, so that no half-expanded command can be started
        // by a caller who overlooks ok.
        if (c.argv.empty()) {
            EXPECT_FALSE(command.ok);
            EXPECT_EQ(c.error, command.error);
            EXPECT_TRUE(command.argv.empty());
        } else {
            EXPECT_TRUE(command.ok) << command.error;
            EXPECT_EQ(c.argv, command.argv);
        }
    }
}

// Full of characters that mean something to a shell or to the Exec splitter. It has to arrive as
// one unchanged argument, which works only if the target is put in after the line was split. The
// address below is the same path encoded by hand, so the two change together.
const std::string kOdd = "/tmp/my \"odd\" $HOME `x` \\ 'form'.html";
const std::string kOddUrl =
    "file:///tmp/my%20%22odd%22%20%24HOME%20%60x%60%20%5C%20%27form%27.html";

TEST(DesktopEntry, ExecQuotingAndEscapes)
{
    // Blanks in a row, tabs included, separate arguments without making empty ones, while a quoted
    // "" is an argument of its own. Quoted and bare pieces that touch form one argument. %% is a
    // plain percent sign, so it is allowed inside quotes where field codes are not.
    expectExec({
        {"viewer", "", {"viewer"}},
        {"  viewer \t --a   --b  ", "", {"viewer", "--a", "--b"}},
        {R"("/opt/Web Viewer/run" --private)", "", {"/opt/Web Viewer/run", "--private"}},
        {R"(sh -c "echo \"hi\" \$HOME \\ \`date\`")",
         "",
         {"sh", "-c", "echo \"hi\" $HOME \\ `date`"}},
        // Inside quotes only the four characters are escaped.
        {R"(viewer "a\qb")", "", {"viewer", R"(a\qb)"}},
        // Outside quotes a backslash escapes any character.
        {R"(viewer a\ b \"c)", "", {"viewer", "a b", "\"c"}},
        {R"(viewer "" end)", "", {"viewer", "", "end"}},
        {R"(viewer "joined"with"quotes")", "", {"viewer", "joinedwithquotes"}},
        // Characters a shell would act on are plain text here.
        {"viewer ; rm -rf ~ | cat > x & $(y) *",
         "",
         {"viewer", ";", "rm", "-rf", "~", "|", "cat", ">", "x", "&", "$(y)", "*"}},
        {"viewer 100%% \"50%%\"", "", {"viewer", "100%", "50%"}},
    });
}

TEST(DesktopEntry, ExecFieldCodes)
{
    // For %u a path becomes a file address, but an address goes through untouched, even with a
    // blank in it. %i is one code that gives two arguments. The name put in for %c keeps its blank
    // and stays within one argument, because expansion does not split again.
    expectExec({
        {"viewer %f", kOdd, {"viewer", kOdd}},
        {"viewer %F", kOdd, {"viewer", kOdd}},
        {"viewer %u", kOdd, {"viewer", kOddUrl}},
        {"viewer %U", kOdd, {"viewer", kOddUrl}},
        {"viewer --url=%u", "/tmp/a b.html", {"viewer", "--url=file:///tmp/a%20b.html"}},
        {"viewer %u", "https://example.test/a?b=c d", {"viewer", "https://example.test/a?b=c d"}},
        {"viewer %U", "https://example.test/", {"viewer", "https://example.test/"}},
        // Without a target the argument goes; text around %f stays.
        {"viewer --new-window %U", "", {"viewer", "--new-window"}},
        {"viewer %f --last", "", {"viewer", "--last"}},
        {"viewer --file=%f", "", {"viewer", "--file="}},
        {"viewer %i %u", "/a.html", {"viewer", "--icon", "web-browser", "file:///a.html"}},
        {"viewer --title=%c %k",
         "",
         {"viewer", "--title=Web Viewer", "/usr/share/applications/viewer.desktop"}},
        // The deprecated codes go without leaving an argument behind.
        {"viewer %d %D %n %N %v %m %f", "/a.html", {"viewer", "/a.html"}},
        {"viewer -x%d", "", {"viewer", "-x"}},
    });
    // %i without an icon gives nothing.
    ExecFields noIcon;
    // Called directly because expectExec always sets an icon. The --icon option has to go along
    // with the missing name, or the program would take the next argument for it.
    EXPECT_EQ((Strings{"viewer"}), qvdesktop::expandExec("viewer %i", noIcon).argv);
}

TEST(DesktopEntry, ExecRefusedForms)
{
    // The form of the line is judged even when there is no target, as in the second row. In "a\"
    // the escaped quote does not close the argument. %F, %U and %i must be whole arguments,
    // whereas %f and %u may have text around them. A line whose program comes out empty or
    // vanishes, as with %d, has none.
    expectExec({
        {"viewer \"%u\"", "/a.html", {}, "a field code inside a quoted argument"},
        {"viewer \"--url=%f\"", "", {}, "a field code inside a quoted argument"},
        {"viewer \"unbalanced", "", {}, "an unbalanced quote"},
        {"viewer \"a\\\"", "", {}, "an unbalanced quote"},
        {"viewer %f %u", "/a.html", {}, "more than one field code for files or addresses"},
        {"viewer %U %U", "", {}, "more than one field code for files or addresses"},
        {"viewer --files=%F", "/a.html", {}, "%F inside a longer argument"},
        {"viewer %U,", "/a.html", {}, "%U inside a longer argument"},
        {"viewer x%i", "", {}, "%i inside a longer argument"},
        {"viewer %z", "", {}, "the unknown field code %z"},
        {"viewer %", "", {}, "a \"%\" at the end"},
        {"viewer \\", "", {}, "a backslash at the end"},
        {"", "", {}, "no program"},
        {"   ", "", {}, "no program"},
        {"\"\" %u", "/a.html", {}, "no program"},
        {"%d", "", {}, "no program"},
        // A program that takes files cannot be handed an address.
        {"viewer %f", "https://example.test/", {}, "the program opens files, not addresses"},
    });
}

TEST(DesktopEntry, ExecSaysWhetherItTakesAFile)
{
    // The fields stay empty on purpose: the answer depends on the codes in the line, not on
    // whether a target was given, so a caller can ask before it has one.
    ExecFields fields;
    for (const char* exec : {"v %f", "v %F", "v %u", "v %U", "v --u=%u"})
        EXPECT_TRUE(qvdesktop::expandExec(exec, fields).takesTarget) << exec;
    // %i, %c and %k are filled from the entry itself, %% is plain text and %d is dropped, so none
    // of them gives the target a place.
    for (const char* exec : {"v", "v %i %c %k", "v 100%%", "v %d"})
        EXPECT_FALSE(qvdesktop::expandExec(exec, fields).takesTarget) << exec;
}

} // namespace
