#pragma once
// Directory entries carried as one text, the form in which entries are
// handed between views: records of six fields, each field followed by a
// TAB (so a record ends with one), records one after the other:
//
//   number, path (path, address or link text), name, permission text
//   ("d..." folder, "l..." link, else file), size, modification time in
//   whole seconds since 1970-01-01 UTC (-1: none)
//
// An object either writes (Append onto a target text it does not own) or
// reads (GetEntry, one record at a time into its fields). A plain value
// with no lock: one thread at a time.

#include <wx/datetime.h>
#include <wx/longlong.h>
#include <wx/string.h>
#include <wx/tokenzr.h>

#include <cstdint>

class DragFilesBuffer {
public:
    // Reads the records of text.
    explicit DragFilesBuffer(const wxString& text);
    // Appends records to *target, which must outlive the object.
    explicit DragFilesBuffer(wxString* target);
    DragFilesBuffer(const DragFilesBuffer&) = delete;
    DragFilesBuffer& operator=(const DragFilesBuffer&) = delete;

    // Appends one record. A TAB inside a text field would shift every field
    // after it, so such an entry is left out (and logged) rather than
    // written wrongly.
    void Append(int64_t entryNumber, const wxString& entryPath, const wxString& entryName,
                const wxString& perms, const wxULongLong& entrySize, const wxDateTime& time);
    // Reads the next record into the fields; false when none is left. A
    // record cut short reads its missing fields as empty texts.
    bool GetEntry();
    // name from path: the text after "-> " when there is one, else the last
    // part of the path or address ("" for an address of a host alone).
    void InitFileNameFromLink();
    // For a link: ups folders up, then target (leading "./" and "../" parts
    // counted off, one trailing "/" removed). False for no link, for an
    // absolute target, and for one that would still leave its folder.
    bool getLink(int& ups, wxString& target);

    bool isDir = false;
    bool isLink = false;
    int64_t number = 0;
    wxString name;
    wxString path;
    wxULongLong size = 0;
    wxDateTime modTime; // invalid until read, and when the record says -1
    wxStringTokenizer tokenizer;
    wxString* target = nullptr; // not owned
};
