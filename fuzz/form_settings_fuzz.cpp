// Fuzz target for the reader of a form's settings.json: the document of any
// project file someone sends. A document is read whole or refused whole
// (the form keeps what it held), and whatever is read is written out in a
// form that reads back to the same document.

#include "FormSettingsAdapter.h"
#include "FuzzSupport.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {

const char* const kKey = "per-installation key";
// Past every upgrade step of older documents: a document this build writes
// must read back unchanged. (The documents of the fuzzer's input may carry
// any build number and go through the upgrades.)
const char* const kBuild = "6000";

const char* const kBaseline =
    R"({"uid":"baseline-uid","general_settings":{"formname":"Baseline form"}})";

bool isJsonObject(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value value;
    std::string errors;
    std::istringstream in(std::string(bytes.data(), bytes.length()));
    try {
        return Json::parseFromStream(builder, in, &value, &errors) && value.isObject();
    } catch (const Json::Exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const wxString document = fuzzsupport::replyText(data, size);

    auto adapter = std::make_unique<FormSettingsAdapter>();
    adapter->initSettings(kBaseline, kKey, kBuild);
    try {
        adapter->initSettings(document, kKey, kBuild);
    } catch (const DamagedSettingsError&) {
        FUZZ_CHECK(adapter->getUID() == "baseline-uid");
        FUZZ_CHECK(adapter->getGeneralSettings()->formname == "Baseline form");
        FUZZ_CHECK(!adapter->isThereChanges());
        return 0;
    }
    FUZZ_CHECK(!adapter->isThereChanges());

    bool ok = false;
    const wxString written = adapter->getSettings("form", kKey, kBuild, false, &ok);
    FUZZ_CHECK(ok && isJsonObject(written));
    const wxString forServer = adapter->getSettings("form", kKey, kBuild, true, &ok);
    FUZZ_CHECK(ok && isJsonObject(forServer));

    // What the adapter writes, it reads; and reading it changes nothing.
    FormSettingsAdapter reread;
    try {
        reread.initSettings(written, kKey, kBuild);
    } catch (const DamagedSettingsError&) {
        fuzzsupport::fail("a written document is refused");
    }
    FUZZ_CHECK(reread.getUID() == adapter->getUID());
    FUZZ_CHECK(reread.getSettings("form", kKey, kBuild, false, &ok) == written && ok);

    // The checks run before an export take any settings that were read.
    std::uint32_t flags = 0;
    for (const AfterSave action :
         {AfterSaveManualExport, AfterSavePublish, AfterSaveAutomatedExport})
        (void)adapter->checkErrorAndWarning(flags, action);
    (void)adapter->getColorboxAutotime();
    adapter->updateNameInSettings("[name]", "[renamed]");
    return 0;
}
