/*
 * Checks how the adapter settles on a template key for the email stored in a project, while the
 * email itself comes back as the project had it. The outcomes covered are reusing an installed
 * template with the same email, packing and importing the project's design file, and making a new
 * plain template from the body. Each test first prepares the fake file system with bodies, design
 * files, answers and hooks, then loads the project's email, then reads the recorded calls. That
 * order matters, since the load runs to its end inside one call and takes whatever the fake holds
 * at that moment.
 */
#include "TLVTemplatesFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

} // namespace

using namespace qvtlvtest;

// ---------------------------------------------------------------------------
// A project's own custom email

// Which installed template, if any, serves a project's own email when the
// project is opened: only one that gives that same email.
struct ProjectEmailCase {
    const char* label;
    // Keyed by template path, not by template key. Paths left out keep the body the fixture gave
    // them, so an empty map means the standard four bodies.
    std::map<wxString, wxString> installedBodies; // replaced before opening
    wxString key;
    wxString body;
    wxString expectedKey;
    // Equal to body in all the cases below: even when an installed template is reused, its own
    // stored text must not replace the project's.
    wxString expectedHtml;
    wxString appliedPath; // "" when nothing is applied but the new template
};

// GoogleTest prints a parameter through this operator, so a failing case shows its label. It has
// to stay in the namespace of ProjectEmailCase, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const ProjectEmailCase& c)
{
    return out << c.label;
}

class TLVTemplateProjectEmail : public TLVTemplatesTest,
                                public ::testing::WithParamInterface<ProjectEmailCase> {};

TEST_P(TLVTemplateProjectEmail, TheProjectsBodyStands)
{
    const ProjectEmailCase& c = GetParam();
    // The fixture's hooks look into bodies when they are called, so a change made after SetUp
    // still reaches the adapter.
    for (const auto& [path, body] : c.installedBodies)
        bodies[path] = body;
    // Set for all cases, including those that reuse a template; there the zero count of
    // newEmailTemplate proves the answer went unused.
    fs.setAnswer("newEmailTemplate", "custom-code");

    const auto [key, html] = adapter.loadNotifTemplateProject(c.key, c.body, "Order");

    EXPECT_EQ(key, c.expectedKey);
    EXPECT_EQ(html, c.expectedHtml);
    if (c.appliedPath.empty()) {
        // ASSERT rather than EXPECT, because the next check reads the last call and means
        // something only if exactly one was made.
        ASSERT_EQ(fs.count("newEmailTemplate"), 1u);
        EXPECT_EQ(fs.lastCall("newEmailTemplate").args, (Args{"Order", c.body, "", "true"}));
        // The fake lists no new template, so nothing at all is applied.
        EXPECT_EQ(fs.count("applyEmail"), 0u);
    } else {
        EXPECT_EQ(fs.count("newEmailTemplate"), 0u);
        EXPECT_EQ(fs.count("applyEmail"), 1u);
        // The "true" marks the notification side; the fixture's hook then writes the body to
        // kNotifHtml, while "false" would pick kAutoHtml.
        EXPECT_EQ(fs.lastCall("applyEmail").args, (Args{c.appliedPath, "true"}));
    }
    // The installed templates stay as they are.
    EXPECT_EQ(fs.count("removeTLVTemplate"), 0u);
    EXPECT_EQ(fs.count("setTLVTemplateName"), 0u);
    EXPECT_EQ(fs.count("compressToEmailTemplate"), 0u);
}

// The key's own template is not the only candidate. With plain holding OTHER and Basic holding
// MINE, a project with key plain and body MINE ends with key Basic and kBasic applied. With MINE
// held by the .qve template kWelcome instead, no match is accepted and custom-code is created.
INSTANTIATE_TEST_SUITE_P(
    Cases, TLVTemplateProjectEmail,
    ::testing::Values(ProjectEmailCase{"the key's template gives the same email",
                                       {},
                                       "Welcome",
                                       "<p>Welcome</p>",
                                       "Welcome",
                                       "<p>Welcome</p>",
                                       kWelcome},
                      ProjectEmailCase{"the same but for the old centring class",
                                       {{kPlain, "<td class=\"center\">x</td>"}},
                                       "plain",
                                       "<td class=\"align-center\">x</td>",
                                       "plain",
                                       "<td class=\"align-center\">x</td>",
                                       kPlain},
                      ProjectEmailCase{"the key's template lacks the project's rename",
                                       {{kPlain, "<p>From [fullname]</p>"}},
                                       "plain",
                                       "<p>From [person]</p>",
                                       "custom-code",
                                       "<p>From [person]</p>",
                                       ""},
                      ProjectEmailCase{"another template took the key after a delete",
                                       {{kPlain, "<p>OTHER</p>"}},
                                       "plain",
                                       "<p>MINE</p>",
                                       "custom-code",
                                       "<p>MINE</p>",
                                       ""},
                      ProjectEmailCase{"an earlier opening made a template of the email",
                                       {{kPlain, "<p>OTHER</p>"}, {kBasic, "<p>MINE</p>"}},
                                       "plain",
                                       "<p>MINE</p>",
                                       "Basic",
                                       "<p>MINE</p>",
                                       kBasic},
                      ProjectEmailCase{
                          "a key no longer installed, its email made a template before",
                          {{kBasic, "<p>MINE</p>"}},
                          "gone",
                          "<p>MINE</p>",
                          "Basic",
                          "<p>MINE</p>",
                          kBasic},
                      ProjectEmailCase{"a Talvio template is no copy of a plain email",
                                       {{kPlain, "<p>OTHER</p>"}, {kWelcome, "<p>MINE</p>"}},
                                       "plain",
                                       "<p>MINE</p>",
                                       "custom-code",
                                       "<p>MINE</p>",
                                       ""},
                      ProjectEmailCase{"letter case counts",
                                       {},
                                       "Welcome",
                                       "<p>welcome</p>",
                                       "custom-code",
                                       "<p>welcome</p>",
                                       ""}),
    [](const ::testing::TestParamInfo<ProjectEmailCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in test names, and they must be
        // unique in the suite. "letter case counts" becomes "lettercasecounts", so two labels must
        // differ in more than spaces or punctuation.
        std::string name;
        for (const char* c = param.param.label; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// Thanks is installed with another body at first, so its key alone must not be enough to reuse it.
// The second load passes the installed body and gets the template itself.
TEST_F(TLVTemplatesTest, TheAutoResponsesBodyStandsToo)
{
    fs.setAnswer("newEmailTemplate", "custom-code");
    const auto [key, html] = adapter.loadAutoTemplateProject("Thanks", "<p>Mine</p>", "Order");
    EXPECT_EQ(key, "custom-code");
    EXPECT_EQ(html, "<p>Mine</p>");
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args, (Args{"Order", "<p>Mine</p>", "", "false"}));
    EXPECT_EQ(fs.count("applyEmail"), 0u);

    // Drops the first load's records, so the applyEmail call checked below can only come from the
    // second load.
    fs.clearCalls();
    const auto same = adapter.loadAutoTemplateProject("Thanks", "<p>Thanks</p>", "Order");
    EXPECT_EQ(same, std::make_pair(wxString("Thanks"), wxString("<p>Thanks</p>")));
    EXPECT_EQ(fs.lastCall("applyEmail").args, (Args{kThanks, "false"}));
}

TEST_F(TLVTemplatesTest, ProjectDesignWhoseKeyNowGivesAnotherEmailIsImportedBeside)
{
    fs.setFile(kNotifDesign, "design");
    // Welcome is still installed but no longer gives the project's email, so its key cannot be
    // kept for the project.
    bodies[kWelcome] = "<p>OTHER</p>";
    fs.setAnswer("importEmail", "Welcome(1)");

    const auto [key, html] = adapter.loadNotifTemplateProject("Welcome", "<p>MINE</p>", "Order");
    EXPECT_EQ(key, "Welcome(1)");
    EXPECT_EQ(html, "<p>MINE</p>");
    EXPECT_EQ(fs.lastCall("compressToEmailTemplate").args, (Args{"47", "/fake/W/Welcome.qve"}));
    EXPECT_EQ(fs.count("removeTLVTemplate"), 0u);
    // Applying some other template would be allowed; only the one that holds OTHER must stay out
    // of the working email.
    for (const auto& call : fs.calls()) {
        if (call.name == "applyEmail") {
            EXPECT_NE(call.args[0], kWelcome);
        }
    }
}

TEST_F(TLVTemplatesTest, ProjectDesignMadeInTalvioIsPackedAndImported)
{
    fs.setFile(kNotifDesign, "design");
    // Promo joins the list only during the import, as a real import would add it. The adapter can
    // therefore learn its path, checked in applyEmail below, only from a list read after
    // importing.
    fs.setHook("importEmail", [&](const FakeFileSystem::Call&) {
        install(true, "Promo",
                TLVTemplate("/fake/U/Notifications/Promo.qve", "Promo", true, false));
        fs.setAnswer("importEmail", "Promo");
    });

    // The bodies map has no entry for Promo.qve, so applying it removes the working email file.
    // The body returned must therefore come from the argument and not from that file.
    const auto [key, html] = adapter.loadNotifTemplateProject("Promo", "<p>project</p>", "Order");
    EXPECT_EQ(key, "Promo");
    EXPECT_EQ(html, "<p>project</p>"); // the project keeps its body
    EXPECT_EQ(fs.lastCall("compressToEmailTemplate").args, (Args{"47", "/fake/W/Promo.qve"}));
    EXPECT_EQ(fs.lastCall("importEmail").args, (Args{"/fake/W/Promo.qve", "true"}));
    EXPECT_EQ(fs.lastCall("applyEmail").args, (Args{"/fake/U/Notifications/Promo.qve", "true"}));
    EXPECT_EQ(fs.count("newEmailTemplate"), 0u);
}

TEST_F(TLVTemplatesTest, ProjectDesignOfTheAutoResponse)
{
    fs.setFile(kAutoDesign, "design");
    fs.setAnswer("importEmail", "Reply");
    const auto [key, html] = adapter.loadAutoTemplateProject("Reply", "<p>r</p>", "Order");
    EXPECT_EQ(key, "Reply");
    EXPECT_EQ(html, "<p>r</p>");
    // The design looked for must be the autoresponse one; a notification design says nothing about
    // this email.
    EXPECT_EQ(fs.lastCall("existsFile").args, (Args{kAutoDesign}));
    EXPECT_EQ(fs.lastCall("compressToEmailTemplate").args, (Args{"46", "/fake/W/Reply.qve"}));
    EXPECT_EQ(fs.lastCall("importEmail").args, (Args{"/fake/W/Reply.qve", "false"}));
}

// The key comes from the project file: it names the archive only when it is
// a plain file name.
class TLVTemplateProjectKey : public TLVTemplatesTest,
                              public ::testing::WithParamInterface<const char*> {};

// The key is unusable only as a file name: the design is still packed and imported, and the key
// returned is the one the import answers.
TEST_P(TLVTemplateProjectKey, UnusableKeyPacksUnderTheDefaultName)
{
    fs.setFile(kNotifDesign, "design");
    fs.setAnswer("importEmail", "custom-code");
    const auto [key, html] = adapter.loadNotifTemplateProject(GetParam(), "<p>p</p>", "Order");
    EXPECT_EQ(key, "custom-code");
    EXPECT_EQ(fs.lastCall("compressToEmailTemplate").args, (Args{"47", "/fake/W/custom-code.qve"}));
}

// Covers an empty key, steps to a parent folder, both kinds of slash and a leading dash. Joined
// unchecked, "../../../home/u/.profile" would put the archive outside /fake/W.
INSTANTIATE_TEST_SUITE_P(Keys, TLVTemplateProjectKey,
                         ::testing::Values("", "../../../home/u/.profile", "a/b", "..", "-r",
                                           "a\\b"));

// No design file is set up, so after the existsFile check there is nothing to pack and the body
// alone makes the template.
TEST_F(TLVTemplatesTest, ProjectBodyWithoutDesignBecomesAPlainTemplate)
{
    fs.setAnswer("newEmailTemplate", "custom-code");
    const auto [key, html] = adapter.loadNotifTemplateProject("Gone", "<p>project</p>", "Order");
    EXPECT_EQ(key, "custom-code");
    EXPECT_EQ(html, "<p>project</p>");
    EXPECT_EQ(fs.lastCall("existsFile").args, (Args{kNotifDesign}));
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args, (Args{"Order", "<p>project</p>", "", "true"}));
    EXPECT_EQ(fs.count("compressToEmailTemplate"), 0u);

    fs.clearCalls();
    // A different answer from the first load's, so a key left over from that load would fail the
    // check.
    fs.setAnswer("newEmailTemplate", "custom-code(1)");
    EXPECT_EQ(adapter.loadAutoTemplateProject("", "<p>a</p>", "Order").first, "custom-code(1)");
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args, (Args{"Order", "<p>a</p>", "", "false"}));
}

TEST_F(TLVTemplatesTest, ProjectDesignThatCannotBeImportedKeepsTheBody)
{
    fs.setFile(kNotifDesign, "design");
    fs.setAnswer("importEmail", "");
    // The fallback when the import yields no key: the body goes to newEmailTemplate with the same
    // arguments as for a project without a design, so the email is kept even though the design is
    // not.
    fs.setAnswer("newEmailTemplate", "custom-code");
    const auto [key, html] = adapter.loadNotifTemplateProject("Promo", "<p>project</p>", "Order");
    EXPECT_EQ(key, "custom-code");
    EXPECT_EQ(html, "<p>project</p>");
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args, (Args{"Order", "<p>project</p>", "", "true"}));
}
