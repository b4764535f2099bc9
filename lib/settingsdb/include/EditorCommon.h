#pragma once
// The text editor configuration that the maker's applications share:
//  - EditorCommon: one application's on/off switches (table TEditorConfig);
//  - EditorTypesInfo: display attributes of the numbered types (TEditorTypes);
//  - EditorExtraSettings: further named display settings of each editor
//    language (TEditorExtraSetts).
// Colours, font styles and letter cases are stored and handed back unchanged:
// their meaning belongs to the editor. The types and extra settings are only
// updated here; their rows come with the seed.
//
// Main thread only; the objects read through the store's single cursor.

#include "SettsBase.h"

#include <map>
#include <string>
#include <vector>

// One TEditorConfig row in memory.
struct SEditorSetting {
    std::string value;
    int format = 0;      // ECFormat
    bool stored = false; // the row exists, so a write updates it
};

// The 18 switches of EditorCommon.
struct SEditorCommonInfo {
    bool syntaxEnable = true;
    bool foldEnable = true;
    bool indentEnable = true;
    bool overTypeInitial = false;
    bool readOnlyInitial = false;
    bool wrapModeInitial = false;
    bool displayEOLEnable = false;
    bool indentGuideEnable = false;
    bool lineNumberEnable = true;
    bool longLineOnEnable = false;
    bool whiteSpaceEnable = false;
    bool dndEnable = false;
    bool autoCompQuotes = true;
    bool autoCompCloseTags = true;
    bool autoCompEnable = true;
    bool multipleAutoCompEnable = true;
    bool wrapSelectionWithQuotes = true;
    bool editOpeningAndClosingTag = true;
};

struct EditorTypeInfo {
    int TypeIndex = -1;
    std::string TypeName;
    int Foreground = 0;
    int Background = 0;
    std::string Fontname;
    int Fontsize = 10;
    int FontStyle = 0;
    int LetterCase = 0;
    int IDLang = -1;
};

struct EdExtraSett {
    int IDLang = -1;
    std::string SettName;
    std::string DisplayName;
    int Foreground = 0;
    int Background = 0;
    std::string Fontname;
    int Fontsize = 10;
    int Fontstyle = 0;
};

class EditorCommon : public SettsBase {
public:
    // The object that SettingsHelper::GetInfo hands out uses configuration 1.
    explicit EditorCommon(int idEditorCommon = 1);
    // A detached snapshot: the settings of the source, bound to no database.
    // Its reads and writes never reach a table.
    EditorCommon(const EditorCommon& other);
    EditorCommon& operator=(const EditorCommon&) = delete;
    ~EditorCommon() override;

    static int GetSettingsType() { return 0; }

    void ReadFromDB();
    // Writes every setting of the map in one transaction: stored ones are
    // updated, the others inserted. Only a successful insert makes an entry
    // count as stored. False when a statement failed (the others still ran)
    // or nothing is bound.
    bool WriteToDB();

    // Stores "1" or "0" in memory only; true when the stored text changed
    // (a new key always counts as changed).
    bool SetBoolValueByKey(const std::string& key, bool value);
    // True exactly when the stored text is "1"; the default for a missing key.
    bool GetBoolValue(const std::string& key, bool def);
    // SetBoolValueByKey, then WriteToDB when something changed.
    void SetValue(const std::string& key, bool value);

    bool GetSyntaxEnable();
    void SetSyntaxEnable(bool on);
    bool GetFoldEnable();
    void SetFoldEnable(bool on);
    bool GetIndentEnable();
    void SetIndentEnable(bool on);
    bool GetOverTypeInitial();
    void SetOverTypeInitial(bool on);
    bool GetReadOnlyInitial();
    void SetReadOnlyInitial(bool on);
    bool GetWrapModeInitial();
    void SetWrapModeInitial(bool on);
    bool GetDisplayEOLEnable();
    void SetDisplayEOLEnable(bool on);
    bool GetIndentGuideEnable();
    void SetIndentGuideEnable(bool on);
    bool GetLineNumberEnable();
    void SetLineNumberEnable(bool on);
    bool GetLongLineNumberOnEnable();
    void SetLongLineNumberOnEnable(bool on);
    bool GetWhiteSpaceEnable();
    void SetWhiteSpaceEnable(bool on);
    bool GetDndEnable();
    void SetDndEnable(bool on);
    bool GetAutoCompQuotes();
    void SetAutoCompQuotes(bool on);
    bool GetAutoCompCloseTags();
    void SetAutoCompCloseTags(bool on);
    bool GetAutoCompEnable();
    void SetAutoCompEnable(bool on);
    bool GetMultipleAutoCompEnable();
    void SetMultipleAutoCompEnable(bool on);
    bool GetWrapInQuotes();
    void SetWrapInQuotes(bool on);
    bool GetEditOpenAndEnd();
    void SetEditOpenAndEnd(bool on);

    SEditorCommonInfo GetAllCommon();
    // Stores all 18 switches and writes once when at least one changed.
    void SetAllCommon(const SEditorCommonInfo& info);

    int GetIDEditorCommon() const { return m_idEditorCommon; }

private:
    bool m_loaded = false;
    int m_idEditorCommon;
    std::map<std::string, SEditorSetting> m_settings;
};

class EditorTypesInfo : public SettsBase {
public:
    EditorTypesInfo() = default;
    ~EditorTypesInfo() override;

    static int GetSettingsType() { return 1; }

    void ReadFromDB();
    // Reads again; whether it was read.
    bool ReloadDB();

    std::map<int, EditorTypeInfo> GetEditorTypesInfoMap();
    void SetEditorTypesInfoMap(const std::map<int, EditorTypeInfo>& types);
    // Updates the row of every entry in one transaction; entries without a
    // row are not added. False when a statement failed or nothing is bound.
    bool WriteToDB();
    // Updates the row of the record's TypeIndex, if there is one.
    bool WriteTypeInfoToDB(EditorTypeInfo& type);

    bool GetEditorTypeInfo(int typeIndex, EditorTypeInfo& type);
    // Every type of the language, in ascending TypeIndex; false when none.
    bool GetEditorTypeInfoByLang(int idLang, std::vector<EditorTypeInfo>& types);
    // Each item replaces (or adds) its map entry and is written at once.
    void SetEditorTypeInfoList(std::vector<EditorTypeInfo>& types);

private:
    bool m_loaded = false;
    std::map<int, EditorTypeInfo> m_types;
};

class EditorExtraSettings : public SettsBase {
public:
    using LangSettings = std::map<std::string, EdExtraSett>;

    EditorExtraSettings() = default;
    ~EditorExtraSettings() override;

    static int GetSettingsType() { return 18; }

    void ReadFromDB();
    bool ReloadDB();

    std::map<int, LangSettings> GetEdExtraMap();
    void SetEdExtraMap(const std::map<int, LangSettings>& settings);
    // Updates the row of every entry in one transaction; entries without a
    // row are not added. False when a statement failed or nothing is bound.
    bool WriteToDB();
    bool GetEdExtraSett(int idLang, const std::string& settName, EdExtraSett& sett);

private:
    bool m_loaded = false;
    std::map<int, LangSettings> m_settings;
};
