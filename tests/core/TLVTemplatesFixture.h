#pragma once
// An email-templates adapter over a fake file system with two lists of
// installed templates, whose bodies applying and reading give back: shared
// by the tests of the template menus and of the emails a project opens with.

#include "FakeFileSystem.h"
#include "RecordingGui.h"
#include "TLVTemplatesAdapter.h"

#include <gtest/gtest.h>

#include <map>

namespace qvtlvtest {

inline const wxString kNotifHtml = "/fake/W/notification/email.html";
inline const wxString kAutoHtml = "/fake/W/autoresponse/email.html";
inline const wxString kNotifDesign = "/fake/W/notification/email.tlv";
inline const wxString kAutoDesign = "/fake/W/autoresponse/email.tlv";

inline const wxString kWelcome = "/fake/U/Notifications/Welcome.qve";
inline const wxString kPlain = "/fake/U/Notifications/plain.html";
inline const wxString kBasic = "/fake/U/Notifications/Basic.html";
inline const wxString kThanks = "/fake/U/Confirmations/Thanks.html";

inline std::map<wxString, TLVTemplate> notificationList()
{
    return {{"Welcome", TLVTemplate(kWelcome, "Welcome mail", true, true)},
            {"plain", TLVTemplate(kPlain, "plain", false, false)},
            {"Basic", TLVTemplate(kBasic, "Basic", false, true)}};
}

inline std::map<wxString, TLVTemplate> confirmationList()
{
    return {{"Thanks", TLVTemplate(kThanks, "Thank you", false, true)}};
}

class TLVTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs.setTLVTemplates(true, notificationList());
        fs.setTLVTemplates(false, confirmationList());
        // Applying a template leaves its body as the working email, as the
        // file system does; a template without a body leaves none.
        fs.setHook("applyEmail", [this](const FakeFileSystem::Call& call) {
            const wxString target = call.args[1] == "true" ? kNotifHtml : kAutoHtml;
            const auto body = bodies.find(call.args[0]);
            if (body == bodies.end())
                fs.removeFile(target);
            else
                fs.setFile(target, body->second);
        });
        // A template's email is read as the file system reads it, from the
        // same bodies.
        fs.setHook("getTLVTemplateHtml", [this](const FakeFileSystem::Call& call) {
            const auto body = bodies.find(call.args[0]);
            if (body == bodies.end())
                fs.removeFile(call.args[0]);
            else
                fs.setFile(call.args[0], body->second);
        });
        bodies = {{kWelcome, "<p>Welcome</p>"},
                  {kPlain, "<p>Plain</p>"},
                  {kBasic, "<p>Basic</p>"},
                  {kThanks, "<p>Thanks</p>"}};
        adapter.Init(&gui, &fs);
        fs.clearCalls();
        gui.clear();
    }

    // Adds a template to the list the file system gives from now on.
    void install(bool isNotification, const wxString& key, const TLVTemplate& entry)
    {
        auto list = isNotification ? notifications : confirmations;
        list[key] = entry;
        (isNotification ? notifications : confirmations) = list;
        fs.setTLVTemplates(isNotification, list);
    }

    FakeFileSystem fs;
    RecordingGui gui;
    TLVTemplatesAdapter adapter;
    std::map<wxString, wxString> bodies;
    std::map<wxString, TLVTemplate> notifications = notificationList();
    std::map<wxString, TLVTemplate> confirmations = confirmationList();
};

} // namespace qvtlvtest
