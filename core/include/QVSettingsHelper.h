#pragma once
// The application's own opening of the shared settings database: the store
// helper with the upgrade of the data this application keeps there (hosting
// accounts of old builds, the editor settings of old databases, the server
// columns newer transfer code needs).

#include "SettingsHelper.h"

#include <string>
#include <vector>

class QVSettingsHelper : public SettingsHelper {
public:
    QVSettingsHelper() = default;
    ~QVSettingsHelper() override;

    // Runs from Init after a structure merge, or when the application's
    // stored version sorts byte by byte before the running one. Which steps
    // run depends on the database and application versions Init found. The
    // steps report their own failures (on the standard error stream) and the
    // start-up goes on: a failed step leaves its data as it was, so nothing
    // is lost. Always true.
    bool UpdateApplicationData() override;

    // Builds before 1.0.8 stored hosting accounts without an owner this
    // application recognises: every hosting account carrying the server tag
    // becomes this application's. False when the statement failed.
    bool UpdatePrevious1_0_8();

    // Converts the old wide editor-settings table (one column per setting)
    // into one row per setting of the newer table, then drops the old table.
    // All of it in one transaction: a failure rolls everything back and gives
    // false, leaving the old table in place. True when there was nothing to
    // convert.
    bool UpgradeEditorSettingsTable();

    // Adds the CurlSwitches column to TServers where it is missing; whether
    // it was added.
    virtual bool UpdateServerSettings();

    // The numbers of the leading dot-separated parts of a version, read the
    // way atoi reads them; parts the text lacks count as -1 (an empty text
    // lacks all of them).
    static std::vector<int> VersionParts(const std::string& version, size_t count);
};
