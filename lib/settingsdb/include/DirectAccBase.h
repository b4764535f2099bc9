#pragma once
// Direct access to one SQLite database for code that runs the same few
// statements very often with integer parameters (the transfer engine's job
// queue). The statements are compiled once, under numbers the caller chooses,
// and afterwards only reset, bound and run.
//
// Failures never leave this class and never reach the standard error stream:
// each is written as one error trace line "<code> : <message>" and the call
// returns -1, false or an empty cursor. An empty cursor has no statement and
// answers every call with CppSQLite3Exception, so read a cursor only where its
// query can succeed.
//
// Statement texts and file paths reach SQLite as 7-bit ASCII, every other
// character replaced by "_".
//
// No lock is taken here: the caller keeps one thread at a time on an object
// (any thread may be that one).

#include "CppSQLite3.h"

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <vector>

// Integers bound in list order to the parameters 1, 2, 3... of a statement.
using VParamList = std::vector<int32_t>;

class DirectAccBase {
public:
    DirectAccBase();
    // As Release.
    ~DirectAccBase();
    DirectAccBase(const DirectAccBase&) = delete;
    DirectAccBase& operator=(const DirectAccBase&) = delete;

    // Opens the database at path (":memory:" for a fresh in-memory one), after
    // dropping any connection and statements held so far. With deleteFirst an
    // existing database file is deleted before it is opened; false when it
    // cannot be deleted or the database cannot be opened.
    bool Init(const wxString& path, bool deleteFirst);

    // Compiles sql and keeps it under number. A number already in use keeps
    // its statement and sql is ignored; a text that does not compile leaves
    // the number free.
    void AddCompiledStatement(int32_t number, const wxString& sql);

    // Runs every statement of sql; the rows changed, or -1.
    int32_t ExecDML(const wxString& sql);
    // Binds params (when given) and runs the numbered statement; the rows
    // changed, or -1 (at once, untraced, for a number not registered).
    // Parameters beyond the list keep the values bound by an earlier run.
    int32_t ExecDML(int32_t number, const VParamList* params = nullptr);

    // A cursor on the first row of sql; it owns its statement.
    CppSQLite3Query ExecQuery(const wxString& sql);
    // Resets the numbered statement, binds params and steps it. The cursor
    // reads the kept statement without owning it: it is valid until the next
    // use of the same number or Release. An empty cursor, untraced, for a
    // number not registered.
    CppSQLite3Query ExecQuery(int32_t number, const VParamList* params = nullptr);

    // The first column of the first row as a number (NULL counts as 0), or -1.
    int32_t ExecScalar(const wxString& sql);
    // The same for the numbered query; a number not registered, a failure, no
    // row or no column give -1 and the trace line "Invalid precompiled scalar
    // query: ...".
    int32_t ExecScalar(int32_t number, const VParamList* params = nullptr);

    // Finalizes and drops every statement, then closes the connection. Init
    // may follow; registering again needs it.
    void Release();

private:
    CppSQLite3DB m_db;
    std::map<int32_t, CppSQLite3Statement> m_statements;
};
