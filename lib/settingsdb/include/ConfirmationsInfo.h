#pragma once
// Two records of the maker's applications:
//  - ConfirmationsInfo: this application's confirmation setting per target
//    (TConfirmations), a transfer ConfirmType value; read through a cursor of
//    its own, so it may read while another object holds the store's cursor;
//  - HelpersInfo: numbered entries with a label and a description per editor
//    language (THelpers), the same for every application, read per language.
//
// Main thread only.

#include "ConfirmType.h"
#include "SettsBase.h"

#include <map>
#include <string>
#include <vector>

class ConfirmationInfo {
public:
    void Set(const std::string& target, ConfirmType type)
    {
        Target = target;
        Type = type;
    }

    std::string Target;
    ConfirmType Type = ConfirmNone;
    int IDConfirmation = -1;
};

class ConfirmationsInfo : public SettsBase {
public:
    ConfirmationsInfo() = default;
    ~ConfirmationsInfo() override;

    static int GetSettingsType() { return 10; }

    void ReadFromDB();
    // Updates the first entry with the record's id or target (so a fresh
    // record finds the entry of its target), else inserts; the id of the row
    // written, or -1.
    int SaveConfirmation(ConfirmationInfo& info);
    bool DeleteConfirmation(int id);
    const std::vector<ConfirmationInfo>& GetConfirmations();
    // The first entry of exactly that target, or an empty record (id -1).
    ConfirmationInfo GetConfirmationByTarget(const std::string& target);

private:
    bool m_loaded = false;
    std::vector<ConfirmationInfo> m_confirmations;
};

struct HelperInfo {
    int IDHelper = -1;
    int IDLang = -1;
    int Identifier = -1;
    std::string Label;
    std::string Description;
};

using HelpersMap = std::map<int, HelperInfo>; // by Identifier

class HelpersInfo : public SettsBase {
public:
    HelpersInfo() = default;
    ~HelpersInfo() override;

    static int GetSettingsType() { return 9; }

    // Reads the language's entries; a failed read leaves it read and empty.
    void ReadFromDB(int idLang);
    // The language's entries, read once; whether there is at least one.
    bool GetHelpers(int idLang, HelpersMap& helpers);
    // From the cache when it holds entries, else by counting rows.
    bool HasHelpers(int idLang);

private:
    std::map<int, HelpersMap> m_helpers;
};
