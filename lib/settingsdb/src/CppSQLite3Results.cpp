// The results of a query: the cursor over a statement (CppSQLite3Query) and
// the whole result held in memory (CppSQLite3Table).

#include "CppSQLite3.h"
#include "CppSQLite3Pointers.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

// ---------------------------------------------------------------------------
// CppSQLite3Query

CppSQLite3Query::CppSQLite3Query()
    : mpDB(nullptr), mpVM(nullptr), mbEof(true), mnCols(0), mbOwnVM(false)
{
}

// The column count is read once here and later bounds the field checks; a null statement gives 0
// columns. bEof tells how the caller's first step ended, so a cursor made with false already
// stands on a readable row before any nextRow(). bOwnVM decides whether this cursor finalizes the
// statement or merely lets go of it.
CppSQLite3Query::CppSQLite3Query(sqlite3* pDB, sqlite3_stmt* pVM, bool bEof, bool bOwnVM)
    : mpDB(pDB), mpVM(pVM), mbEof(bEof), mnCols(pVM ? sqlite3_column_count(pVM) : 0),
      mbOwnVM(bOwnVM)
{
}

// Copying takes a non-const source because it hands the statement over: the source is left without
// one, so two cursors never finalize the same statement.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query& rQuery) : CppSQLite3Query()
{
    takeFrom(rQuery);
}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& rQuery) noexcept : CppSQLite3Query()
{
    takeFrom(rQuery);
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query& rQuery)
{
    // Without this test, assigning a cursor to itself would finalize its own statement and leave
    // it empty.
    if (this != &rQuery) {
        releaseVM();
        takeFrom(rQuery);
    }
    return *this;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& rQuery) noexcept
{
    if (this != &rQuery) {
        releaseVM();
        takeFrom(rQuery);
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query()
{
    releaseVM();
}

// Overwrites the members without releasing what they held, so the caller must start from an empty
// object (constructors) or call releaseVM() first (assignments). The source ends up like a
// default-constructed cursor: no statement, no columns, at the end.
void CppSQLite3Query::takeFrom(CppSQLite3Query& rQuery) noexcept
{
    mpDB = takePointer(rQuery.mpDB);
    mpVM = takePointer(rQuery.mpVM);
    mbEof = std::exchange(rQuery.mbEof, true);
    mnCols = std::exchange(rQuery.mnCols, 0);
    mbOwnVM = std::exchange(rQuery.mbOwnVM, false);
    mColumnIndex = std::move(rQuery.mColumnIndex);
    // The standard leaves a moved-from container in an unspecified state; clearing it ensures that
    // no old column positions remain in the source.
    rQuery.mColumnIndex.clear();
}

// Lets go of the statement without reporting: for destruction and assignment,
// where a failure has nowhere to go.
void CppSQLite3Query::releaseVM() noexcept
{
    mColumnIndex.clear();
    // The member becomes null before the statement is finalized, so a second call finds nothing to
    // do. A borrowed statement is only forgotten and stays alive for its owner.
    sqlite3_stmt* vm = takePointer(mpVM);
    if (vm && mbOwnVM)
        sqlite3_finalize(vm);
}

void CppSQLite3Query::checkVM()
{
    if (!mpVM)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

// Valid indexes run from 0 to mnCols - 1: with 3 columns 0, 1 and 2 pass, and with no columns
// every index is refused. The statement is checked first, so a released cursor reports the missing
// statement and not a bad index.
void CppSQLite3Query::checkField(int nField)
{
    checkVM();
    if (nField < 0 || nField > mnCols - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3Query::numFields()
{
    checkVM();
    return mnCols;
}

// Leaves the table empty when SQLite had no memory for a name: that name
// may be there on a later lookup.
void CppSQLite3Query::indexColumns()
{
    for (int i = 0; i < mnCols; ++i) {
        const char* name = sqlite3_column_name(mpVM, i);
        if (!name) {
            mColumnIndex.clear();
            return;
        }
        mColumnIndex.emplace(name, i);
    }
}

// Turns a column name into its index, which the overloads taking a name pass on to their numeric
// twins. The name table is built at the first lookup and reused for later rows. A null or unknown
// name throws, so the result is always a usable index.
int CppSQLite3Query::fieldIndex(const char* szField)
{
    checkVM();
    if (szField) {
        if (mColumnIndex.empty())
            indexColumns();
        // The table is still empty here if SQLite could not supply one of the names. The scan
        // below then skips null names, so the remaining columns can still be found; it compares
        // case-sensitively and returns the leftmost match.
        if (!mColumnIndex.empty()) {
            const auto found = mColumnIndex.find(std::string_view(szField));
            if (found != mColumnIndex.end())
                return found->second;
        } else {
            for (int i = 0; i < mnCols; ++i) {
                const char* name = sqlite3_column_name(mpVM, i);
                if (name && std::strcmp(szField, name) == 0)
                    return i;
            }
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

// The text belongs to SQLite and goes away with the statement, so copy it if it must outlive the
// cursor.
const char* CppSQLite3Query::fieldName(int nCol)
{
    checkField(nCol);
    return sqlite3_column_name(mpVM, nCol);
}

// SQLite knows a declared type only for a result column that comes straight from a table column;
// for an expression such as count(*) the result is null.
const char* CppSQLite3Query::fieldDeclType(int nCol)
{
    checkField(nCol);
    return sqlite3_column_decltype(mpVM, nCol);
}

const char* CppSQLite3Query::fieldDeclType(const char* szField)
{
    return fieldDeclType(fieldIndex(szField));
}

// Ask for the type before reading the value in another form: once SQLite has converted a value,
// the type it reports is undefined.
int CppSQLite3Query::fieldDataType(int nCol)
{
    checkField(nCol);
    return sqlite3_column_type(mpVM, nCol);
}

int CppSQLite3Query::fieldDataType(const char* szField)
{
    return fieldDataType(fieldIndex(szField));
}

// Gives null for an SQL NULL. The text is SQLite's own buffer, valid only until the cursor moves,
// the statement is reset or finalized, or the value is converted to another form.
const char* CppSQLite3Query::fieldValue(int nField)
{
    checkField(nField);
    return reinterpret_cast<const char*>(sqlite3_column_text(mpVM, nField));
}

const char* CppSQLite3Query::fieldValue(const char* szField)
{
    return fieldValue(fieldIndex(szField));
}

// The type query also checks the statement and the index, so the read after it needs no check of
// its own. The default stands in for SQL NULL alone: text such as "12abc" is converted by SQLite
// to 12, and text without a leading number to 0.
int CppSQLite3Query::getIntField(int nField, int nNullValue)
{
    if (fieldDataType(nField) == SQLITE_NULL)
        return nNullValue;
    return sqlite3_column_int(mpVM, nField);
}

int CppSQLite3Query::getIntField(const char* szField, int nNullValue)
{
    return getIntField(fieldIndex(szField), nNullValue);
}

double CppSQLite3Query::getFloatField(int nField, double fNullValue)
{
    if (fieldDataType(nField) == SQLITE_NULL)
        return fNullValue;
    return sqlite3_column_double(mpVM, nField);
}

double CppSQLite3Query::getFloatField(const char* szField, double fNullValue)
{
    return getFloatField(fieldIndex(szField), fNullValue);
}

// For SQL NULL the caller's own pointer comes back, which may itself be null; otherwise the text
// has the short life described at fieldValue.
const char* CppSQLite3Query::getStringField(int nField, const char* szNullValue)
{
    if (fieldDataType(nField) == SQLITE_NULL)
        return szNullValue;
    return reinterpret_cast<const char*>(sqlite3_column_text(mpVM, nField));
}

const char* CppSQLite3Query::getStringField(const char* szField, const char* szNullValue)
{
    return getStringField(fieldIndex(szField), szNullValue);
}

// Blobs may contain zero bytes, so nLen is the only measure of their size. Both SQL NULL and a
// blob of length zero give a null pointer with nLen 0; fieldIsNull() tells them apart.
const unsigned char* CppSQLite3Query::getBlobField(int nField, int& nLen)
{
    checkField(nField);
    // The pointer first: asking for the size after it keeps the size true to
    // the bytes returned.
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(mpVM, nField));
    nLen = sqlite3_column_bytes(mpVM, nField);
    return blob;
}

const unsigned char* CppSQLite3Query::getBlobField(const char* szField, int& nLen)
{
    return getBlobField(fieldIndex(szField), nLen);
}

bool CppSQLite3Query::fieldIsNull(int nField)
{
    return fieldDataType(nField) == SQLITE_NULL;
}

bool CppSQLite3Query::fieldIsNull(const char* szField)
{
    return fieldIsNull(fieldIndex(szField));
}

// A cursor without a statement throws here and does not report the end. DirectAccBase::ExecScalar
// relies on this to recognise a query that did not run.
bool CppSQLite3Query::eof()
{
    checkVM();
    return mbEof;
}

// Call it only while eof() is false, since current SQLite starts a finished statement over when it
// is stepped again. After a failure the cursor has lost its statement, so later calls, eof()
// included, throw.
void CppSQLite3Query::nextRow()
{
    checkVM();
    const int rc = sqlite3_step(mpVM);
    if (rc == SQLITE_ROW) {
        mbEof = false;
    } else if (rc == SQLITE_DONE) {
        mbEof = true;
    } else {
        // A statement that belongs to a CppSQLite3Statement is only reset: its
        // owner finalizes it, and must be able to run it again.
        sqlite3_stmt* vm = takePointer(mpVM);
        // Both calls return the error code of the step that just failed, so the exception carries
        // the cause of the failure whichever branch runs.
        const int result = mbOwnVM ? sqlite3_finalize(vm) : sqlite3_reset(vm);
        mbEof = true;
        throw CppSQLite3Exception(result, sqlite3_errmsg(mpDB));
    }
}

// The reporting counterpart of releaseVM(): it throws if SQLite returns an error, but the pointer
// is already cleared, so the destructor will not finalize again. A borrowed statement is not reset
// here; it stays on its current row until its owner resets it.
void CppSQLite3Query::finalize()
{
    mColumnIndex.clear();
    sqlite3_stmt* vm = takePointer(mpVM);
    if (vm && mbOwnVM) {
        const int rc = sqlite3_finalize(vm);
        if (rc != SQLITE_OK)
            throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    }
}

// ---------------------------------------------------------------------------
// CppSQLite3Table

CppSQLite3Table::CppSQLite3Table() : mnCols(0), mnRows(0), mnCurrentRow(0), mpaszResults(nullptr) {}

// Takes over the array, which must come from sqlite3_get_table because it is freed with
// sqlite3_free_table. Its first nCols entries are column names, followed by the values row by row;
// nRows does not count the names.
CppSQLite3Table::CppSQLite3Table(char** paszResults, int nRows, int nCols)
    : mnCols(nCols), mnRows(nRows), mnCurrentRow(0), mpaszResults(paszResults)
{
}

// As with the cursor, copying moves the result and leaves the source empty, so the array is freed
// once.
CppSQLite3Table::CppSQLite3Table(CppSQLite3Table& rTable) : CppSQLite3Table()
{
    takeFrom(rTable);
}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& rTable) noexcept : CppSQLite3Table()
{
    takeFrom(rTable);
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table& rTable)
{
    if (this != &rTable) {
        finalize();
        takeFrom(rTable);
    }
    return *this;
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& rTable) noexcept
{
    if (this != &rTable) {
        finalize();
        takeFrom(rTable);
    }
    return *this;
}

CppSQLite3Table::~CppSQLite3Table()
{
    finalize();
}

// Drops the old array pointer without freeing it; the assignments therefore call finalize()
// beforehand.
void CppSQLite3Table::takeFrom(CppSQLite3Table& rTable) noexcept
{
    mpaszResults = takePointer(rTable.mpaszResults);
    mnCols = std::exchange(rTable.mnCols, 0);
    mnRows = std::exchange(rTable.mnRows, 0);
    mnCurrentRow = std::exchange(rTable.mnCurrentRow, 0);
}

// Throws nothing itself, which the destructor and the noexcept assignment depend on. The counts
// keep their old values, but checkResults() refuses access once the array is gone.
void CppSQLite3Table::finalize()
{
    if (char** results = takePointer(mpaszResults))
        sqlite3_free_table(results);
}

void CppSQLite3Table::checkResults()
{
    if (!mpaszResults)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Results pointer");
}

int CppSQLite3Table::numFields()
{
    checkResults();
    return mnCols;
}

int CppSQLite3Table::numRows()
{
    checkResults();
    return mnRows;
}

// The names are the first mnCols entries of the array, so this works even for a result without
// rows. The comparison is case-sensitive, and the leftmost of equal names wins.
int CppSQLite3Table::fieldIndex(const char* szField)
{
    checkResults();
    if (szField) {
        for (int i = 0; i < mnCols; ++i) {
            if (mpaszResults[i] && std::strcmp(szField, mpaszResults[i]) == 0)
                return i;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

const char* CppSQLite3Table::fieldName(int nCol)
{
    checkResults();
    if (nCol < 0 || nCol > mnCols - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
    return mpaszResults[nCol];
}

const char* CppSQLite3Table::fieldValue(int nField)
{
    checkResults();
    if (nField < 0 || nField > mnCols - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
    // A result without rows may still list its columns; there is no row to read.
    if (mnCurrentRow >= mnRows)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
    // The added 1 skips the line of names. With 3 columns, row 1 and field 2 the index is (1 + 1)
    // * 3 + 2 = 8: entries 0 to 2 are names, 3 to 5 row 0, and 6 to 8 row 1.
    return mpaszResults[(mnCurrentRow + 1) * mnCols + nField];
}

const char* CppSQLite3Table::fieldValue(const char* szField)
{
    return fieldValue(fieldIndex(szField));
}

// Values are held as text, so the number is parsed at each call: "12abc" gives 12 and "abc" gives
// 0. Only an SQL NULL, stored as a null pointer, yields the default.
int CppSQLite3Table::getIntField(int nField, int nNullValue)
{
    const char* value = fieldValue(nField);
    return value ? std::atoi(value) : nNullValue;
}

int CppSQLite3Table::getIntField(const char* szField, int nNullValue)
{
    return getIntField(fieldIndex(szField), nNullValue);
}

// atof follows the C locale set in the process: where the decimal separator is a comma, "1.5" is
// read as 1.
double CppSQLite3Table::getFloatField(int nField, double fNullValue)
{
    const char* value = fieldValue(nField);
    return value ? std::atof(value) : fNullValue;
}

double CppSQLite3Table::getFloatField(const char* szField, double fNullValue)
{
    return getFloatField(fieldIndex(szField), fNullValue);
}

// An empty string is a value and is returned as such; only a null entry is replaced by the
// default.
const char* CppSQLite3Table::getStringField(int nField, const char* szNullValue)
{
    const char* value = fieldValue(nField);
    return value ? value : szNullValue;
}

const char* CppSQLite3Table::getStringField(const char* szField, const char* szNullValue)
{
    return getStringField(fieldIndex(szField), szNullValue);
}

bool CppSQLite3Table::fieldIsNull(int nField)
{
    return fieldValue(nField) == nullptr;
}

bool CppSQLite3Table::fieldIsNull(const char* szField)
{
    return fieldIsNull(fieldIndex(szField));
}

// Rows count from 0, and a new table already stands on row 0. A refused number leaves the current
// row as it was.
void CppSQLite3Table::setRow(int nRow)
{
    checkResults();
    if (nRow < 0 || nRow > mnRows - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
    mnCurrentRow = nRow;
}
