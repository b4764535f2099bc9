#pragma once
// Snippets of the maker's text editor, per editor language: those that come
// with the applications (table TSnippets, never written here) and the user's
// own (table TUserSnippets). A language's list holds the built-in snippets
// first, then the user's, each part ordered by label without regard to case;
// snippets added later are appended.
//
// Main thread only; the object reads through the store's single cursor.

#include "SettsBase.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct SnippetInfo {
    int IDSnippet = -1; // negative: not stored yet
    int IDLang = -1;
    std::string Label;
    std::string Description;
    std::string Value;
    int CursorPos = -1;        // -1: no position
    bool IsUserSnippet = true; // false for a snippet of TSnippets
};

class SnippetsInfo : public SettsBase {
public:
    SnippetsInfo() = default;
    ~SnippetsInfo() override;

    static int GetSettingsType() { return 8; }

    // Reads the language's list, built-in snippets first.
    void ReadFromDB(int idLang);
    // Makes the language's rows of TUserSnippets equal to the user snippets
    // of its list: rows no longer listed are deleted, listed ones updated,
    // new ones (negative id) inserted and given their id. Refused (false,
    // nothing written) for a language whose user snippets were never read
    // successfully nor set with SetSnippetsArray: its list would stand for a
    // table it has not seen, and writing it would delete the user's snippets.
    bool WriteToDB(int idLang);

    // Reads the language first when its list is absent or empty.
    bool GetSnippets(int idLang, std::vector<SnippetInfo>& snippets);
    // From the list when it is not empty, else by counting rows.
    bool HasSnippets(int idLang);
    // The list becomes a copy of the vector, then WriteToDB.
    bool SetSnippetsArray(int idLang, const std::vector<SnippetInfo>& snippets);

    // Appends a copy of a user snippet and stores it; its position in the
    // list, or -1 (nothing changes) for a built-in snippet. The argument
    // keeps its id; the copy in the list gets the new one.
    int AddSnippet(int idLang, SnippetInfo& snippet);
    // Inserts a user snippet's row under the language and sets its id.
    void AddSnippetToDB(int idLang, SnippetInfo& snippet);
    // Replaces the first user snippet of the same id and updates its row;
    // its position, or -1 when there is none.
    int EditSnippet(int idLang, SnippetInfo& snippet);
    void UpdateSnippetInDB(SnippetInfo& snippet);
    // Removes the first user snippet of that id and deletes its row.
    void DeleteSnippet(int idLang, int idSnippet);
    void DeleteSnippetFromDB(int idSnippet);

private:
    std::map<int, std::vector<SnippetInfo>> m_snippets;
    // Languages whose list stands for their rows of TUserSnippets.
    std::set<int> m_known;
};
