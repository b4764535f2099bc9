#pragma once
// The themes folder of a user, and theme packages to put into it: shared by
// the tests of the launch scan and unpacking and the tests of importing.

#include "FileSystem.h"
#include "PlatformTestSupport.h"
#include "ZipArchive.h"

#include <json/json.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qvplatformtest {

class ThemesTest : public PlatformTest {
public:
    static inline const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

    static bool parseJson(const std::string& text, Json::Value& root)
    {
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(text);
        return Json::parseFromStream(builder, in, &root, &errors);
    }

    // Every file below `root` whose name is `name`.
    static std::vector<std::string> findNamed(const std::string& root, const std::string& name)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().filename() == name)
                found.push_back(entry.path().string());
        return found;
    }

    static std::string descriptorText(const std::string& displayName, const std::string& preview,
                                      const std::string& type = "responsive")
    {
        return "{\"tarnwick_theme_manifest\": {\"description\": {\"display_name\": \"" +
               displayName + "\", \"theme_css\": \"theme.css\", \"type\": \"" + type +
               "\"}, \"preview\": {\"main\": \"" + preview + "\"}}}";
    }

    using Members = std::vector<std::pair<std::string, std::string>>;

    static std::string zipOf(const Members& members)
    {
        std::vector<RawEntry> entries;
        for (const auto& [name, data] : members) {
            RawEntry entry;
            entry.name = name;
            entry.data = data;
            entries.push_back(entry);
        }
        return makeZip(entries);
    }

    static Members skyMembers(const std::string& descriptor = descriptorText("Sky", "sky.png"))
    {
        return {{"descriptor.json", descriptor},
                {"sky.png", kPng},
                {"theme/theme.css", ".qv-form-container { color: blue; }"}};
    }

protected:
    std::string themesDir() const { return userDir() + "/themes"; }
    std::string thumbsDir() const { return perProcessDir() + "/thumbs"; }
    std::string picturesDir() const { return userDir() + "/Images/Themes"; }

    // A theme with a descriptor, a preview, a style folder and pictures (one
    // in a sub-folder).
    std::vector<RawEntry> skyTheme() const
    {
        return {{"descriptor.json", descriptorText("Sky", "sky.png")},
                {"sky.png", kPng},
                {"theme/theme.css", ".qv-form-container { color: blue; }"},
                {"theme/images/cloud.png", kPng + "cloud"},
                {"Resources/Clouds.png", kPng + "clouds"},
                {"Resources/more/Rain.png", kPng + "rain"}};
    }

    void install(const std::string& name, const std::vector<RawEntry>& entries)
    {
        writeFile(themesDir() + "/" + name, makeZip(entries));
    }

    // Everything below the folder that is not a theme's own sub-folder:
    // extraction leftovers would show up here.
    std::vector<std::string> strayItems(const std::string& folder,
                                        const std::set<std::string>& expected)
    {
        std::vector<std::string> stray;
        if (!fs::exists(folder))
            return stray;
        for (const auto& entry : fs::directory_iterator(folder))
            if (!expected.count(entry.path().filename().string()))
                stray.push_back(entry.path().filename().string());
        return stray;
    }
};

} // namespace qvplatformtest
