// The hosting account results: which operation each code reaches and what an
// unknown code does. The sign-in failures' sheets are the settings window's
// (tests/app/settings).

#include "AccountResults.h"
#include "RequestWindowsFixture.h"

#include <algorithm>
#include <climits>

using namespace requestwindows;
using qvwindows::AccountResults;

namespace {

// Feeds result codes to AccountResults::dispatch with a target that records each operation as one
// string, its name with the text in brackets. One comparison then shows which operation ran, how
// often and with what text. Codes 0 to -4 have to reach one operation each and return true; the
// other codes tried return false, leave the target alone and add one log entry each.
class RecordingTarget : public qvwindows::IAccountResultsTarget {
public:
    void applyAccountSuccess(const wxString& text) override { note("success", text); }
    void showZentraNoFormsAvailableMessage(const wxString& text) override { note("noForms", text); }
    void showZentraWrongAccountInfoMessage(const wxString& text) override
    {
        note("wrongAccount", text);
    }
    void showZentraConnectionTimeOutMessage(const wxString& text) override
    {
        note("timeOut", text);
    }
    void showZentraServiceErrorMessage(const wxString& text) override
    {
        note("serviceError", text);
    }
    std::vector<std::string> calls;

private:
    void note(const std::string& name, const wxString& text)
    {
        calls.push_back(name + "(" + utf8(text) + ")");
    }
};

class AccountResultsTest : public RealCoreTest {};

TEST_F(AccountResultsTest, EachKnownCodeReachesItsOperationWithTheText)
{
    struct Case {
        int code;
        const char* call;
    };
    const Case cases[] = {
        {0, "success(https://a.example/forms/\t12\n)"},
        {-1, "noForms(https://a.example/forms/\t12\n)"},
        {-2, "wrongAccount(https://a.example/forms/\t12\n)"},
        {-3, "timeOut(https://a.example/forms/\t12\n)"},
        {-4, "serviceError(https://a.example/forms/\t12\n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new target per code, so comparing the whole list also catches a second operation or
        // one left from an earlier code.
        RecordingTarget target;
        EXPECT_TRUE(AccountResults::dispatch(c.code, "https://a.example/forms/\t12\n", target));
        EXPECT_EQ(std::vector<std::string>{c.call}, target.calls);
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(AccountResultsTest, AnUnknownCodeIsOnlyLogged)
{
    RecordingTarget target;
    // 1 and -5 lie just outside the known range on either side, and the two limits catch
    // arithmetic on the code that would overflow.
    const int codes[] = {1, -5, 2, 42, INT_MIN, INT_MAX};
    for (int code : codes)
        EXPECT_FALSE(AccountResults::dispatch(code, "site\t1\n", target)) << code;
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(std::size(codes),
              static_cast<size_t>(std::count(logged.begin(), logged.end(), "Result code unknown")));
    // With the count above, this shows that the six entries are the whole log.
    EXPECT_EQ(std::size(codes), logged.size());
}

} // namespace
