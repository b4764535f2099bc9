// Fuzz target for the theme descriptor reader: the "descriptor.json" of a
// theme package someone shared. A descriptor is accepted or refused as a
// whole; what it accepts never names a file outside its folder.

#include "FuzzSupport.h"
#include "ThemeSettingsAdapter.h"

#include <cstddef>
#include <cstdint>

namespace {

bool sameRecord(const ThemeSettings& a, const ThemeSettings& b)
{
    return a.description.displayName == b.description.displayName &&
           a.description.themeCss == b.description.themeCss &&
           a.description.version == b.description.version &&
           a.description.pubDate == b.description.pubDate &&
           a.description.creator == b.description.creator &&
           a.description.type == b.description.type && a.application.id == b.application.id &&
           a.application.name == b.application.name &&
           a.application.minVersion == b.application.minVersion &&
           a.application.maxVersion == b.application.maxVersion && a.mainPreview == b.mainPreview &&
           a.pluginsJs == b.pluginsJs && a.pluginsCss == b.pluginsCss;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const wxString descriptor = fuzzsupport::replyText(data, size);

    ThemeSettingsAdapter adapter;
    adapter.setLanguage("en");

    // A record holding something, to see that a refusal leaves it alone.
    ThemeSettings before;
    before.description.displayName = "Earlier";
    before.mainPreview = "earlier.png";
    before.pluginsJs = "[\"earlier.js\"]";
    ThemeSettings read = before;
    const bool accepted = adapter.initThemeSettingsStructure(descriptor, &read);
    if (!accepted) {
        FUZZ_CHECK(sameRecord(read, before));
    } else {
        FUZZ_CHECK(ThemeSettingsAdapter::isPlainFileName(read.description.displayName));
        FUZZ_CHECK(ThemeSettingsAdapter::isPlainFileName(read.mainPreview));
        // No check of the type: only a missing or null one becomes
        // "standard", a descriptor may well give it as "".
    }

    ThemeSettings fresh;
    const bool acceptedFresh = adapter.initThemeSettingsStructure(descriptor, &fresh);
    FUZZ_CHECK(acceptedFresh == accepted);
    FUZZ_CHECK(adapter.describesUsableTheme(descriptor) ==
               (accepted && !fresh.description.themeCss.empty()));

    // Registering keeps exactly the accepted descriptors.
    const ThemeSettings added = adapter.addThemeSettings(descriptor, "theme");
    FUZZ_CHECK(adapter.hasValueForKey("theme") == accepted);
    if (accepted)
        FUZZ_CHECK(sameRecord(added, fresh));
    return 0;
}
