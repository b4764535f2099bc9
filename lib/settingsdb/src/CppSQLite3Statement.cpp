// A prepared statement with its bound parameters.

#include "CppSQLite3.h"
#include "CppSQLite3Pointers.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------------------
// CppSQLite3Statement

CppSQLite3Statement::CppSQLite3Statement() : mpDB(nullptr), mpVM(nullptr) {}

// Takes ownership of the statement but not of the connection, which must stay open for as long as
// the statement is in use.
CppSQLite3Statement::CppSQLite3Statement(sqlite3* pDB, sqlite3_stmt* pVM) : mpDB(pDB), mpVM(pVM) {}

// Copying transfers the statement and empties the source, so it is finalized once.
CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement& rStatement) : CppSQLite3Statement()
{
    takeFrom(rStatement);
}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& rStatement) noexcept
    : CppSQLite3Statement()
{
    takeFrom(rStatement);
}

// Assigning onto a statement object that still holds a statement finalizes the
// old one, so that it cannot leak.
CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement& rStatement)
{
    if (this != &rStatement) {
        releaseVM();
        takeFrom(rStatement);
    }
    return *this;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& rStatement) noexcept
{
    if (this != &rStatement) {
        releaseVM();
        takeFrom(rStatement);
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    releaseVM();
}

void CppSQLite3Statement::takeFrom(CppSQLite3Statement& rStatement) noexcept
{
    mpDB = takePointer(rStatement.mpDB);
    mpVM = takePointer(rStatement.mpVM);
}

// Ignores the code from sqlite3_finalize, because destructors and noexcept moves cannot report it;
// finalize() is the variant that throws.
void CppSQLite3Statement::releaseVM() noexcept
{
    if (sqlite3_stmt* vm = takePointer(mpVM))
        sqlite3_finalize(vm);
}

void CppSQLite3Statement::checkDB()
{
    if (!mpDB)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

void CppSQLite3Statement::checkVM()
{
    if (!mpVM)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

// Runs the statement to its end and resets it, so it can be run again at once. The reset keeps the
// bound values: a parameter not bound anew has its previous value in the next run.
int CppSQLite3Statement::execDML()
{
    checkDB();
    checkVM();
    const int rc = sqlite3_step(mpVM);
    if (rc == SQLITE_DONE) {
        // SQLite counts the rows of the latest INSERT, UPDATE or DELETE on the connection, so
        // after another kind of statement, such as CREATE TABLE, this is still the earlier count.
        const int changes = sqlite3_changes(mpDB);
        const int resetRc = sqlite3_reset(mpVM);
        if (resetRc != SQLITE_OK)
            throw CppSQLite3Exception(resetRc, sqlite3_errmsg(mpDB));
        return changes;
    }
    // Also a row: this call is for statements that return none.
    const int resetRc = sqlite3_reset(mpVM);
    throw CppSQLite3Exception(resetRc, sqlite3_errmsg(mpDB));
}

// Makes the first step itself, so the cursor returned already stands on the first row or at the
// end. The cursor only borrows the statement: this object must outlive it and must not be reset or
// run again while rows are being read.
CppSQLite3Query CppSQLite3Statement::execQuery()
{
    checkDB();
    checkVM();
    const int rc = sqlite3_step(mpVM);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(mpDB, mpVM, false, false);
    if (rc == SQLITE_DONE) {
        // A run without rows leaves the statement ready for the next one; the cursor still reports
        // its columns.
        sqlite3_reset(mpVM);
        return CppSQLite3Query(mpDB, mpVM, true, false);
    }
    const int resetRc = sqlite3_reset(mpVM);
    throw CppSQLite3Exception(resetRc, sqlite3_errmsg(mpDB));
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the caller may free it
// at once; a null pointer binds NULL. After a query call reset() first, since SQLite refuses to
// bind to a statement that is part way through its rows.
void CppSQLite3Statement::bind(int nParam, const char* szValue)
{
    checkVM();
    const int rc = sqlite3_bind_text(mpVM, nParam, szValue, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, "Error binding string param");
}

void CppSQLite3Statement::bind(int nParam, int nValue)
{
    checkVM();
    const int rc = sqlite3_bind_int(mpVM, nParam, nValue);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, "Error binding int param");
}

void CppSQLite3Statement::bind(int nParam, double dValue)
{
    checkVM();
    const int rc = sqlite3_bind_double(mpVM, nParam, dValue);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, "Error binding double param");
}

// Exactly nLen bytes are copied, zeros included. A null pointer binds NULL whatever the length.
void CppSQLite3Statement::bind(int nParam, const unsigned char* blobValue, int nLen)
{
    checkVM();
    const int rc = sqlite3_bind_blob(mpVM, nParam, blobValue, nLen, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, "Error binding blob param");
}

void CppSQLite3Statement::bindNull(int nParam)
{
    checkVM();
    const int rc = sqlite3_bind_null(mpVM, nParam);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, "Error binding NULL param");
}

// Rewinds the statement but keeps its bindings. SQLite repeats the error of a failed last step
// here, so a throw need not mean that the reset itself went wrong.
void CppSQLite3Statement::reset()
{
    if (mpVM) {
        const int rc = sqlite3_reset(mpVM);
        if (rc != SQLITE_OK)
            throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    }
}

// The pointer is cleared before the error is checked, so even after a throw the destructor has
// nothing left to finalize.
void CppSQLite3Statement::finalize()
{
    if (sqlite3_stmt* vm = takePointer(mpVM)) {
        const int rc = sqlite3_finalize(vm);
        if (rc != SQLITE_OK)
            throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    }
}
