#pragma once
// This application's program settings as named values (table
// TExtraSettings). The map is read once and only added to or overwritten: a
// reload does not drop entries whose rows went away.

#include "SettsBase.h"
#include "SharedSettsDB.h"

#include <map>
#include <string>

struct SProgramData {
    std::string value;
    EDataType format = EDT_TEXT;
    int id = -1; // the row's IDExtraSettings
};

class ExtraSettings : public SettsBase {
public:
    ExtraSettings() = default;
    ~ExtraSettings() override;

    static int GetSettingsType() { return 2; }

    const std::map<std::string, SProgramData>& GetProgramSettings();
    // The value of a setting stored as an integer (format 0), read as a
    // decimal number; the default for a missing name or another format.
    int GetProgramSettingAsInt(const std::string& name, int def);
    // The value of a setting stored as a text (format 2); the default for a
    // missing name or another format.
    std::string GetProgramSettingAsString(const std::string& name, const std::string& def);
    // Inserts or updates the row. The map changes only when the write
    // succeeded; a value equal to the stored one writes nothing (true).
    bool SetProgramSetting(const std::string& name, const std::string& value, EDataType format);
    bool SetProgramSetting(const std::string& name, int value);

    // The new row's id, or -1.
    int InsertSettingInDb(const std::string& name, const std::string& value, EDataType format);
    bool UpdateSettingInDb(int id, const std::string& name, const std::string& value,
                           EDataType format);

    // Reads the table again; returns whether it was read.
    bool ReloadDB();
    void ReadFromDB();

private:
    bool m_loaded = false;
    std::map<std::string, SProgramData> m_settings;
};
