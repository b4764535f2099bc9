// The hosting account results: which operation each code reaches, what an
// unknown code does, and the sheet of a successful sign-in (texts from the
// real project core's table). The sign-in failures' sheets are the settings
// window's (tests/app/settings).

#include "AccountResults.h"
#include "RequestWindowsFixture.h"

#include <algorithm>
#include <climits>

using namespace requestwindows;
using qvwindows::AccountResults;
using qvwindows::AccountResultSheets;
using qvwindows::AlertContent;
using qvwindows::AlertPlace;
using qvwindows::AnswerAlternate;
using qvwindows::AnswerDefault;

namespace {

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
    std::vector<std::string> calls;

private:
    void note(const std::string& name, const wxString& text)
    {
        calls.push_back(name + "(" + utf8(text) + ")");
    }
};

class FakeAlertsView : public qvwindows::IAlertsView {
public:
    struct Shown {
        AlertContent alert;
        AlertPlace place;
        EndHandler onEnd;
    };
    void showAlert(const AlertContent& alert, AlertPlace place, EndHandler onEnd) override
    {
        shown.push_back({alert, place, std::move(onEnd)});
    }
    void answer(int code)
    {
        ASSERT_FALSE(shown.empty());
        Shown alert = shown.back();
        shown.pop_back();
        if (alert.onEnd)
            alert.onEnd(code);
    }
    std::vector<Shown> shown;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RecordingTarget target;
        EXPECT_TRUE(AccountResults::dispatch(c.code, "https://a.example/forms/\t12\n", target));
        EXPECT_EQ(std::vector<std::string>{c.call}, target.calls);
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(AccountResultsTest, AnUnknownCodeIsOnlyLogged)
{
    RecordingTarget target;
    const int codes[] = {1, -4, 2, 42, INT_MIN, INT_MAX};
    for (int code : codes)
        EXPECT_FALSE(AccountResults::dispatch(code, "site\t1\n", target)) << code;
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(std::size(codes),
              static_cast<size_t>(std::count(logged.begin(), logged.end(), "Result code unknown")));
    EXPECT_EQ(std::size(codes), logged.size());
}

TEST_F(AccountResultsTest, ASuccessShowsTheFormsAddressesOfTheAccounts)
{
    FakeAlertsView view;
    AccountResultSheets sheets(view, [this](int code) {
        return pm->getLocalizedString(static_cast<LocalizationStringsCodes>(code));
    });
    sheets.applyAccountSuccess("https://a.example/forms/\t12\nhttps://b.example/\t7\n");
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(wxString("Form Publishing Logged In"), view.shown.back().alert.message);
    EXPECT_EQ(wxString("https://a.example/forms/\nhttps://b.example/"),
              view.shown.back().alert.informative);
    EXPECT_EQ(wxString("OK"), view.shown.back().alert.defaultButton);

    struct Case {
        const char* accounts;
        const char* addresses;
    };
    const Case cases[] = {
        {"", ""},
        {"https://a.example/\t1", "https://a.example/"},
        {"https://a.example/\t1\n\nhttps://b.example/\t2\n",
         "https://a.example/\nhttps://b.example/"},
        {"no-tab\n", "no-tab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wx(c.addresses), AccountResultSheets::formsAddresses(wx(c.accounts)))
            << c.accounts;
}

} // namespace
