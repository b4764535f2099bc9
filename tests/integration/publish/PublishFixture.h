#pragma once
// What the publish tests share: a project manager over the recording
// interface, with a saved "Contact" form whose export is in the upload
// folder, signed in to the hosting service's stand-in. After every test the
// service is compared with what the adapter reported: a publish is judged by
// what reached the service.

#include "HostingStandIn.h"
#include "ProjectManagerTestSupport.h"
#include "SettingsAdapter.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace publishtest {

namespace fsys = std::filesystem;
using peers::HostingStandIn;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

inline constexpr const char* kEmbed = "<script src=\"embed.js\"></script>";

// The files of a published "Contact" form as the export writes them; binary
// content included, so that a changed byte shows.
inline std::map<std::string, std::string> publishedFiles()
{
    std::string logo;
    for (int i = 0; i < 3000; ++i)
        logo += static_cast<char>((i * 7 + 3) & 0xFF);
    return {
        {"Contact.html", "<html><body><form>Contact</form></body></html>"},
        {"uid.php", "<?php echo 'will be replaced'; ?>"},
        {"qvapp/inc/language.dat.php", "<?php $lang = 'en'; ?>"},
        {"qvapp/inc/config.php", "<?php $config = 1; ?>"},
        {"qvapp/index.php", "<?php /* the form application */ ?>"},
        {"qvapp/api/index.php", "<?php /* the service interface */ ?>"},
        {"qvapp/js/jquery.ui.core.js", "/* shared */"},
        {"qvapp/images/logo.png", logo},
        {"qvapp/images/notes.txt", ""},
    };
}

class PublishToHosting : public pmtest::ProjectManagerTest {
protected:
    void SetUp() override
    {
        wxLog::SetLogLevel(wxLOG_Max);
        ProjectManagerTest::SetUp();
        ASSERT_TRUE(standIn.start(true));
        // The service the application signs in to is a setting.
        ASSERT_TRUE(pm->settingsAdapter()->setZentraServiceAddress(origin()));

        for (const char* page : {"getHtmlForPreview", "getExampleForPublish"})
            gui.setAnswer(page, "<html>example</html>");
        gui.setAnswer("getEmbeddedCode", kEmbed);
        gui.setAnswer("getHtmlForPublish", "<form>body</form>");
        gui.setAnswer("getHeadForPublish", "<link head>");
        gui.setAnswer("getColorboxBody", "<a>lightbox</a>");
        gui.setAnswer("getColorboxHeader", "<link lightbox>");

        DServer server;
        server.name = HostingStandIn::kUser;
        server.user = HostingStandIn::kUser;
        server.password = wxString::FromUTF8(HostingStandIn::kPassword);
        server.protocol = 7;
        pm->settingsAdapter()->addServer(&server);

        EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
        email.notification_message.is_present = true;
        pm->formSettingsAdapter()->setEmailSettings(&email);
        ZentraSettings zentra;
        zentra.idSlug = wxString::Format("%d", HostingStandIn::kAccountId);
        zentra.userName = HostingStandIn::kUser;
        zentra.urlSlug = formsAddress();
        pm->formSettingsAdapter()->setZentraSettings(&zentra);
        savedAs("Contact.qv");
        uid = pm->formSettingsAdapter()->getUID();
        ASSERT_FALSE(uid.empty());

        // What the export wrote into the upload folder.
        upload = tmp.file("upload");
        fs->setPath(PathTempUpload, wxString::FromUTF8(upload));
        for (const auto& [rel, bytes] : publishedFiles()) {
            fsys::create_directories(fsys::path(upload + "/" + rel).parent_path());
            ASSERT_TRUE(qvtest::writeFile(upload + "/" + rel, bytes));
        }
        fsys::create_directories(upload + "/qvapp/csv");
    }

    void TearDown() override
    {
        pm.reset(); // every report delivered, the client gone
        expectServiceAsReported();
        // A web page is told by its status and title, never by its markup.
        for (const RecordedCall& call : gui.calls())
            if (call.name == "setNotification" || call.name == "setMessageProgress") {
                const wxString line = call.args.at(0).Lower();
                EXPECT_TRUE(line.Find("<html") == wxNOT_FOUND &&
                            line.Find("<!doctype") == wxNOT_FOUND && line.Find("</") == wxNOT_FOUND)
                    << call.args.at(0);
            }
        wxLog::FlushActive();
        // The password went to the service and the store only.
        const wxString password = wxString::FromUTF8(HostingStandIn::kPassword);
        EXPECT_FALSE(log.contains(password));
        EXPECT_FALSE(log.contains("Pa%24s%3Aw%40rd"));
        for (const RecordedCall& call : gui.calls())
            for (const wxString& arg : call.args)
                EXPECT_EQ(wxNOT_FOUND, arg.Find(password)) << call.name;
        EXPECT_EQ(std::string::npos, standIn.logText().find(HostingStandIn::kPassword));
        // The settings store, closed and written back, keeps it only as
        // cipher text.
        const std::string store = qvtest::readFile(tmp.file("SharedSettings.tws"));
        EXPECT_FALSE(store.empty());
        EXPECT_EQ(std::string::npos, store.find(HostingStandIn::kPassword));
    }

    wxString origin() const { return wxString::FromUTF8(standIn.origin()); }
    wxString formsAddress() const { return origin() + "/forms/acme/"; }
    wxString formAddress() const { return formsAddress() + "Contact/"; }

    // The account list with the forms limit reached, or not.
    std::string accounts(bool limitReached) const
    {
        return std::string("\"accounts\":[{\"id\":7,\"slug\":\"acme\",\"status\":\"active\","
                           "\"forms_activated\":\"y\",\"has_reached_forms_limit\":\"") +
               (limitReached ? "y" : "n") +
               "\",\"publish_url\":\"{base}/sites/acme/\",\"site_url\":\"{base}/sites/acme/\","
               "\"forms_url\":\"{base}/forms/acme/\",\"form_tab_url\":\"{base}/tabs/acme/\","
               "\"api_url\":\"{base}/api/account/7/\"}]";
    }
    // What the published-form check finds at the form's address.
    static std::string published(const std::string& answer)
    {
        Json::Value map(Json::objectValue);
        map["Contact"] = answer;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return "\"published\":" + Json::writeString(builder, map);
    }

    std::vector<Json::Value> stored() const { return standIn.storedPuts(); }
    // The close requests' reasons after the one before the first upload.
    std::vector<int> closeReasons() const
    {
        return standIn.closeReasonsAfterTheFirstUploadsClose();
    }
    // The manifests' items by path below the form's folder.
    std::map<std::string, Json::Value> announced() const
    {
        std::map<std::string, Json::Value> items;
        for (const Json::Value& manifest : standIn.requests(200000))
            for (const Json::Value& item : manifest["message"]["files"])
                items[item["path"].asString() + item["name"].asString()] = item;
        return items;
    }

    // The files of the upload folder by their path within the form.
    std::map<std::string, std::string> uploadedFolder() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fsys::recursive_directory_iterator(upload))
            if (entry.is_regular_file())
                files[fsys::relative(entry.path(), upload).generic_string()] =
                    qvtest::readFile(entry.path().string());
        return files;
    }

    // Whether the service holds the file of the form as the upload folder
    // has it (a server script or shared file it may keep its own copy of).
    bool onTheService(const std::string& rel, const std::string& bytes) const
    {
        const std::string there = standIn.accountFolder() + "/" + formFolder + "/" + rel;
        if (isResource(rel))
            return fsys::is_regular_file(there);
        return fsys::is_regular_file(there) && qvtest::readFile(there) == bytes;
    }

    // What the window was told last agrees with the service: a publish
    // reported as done left every file there byte for byte; a failed one
    // that had begun to upload named, by its path within the form, every
    // file that is not there, and nothing it named as not arrived is there.
    void expectServiceAsReported()
    {
        Args ending;
        for (const RecordedCall& call : gui.calls())
            if (call.name == "finishedProgress")
                ending = call.args;
        const auto files = uploadedFolder();
        if (ending == Args{"true"}) {
            for (const auto& [rel, bytes] : files)
                EXPECT_TRUE(onTheService(rel, bytes)) << rel << " was reported published";
            return;
        }
        if (ending != Args{"false"})
            return;
        bool uploading = false;
        std::map<std::string, wxString> named;
        for (const RecordedCall& call : gui.calls()) {
            if (call.name == "startTransfer") {
                uploading = false;
                named.clear();
            }
            if (call.name != "setNotification")
                continue;
            const wxString line = call.args.at(0);
            if (line == "Uploading to Zentra...")
                uploading = true;
            // 'Error "<path>": <reason>' names a file that did not arrive.
            if (!line.StartsWith("Error \"") || line.Find("\": ") == wxNOT_FOUND)
                continue;
            named[line.Mid(7).BeforeFirst('"').utf8_string()] = line.AfterFirst(':').Trim(false);
        }
        for (const auto& [rel, reason] : named) {
            ASSERT_EQ(1u, files.count(rel)) << rel << " is named but is no file of the form";
            // A file whose answer never came may be there or not.
            if (reason != "The service did not confirm the file.") {
                EXPECT_FALSE(onTheService(rel, files.at(rel))) << rel << " was named as missing";
            }
        }
        if (!uploading)
            return;
        for (const auto& [rel, bytes] : files) {
            if (!onTheService(rel, bytes)) {
                EXPECT_EQ(1u, named.count(rel)) << rel << " did not arrive and was not named";
            }
        }
    }

    static bool isResource(const std::string& rel)
    {
        return fsys::path(rel).extension() == ".php" ||
               fsys::path(rel).filename() == "jquery.ui.core.js";
    }

    // The upload ended well: the stand-in holds every file byte for byte,
    // and the transaction closed with the reasons given (1 when it was the
    // only one).
    void expectEverythingUploaded(const std::vector<int>& reasons = {1})
    {
        const auto files = publishedFiles();
        const auto puts = stored();
        EXPECT_EQ(files.size(), puts.size()) << standIn.logText();
        std::set<std::string> uploaded;
        for (const Json::Value& put : puts)
            EXPECT_TRUE(uploaded.insert(put["stored"].asString()).second);
        for (const auto& [rel, bytes] : files) {
            EXPECT_EQ(1u, uploaded.count("7/Contact/" + rel)) << rel;
            EXPECT_EQ(bytes, qvtest::readFile(standIn.accountFolder() + "/Contact/" + rel)) << rel;
        }
        EXPECT_TRUE(fsys::is_directory(standIn.accountFolder() + "/Contact/qvapp/csv"));
        EXPECT_EQ(reasons, closeReasons());
    }

    std::string dump() const
    {
        std::string text;
        for (const RecordedCall& call : gui.calls()) {
            text += call.name;
            for (const wxString& arg : call.args)
                text += " | " + arg.utf8_string().substr(0, 120);
            text += "\n";
        }
        return text;
    }

    HostingStandIn standIn;
    std::string upload;
    wxString uid;
    // The folder on the service the form is expected in (its bytes).
    std::string formFolder = "Contact";
};

} // namespace publishtest
