#pragma once
// The application's folders for a benchmark that runs the project core: its
// resources the build's, its data, cache and home folders below a
// temporary root, and a folder "forms" there for the projects it saves.
// The environment is as it was once the object has gone.

#include "TestSupport.h"

#include <filesystem>
#include <string>

namespace bench {

class AppFolders {
public:
    AppFolders(const std::string& root, const std::string& resources)
        : m_resources("QUORVEL_RESOURCES", resources), m_data("XDG_DATA_HOME", root + "/data"),
          m_cache("XDG_CACHE_HOME", root + "/cache"), m_home("HOME", root + "/home")
    {
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/forms");
    }

private:
    qvtest::ScopedEnv m_resources;
    qvtest::ScopedEnv m_data;
    qvtest::ScopedEnv m_cache;
    qvtest::ScopedEnv m_home;
};

} // namespace bench
