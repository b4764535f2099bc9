#pragma once
// Upload fill: every file and folder under the sync request's source
// folder, walked depth first; hidden entries (names beginning with ".") are
// left out. Threading as ONDFileList: the fill holds the list's lock.

#include "FolderWalkGuard.h"
#include "ONDFileList.h"

class ONDFileListFromFolder : public ONDFileList {
public:
    using ONDFileList::ONDFileList;
    ~ONDFileListFromFolder() override;

    void FillList(const wxString& text, const wxString& base) override;

protected:
    // Walks the source folder joined with sub (a "/"-separated folder below
    // it) and rel (a "/"-separated folder below that), adding a folder before
    // its content. The relative folder of an item is its folder below the
    // source folder.
    void HandleFolder(const wxString& sub, const wxString& rel);
    // The archive extension the walk marks files with.
    wxString ArchiveFilter() const;
    void MarkArchive(FileItem* item, const wxString& filter) const;
    // Forgets the folders walked so far; a fill starts with it.
    void ResetWalk() { m_walked.Reset(); }

private:
    void Walk(const wxFileName& folder, const wxString& relative, const wxString& filter);
    // The folders walked so far, so that a link back up the tree ends the
    // walk instead of looping.
    FolderWalkGuard m_walked;
};
