// The folder a published form has on the hosting service, and the places an
// earlier publish may have put it.

#include "ZentraFormFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const wxString kForms = "https://forms.example.com/acme/";

wxString utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

TEST(ZentraFormFolder, IsTheComposedNameAndItsAddressItsBytes)
{
    struct Case {
        const char* name;     // the project's name as its file is named
        const char* folder;   // the folder on the service
        const char* address;  // the folder below the forms address
        bool earlierPlaceToo; // an earlier publish may have used the name itself
    };
    const Case cases[] = {
        {"Contact", "Contact", "Contact/", false},
        {"Reçu", "Reçu", "Re%C3%A7u/", false},
        {"Ça va", "Ça va", "%C3%87a%20va/", false},
        {"Straße", "Straße", "Stra%C3%9Fe/", false},
        {"Client's order", "Client's order", "Client%27s%20order/", false},
        {"注文", "注文", "%E6%B3%A8%E6%96%87/", false},
        {"🙂", "🙂", "%F0%9F%99%82/", false},
        // Written decomposed, as some file managers do: the composed folder.
        {"Rec\xCC\xA7u", "Reçu", "Re%C3%A7u/", true},
        {"Cafe\xCC\x81", "Café", "Caf%C3%A9/", true},
        // Composed only in part.
        {"Ça cafe\xCC\x81", "Ça café", "%C3%87a%20caf%C3%A9/", true},
        // A combining mark with nothing to combine with stays as it is.
        {"\xCC\x81x", "\xCC\x81x", "%CC%81x/", false},
    };
    for (const Case& c : cases) {
        const wxString name = utf8(c.name);
        const wxString folder = ZentraFormFolderName(name);
        EXPECT_EQ(utf8(c.folder), folder) << c.name;
        EXPECT_EQ(kForms + c.address, ZentraFormFolderAddress(kForms, folder)) << c.name;
        std::vector<wxString> expected{utf8(c.folder)};
        if (c.earlierPlaceToo)
            expected.push_back(name);
        EXPECT_EQ(expected, ZentraFormFolderCandidates(name)) << c.name;
    }
}

TEST(ZentraFormFolder, AnEmptyNameHasNoFolderToLookIn)
{
    EXPECT_TRUE(ZentraFormFolderCandidates(wxString()).empty());
    EXPECT_EQ(kForms + "/", ZentraFormFolderAddress(kForms, wxString()));
}

TEST(ZentraFormFolder, ATextThatIsNoUnicodeComesBackUnchanged)
{
    // A lone surrogate has no UTF-8 form; a NUL would end the text early.
    const wxString surrogate = wxString("a") + wxUniChar(0xD800);
    EXPECT_EQ(surrogate, ZentraComposedName(surrogate));
    const wxString withNul = wxString("e") + wxUniChar(0) + wxUniChar(0x301);
    EXPECT_EQ(withNul, ZentraComposedName(withNul));
}

} // namespace
