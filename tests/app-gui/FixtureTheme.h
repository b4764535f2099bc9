#pragma once
// Theme packages a test puts where a person's themes come from, made from
// the shipped Seaside one, and the look they give the editor's canvas.

#include "Desktop.h"
#include "PageCaller.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace appguitest {

inline const char* const kFixtureColour = "rgb(12, 34, 56)";

inline void run(const std::vector<std::string>& argv, const std::string& folder)
{
    qvdesktop::ProcessOptions options;
    options.workingDir = folder;
    const qvdesktop::ProcessResult result = qvdesktop::spawnAndWait(argv, options);
    ASSERT_TRUE(result.succeeded()) << argv[0] << ": " << result.describe();
}

// A theme package in `tmp` made from the shipped Seaside one: its own
// display name (Harbour unless given), the standard type, and a style that
// marks the form's page.
inline std::string makeFixtureTheme(const qvtest::TempDir& tmp, const std::string& fileName,
                                    const std::string& displayName = "Harbour")
{
    const std::string folder = tmp.file("fixture");
    std::filesystem::create_directories(folder);
    run({"unzip", "-q", "-o", QUORVEL_BUILD_RESOURCES "/themes/Quorvel_Seaside.qvt"}, folder);
    std::string descriptor = qvtest::readFile(folder + "/descriptor.json");
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\"Seaside\"", "\"" + displayName + "\""},
          {"\"responsive\"", "\"standard\""}}) {
        for (std::size_t at = descriptor.find(from); at != std::string::npos;
             at = descriptor.find(from, at + to.size()))
            descriptor.replace(at, from.size(), to);
    }
    qvtest::writeFile(folder + "/descriptor.json", descriptor);
    const std::string css = qvtest::readFile(folder + "/theme/theme.css");
    qvtest::writeFile(folder + "/theme/theme.css",
                      css + "\n.qv-page { border-left: 7px solid " + kFixtureColour + "; }\n");
    const std::string path = tmp.file(fileName);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    run({"zip", "-q", "-r", path, "."}, folder);
    return path;
}

// The left border colour of the form's page in the editor's canvas.
inline std::string pageBorderColour(qvdesktop::PageCaller& page)
{
    return page
        .run("(function(){var h=document.querySelector('.qe-canvas-host');"
             "var p=h&&(h.shadowRoot||h).querySelector('.qv-page');"
             "return p?getComputedStyle(p).borderLeftColor:'';})()")
        .utf8_string();
}

} // namespace appguitest
