#pragma once
// The interface language check at start-up. The application's languages are
// a list kept in its own configuration, one code a line; the interface is
// English when the first entry is "en". Otherwise (also when the list is
// missing or empty) the list becomes "en" alone and the process starts itself
// again, once: the new process finds "en" and runs.
//
// Free of the GUI library; runs before the application object exists.

#include <string>
#include <vector>

namespace qvapp {

class LanguageCheck {
public:
    // $XDG_CONFIG_HOME (when absolute, else ~/.config) + "/Quorvel/languages";
    // empty without a home folder.
    static std::string configFile();

    // The stored list, one entry a line, blanks around entries dropped and
    // empty lines skipped; empty when there is no list.
    static std::vector<std::string> readLanguages(const std::string& file);
    // Stores the list holding "en" alone (a temporary file renamed over the
    // old one, the folder created). False when it could not be stored.
    static bool storeEnglish(const std::string& file);

    enum class Outcome {
        Run,      // the interface is English: go on
        Relaunch, // the list now holds "en": start again
    };
    // Relaunch only when the stored list reads back as "en": a list that
    // cannot be stored never makes the process start itself over and over.
    static Outcome check(const std::string& file);

    // Replaces the process with a new run of the same executable and the
    // same arguments (no shell, no signal). Returns only when that fails:
    // then it has logged the failure and the caller ends abnormally.
    static void restartOurselves(char** argv);
};

} // namespace qvapp
