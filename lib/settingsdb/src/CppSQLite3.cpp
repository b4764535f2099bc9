#include "CppSQLite3.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kDefaultBusyTimeoutMs = 60000;

// Replaces an owned pointer, leaving null behind.
template <typename T>
T* takePointer(T*& p) noexcept
{
    return std::exchange(p, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// CppSQLite3Exception

CppSQLite3Exception::CppSQLite3Exception(int nErrCode, const char* szErrMess, bool bDeleteMsg)
    : mnErrCode(nErrCode)
{
    mpszErrMess = sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(nErrCode), nErrCode,
                                  szErrMess ? szErrMess : "");
    if (bDeleteMsg && szErrMess)
        sqlite3_free(const_cast<char*>(szErrMess));
}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& e)
    : mnErrCode(e.mnErrCode), mpszErrMess(nullptr)
{
    if (e.mpszErrMess)
        mpszErrMess = sqlite3_mprintf("%s", e.mpszErrMess);
}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& e)
{
    if (this != &e) {
        char* copy = e.mpszErrMess ? sqlite3_mprintf("%s", e.mpszErrMess) : nullptr;
        sqlite3_free(mpszErrMess);
        mpszErrMess = copy;
        mnErrCode = e.mnErrCode;
    }
    return *this;
}

CppSQLite3Exception::~CppSQLite3Exception()
{
    sqlite3_free(mpszErrMess);
}

const char* CppSQLite3Exception::errorCodeAsString(int nErrCode)
{
    switch (nErrCode) {
    case SQLITE_OK:
        return "SQLITE_OK";
    case SQLITE_ERROR:
        return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
        return "SQLITE_INTERNAL";
    case SQLITE_PERM:
        return "SQLITE_PERM";
    case SQLITE_ABORT:
        return "SQLITE_ABORT";
    case SQLITE_BUSY:
        return "SQLITE_BUSY";
    case SQLITE_LOCKED:
        return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
        return "SQLITE_NOMEM";
    case SQLITE_READONLY:
        return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
        return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
        return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
        return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
        return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
        return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
        return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
        return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
        return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
        return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
        return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
        return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
        return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
        return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
        return "SQLITE_NOLFS";
    case SQLITE_AUTH:
        return "SQLITE_AUTH";
    case SQLITE_FORMAT:
        return "SQLITE_FORMAT";
    case SQLITE_RANGE:
        return "SQLITE_RANGE";
    case SQLITE_ROW:
        return "SQLITE_ROW";
    case SQLITE_DONE:
        return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
        return "CPPSQLITE_ERROR";
    default:
        return "UNKNOWN_ERROR";
    }
}

// ---------------------------------------------------------------------------
// CppSQLite3Buffer

CppSQLite3Buffer::~CppSQLite3Buffer()
{
    clear();
}

CppSQLite3Buffer::CppSQLite3Buffer(CppSQLite3Buffer&& other) noexcept
    : mpBuf(takePointer(other.mpBuf))
{
}

CppSQLite3Buffer& CppSQLite3Buffer::operator=(CppSQLite3Buffer&& other) noexcept
{
    if (this != &other) {
        clear();
        mpBuf = takePointer(other.mpBuf);
    }
    return *this;
}

void CppSQLite3Buffer::clear()
{
    sqlite3_free(takePointer(mpBuf));
}

const char* CppSQLite3Buffer::formatChecked(const char* szFormat, ...)
{
    va_list va;
    va_start(va, szFormat);
    // Formatted before the old text goes, so that the old text may be one of
    // the arguments.
    char* text = sqlite3_vmprintf(szFormat, va);
    va_end(va);
    clear();
    mpBuf = text;
    return mpBuf;
}

// ---------------------------------------------------------------------------
// Binary codec

int sqlite3_encode_binary(const unsigned char* pIn, int nLen, unsigned char* pOut)
{
    if (nLen <= 0) {
        pOut[0] = 'x';
        pOut[1] = 0;
        return 1;
    }

    // The offset is chosen so that as few bytes as possible land on the three
    // values that need two bytes each (0, 1 and the quote).
    int counts[256] = {};
    for (int i = 0; i < nLen; ++i)
        ++counts[pIn[i]];
    int best = INT_MAX;
    int offset = 1;
    for (int e = 1; e < 256; ++e) {
        if (e == '\'')
            continue;
        const int sum = counts[e] + counts[(e + 1) & 0xff] + counts[(e + '\'') & 0xff];
        if (sum < best) {
            best = sum;
            offset = e;
            if (sum == 0)
                break;
        }
    }

    int j = 0;
    pOut[j++] = static_cast<unsigned char>(offset);
    for (int i = 0; i < nLen; ++i) {
        const int x = (pIn[i] - offset) & 0xff;
        if (x == 0) {
            pOut[j++] = 1;
            pOut[j++] = 1;
        } else if (x == 1) {
            pOut[j++] = 1;
            pOut[j++] = 2;
        } else if (x == '\'') {
            pOut[j++] = 1;
            pOut[j++] = 3;
        } else {
            pOut[j++] = static_cast<unsigned char>(x);
        }
    }
    pOut[j] = 0;
    return j;
}

int sqlite3_decode_binary(const unsigned char* pIn, unsigned char* pOut)
{
    // An empty text has no offset byte; reading on would run past its end.
    const int offset = *pIn;
    if (offset == 0)
        return 0;
    ++pIn;

    int i = 0;
    int c;
    while ((c = *pIn++) != 0) {
        if (c == 1) {
            c = *pIn++;
            if (c == 1)
                c = 0;
            else if (c == 2)
                c = 1;
            else if (c == 3)
                c = '\'';
            else
                return -1;
        }
        pOut[i++] = static_cast<unsigned char>((c + offset) & 0xff);
    }
    return i;
}

// ---------------------------------------------------------------------------
// CppSQLite3Binary

CppSQLite3Binary::~CppSQLite3Binary()
{
    clear();
}

CppSQLite3Binary::CppSQLite3Binary(CppSQLite3Binary&& other) noexcept
    : mpBuf(takePointer(other.mpBuf)), mnBinaryLen(std::exchange(other.mnBinaryLen, 0)),
      mnBufferLen(std::exchange(other.mnBufferLen, 0)),
      mnEncodedLen(std::exchange(other.mnEncodedLen, 0)),
      mbEncoded(std::exchange(other.mbEncoded, false))
{
}

CppSQLite3Binary& CppSQLite3Binary::operator=(CppSQLite3Binary&& other) noexcept
{
    if (this != &other) {
        clear();
        mpBuf = takePointer(other.mpBuf);
        mnBinaryLen = std::exchange(other.mnBinaryLen, 0);
        mnBufferLen = std::exchange(other.mnBufferLen, 0);
        mnEncodedLen = std::exchange(other.mnEncodedLen, 0);
        mbEncoded = std::exchange(other.mbEncoded, false);
    }
    return *this;
}

void CppSQLite3Binary::setBinary(const unsigned char* pBuf, int nLen)
{
    allocBuffer(nLen);
    if (mnBinaryLen > 0)
        std::memcpy(mpBuf, pBuf, static_cast<size_t>(mnBinaryLen));
}

void CppSQLite3Binary::setEncoded(const unsigned char* pBuf)
{
    clear();
    const size_t len = std::strlen(reinterpret_cast<const char*>(pBuf));
    if (len >= static_cast<size_t>(INT_MAX))
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    mpBuf = static_cast<unsigned char*>(std::malloc(len + 1));
    if (!mpBuf)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    std::memcpy(mpBuf, pBuf, len + 1);
    mnEncodedLen = static_cast<int>(len);
    mnBufferLen = mnEncodedLen + 1;
    mbEncoded = true;
}

const unsigned char* CppSQLite3Binary::getEncoded()
{
    if (!mbEncoded) {
        // A binary that was never set reads as zero bytes.
        if (!mpBuf)
            allocBuffer(0);
        unsigned char* copy = nullptr;
        if (mnBinaryLen > 0) {
            copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(mnBinaryLen)));
            if (!copy)
                throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
            std::memcpy(copy, mpBuf, static_cast<size_t>(mnBinaryLen));
        }
        mnEncodedLen = sqlite3_encode_binary(copy, mnBinaryLen, mpBuf);
        std::free(copy);
        mbEncoded = true;
    }
    return mpBuf;
}

const unsigned char* CppSQLite3Binary::getBinary()
{
    if (mbEncoded) {
        // The bytes are never longer than their text form: decoding in place
        // never overtakes the reading position.
        const int len = sqlite3_decode_binary(mpBuf, mpBuf);
        if (len == -1)
            throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot decode binary");
        mnBinaryLen = len;
        mbEncoded = false;
    }
    return mpBuf;
}

int CppSQLite3Binary::getBinaryLength()
{
    getBinary();
    return mnBinaryLen;
}

unsigned char* CppSQLite3Binary::allocBuffer(int nLen)
{
    clear();
    if (nLen < 0)
        nLen = 0;
    // Room for the offset byte, the escapes the chosen offset can need at most
    // and the terminating zero.
    const long long bufferLen = 3 + (257LL * nLen) / 254;
    if (bufferLen > INT_MAX)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    mpBuf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferLen)));
    if (!mpBuf)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    mnBinaryLen = nLen;
    mnBufferLen = static_cast<int>(bufferLen);
    mbEncoded = false;
    return mpBuf;
}

void CppSQLite3Binary::clear()
{
    std::free(takePointer(mpBuf));
    mnBinaryLen = 0;
    mnBufferLen = 0;
    mnEncodedLen = 0;
    mbEncoded = false;
}

// ---------------------------------------------------------------------------
// CppSQLite3Query

CppSQLite3Query::CppSQLite3Query()
    : mpDB(nullptr), mpVM(nullptr), mbEof(true), mnCols(0), mbOwnVM(false)
{
}

CppSQLite3Query::CppSQLite3Query(sqlite3* pDB, sqlite3_stmt* pVM, bool bEof, bool bOwnVM)
    : mpDB(pDB), mpVM(pVM), mbEof(bEof), mnCols(pVM ? sqlite3_column_count(pVM) : 0),
      mbOwnVM(bOwnVM)
{
}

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

void CppSQLite3Query::takeFrom(CppSQLite3Query& rQuery) noexcept
{
    mpDB = takePointer(rQuery.mpDB);
    mpVM = takePointer(rQuery.mpVM);
    mbEof = std::exchange(rQuery.mbEof, true);
    mnCols = std::exchange(rQuery.mnCols, 0);
    mbOwnVM = std::exchange(rQuery.mbOwnVM, false);
}

// Lets go of the statement without reporting: for destruction and assignment,
// where a failure has nowhere to go.
void CppSQLite3Query::releaseVM() noexcept
{
    sqlite3_stmt* vm = takePointer(mpVM);
    if (vm && mbOwnVM)
        sqlite3_finalize(vm);
}

void CppSQLite3Query::checkVM()
{
    if (!mpVM)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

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

int CppSQLite3Query::fieldIndex(const char* szField)
{
    checkVM();
    if (szField) {
        for (int i = 0; i < mnCols; ++i) {
            const char* name = sqlite3_column_name(mpVM, i);
            if (name && std::strcmp(szField, name) == 0)
                return i;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

const char* CppSQLite3Query::fieldName(int nCol)
{
    checkField(nCol);
    return sqlite3_column_name(mpVM, nCol);
}

const char* CppSQLite3Query::fieldDeclType(int nCol)
{
    checkField(nCol);
    return sqlite3_column_decltype(mpVM, nCol);
}

const char* CppSQLite3Query::fieldDeclType(const char* szField)
{
    return fieldDeclType(fieldIndex(szField));
}

int CppSQLite3Query::fieldDataType(int nCol)
{
    checkField(nCol);
    return sqlite3_column_type(mpVM, nCol);
}

int CppSQLite3Query::fieldDataType(const char* szField)
{
    return fieldDataType(fieldIndex(szField));
}

const char* CppSQLite3Query::fieldValue(int nField)
{
    checkField(nField);
    return reinterpret_cast<const char*>(sqlite3_column_text(mpVM, nField));
}

const char* CppSQLite3Query::fieldValue(const char* szField)
{
    return fieldValue(fieldIndex(szField));
}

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

bool CppSQLite3Query::eof()
{
    checkVM();
    return mbEof;
}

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
        const int result = mbOwnVM ? sqlite3_finalize(vm) : sqlite3_reset(vm);
        mbEof = true;
        throw CppSQLite3Exception(result, sqlite3_errmsg(mpDB));
    }
}

void CppSQLite3Query::finalize()
{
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

CppSQLite3Table::CppSQLite3Table(char** paszResults, int nRows, int nCols)
    : mnCols(nCols), mnRows(nRows), mnCurrentRow(0), mpaszResults(paszResults)
{
}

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

void CppSQLite3Table::takeFrom(CppSQLite3Table& rTable) noexcept
{
    mpaszResults = takePointer(rTable.mpaszResults);
    mnCols = std::exchange(rTable.mnCols, 0);
    mnRows = std::exchange(rTable.mnRows, 0);
    mnCurrentRow = std::exchange(rTable.mnCurrentRow, 0);
}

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
    return mpaszResults[(mnCurrentRow + 1) * mnCols + nField];
}

const char* CppSQLite3Table::fieldValue(const char* szField)
{
    return fieldValue(fieldIndex(szField));
}

int CppSQLite3Table::getIntField(int nField, int nNullValue)
{
    const char* value = fieldValue(nField);
    return value ? std::atoi(value) : nNullValue;
}

int CppSQLite3Table::getIntField(const char* szField, int nNullValue)
{
    return getIntField(fieldIndex(szField), nNullValue);
}

double CppSQLite3Table::getFloatField(int nField, double fNullValue)
{
    const char* value = fieldValue(nField);
    return value ? std::atof(value) : fNullValue;
}

double CppSQLite3Table::getFloatField(const char* szField, double fNullValue)
{
    return getFloatField(fieldIndex(szField), fNullValue);
}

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

void CppSQLite3Table::setRow(int nRow)
{
    checkResults();
    if (nRow < 0 || nRow > mnRows - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
    mnCurrentRow = nRow;
}

// ---------------------------------------------------------------------------
// CppSQLite3Statement

CppSQLite3Statement::CppSQLite3Statement() : mpDB(nullptr), mpVM(nullptr) {}

CppSQLite3Statement::CppSQLite3Statement(sqlite3* pDB, sqlite3_stmt* pVM) : mpDB(pDB), mpVM(pVM) {}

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

int CppSQLite3Statement::execDML()
{
    checkDB();
    checkVM();
    const int rc = sqlite3_step(mpVM);
    if (rc == SQLITE_DONE) {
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

CppSQLite3Query CppSQLite3Statement::execQuery()
{
    checkDB();
    checkVM();
    const int rc = sqlite3_step(mpVM);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(mpDB, mpVM, false, false);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(mpVM);
        return CppSQLite3Query(mpDB, mpVM, true, false);
    }
    const int resetRc = sqlite3_reset(mpVM);
    throw CppSQLite3Exception(resetRc, sqlite3_errmsg(mpDB));
}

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

void CppSQLite3Statement::reset()
{
    if (mpVM) {
        const int rc = sqlite3_reset(mpVM);
        if (rc != SQLITE_OK)
            throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    }
}

void CppSQLite3Statement::finalize()
{
    if (sqlite3_stmt* vm = takePointer(mpVM)) {
        const int rc = sqlite3_finalize(vm);
        if (rc != SQLITE_OK)
            throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    }
}

// ---------------------------------------------------------------------------
// CppSQLite3DB

CppSQLite3DB::CppSQLite3DB() : mpDB(nullptr), mnBusyTimeoutMs(kDefaultBusyTimeoutMs) {}

CppSQLite3DB::~CppSQLite3DB()
{
    close();
}

void CppSQLite3DB::open(const char* szFile)
{
    // Opening again must not lose the handle already held.
    close();
    const int rc = sqlite3_open(szFile, &mpDB);
    if (rc != SQLITE_OK) {
        // The handle stays (when SQLite made one) for close() to release.
        throw CppSQLite3Exception(rc, mpDB ? sqlite3_errmsg(mpDB) : sqlite3_errstr(rc));
    }
    setBusyTimeout(mnBusyTimeoutMs);
}

void CppSQLite3DB::open(const char* szFile, int nFlags)
{
    close();
    const int rc = sqlite3_open_v2(szFile, &mpDB, nFlags, nullptr);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, mpDB ? sqlite3_errmsg(mpDB) : sqlite3_errstr(rc));
    setBusyTimeout(mnBusyTimeoutMs);
}

void CppSQLite3DB::close()
{
    if (sqlite3* db = takePointer(mpDB)) {
        // Statements still open on the connection keep it busy; it is then
        // handed to SQLite to close once the last of them is finalized, rather
        // than leaking.
        if (sqlite3_close(db) == SQLITE_BUSY)
            sqlite3_close_v2(db);
    }
}

void CppSQLite3DB::setBusyTimeout(int nMillisecs)
{
    mnBusyTimeoutMs = nMillisecs;
    if (mpDB)
        sqlite3_busy_timeout(mpDB, mnBusyTimeoutMs);
}

void CppSQLite3DB::checkDB()
{
    if (!mpDB)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

bool CppSQLite3DB::tableExists(const char* szTable)
{
    CppSQLite3Buffer sql;
    sql.format("select count(*) from sqlite_master where type='table' and name=%Q", szTable);
    return execScalar(sql) > 0;
}

int CppSQLite3DB::execDML(const char* szSQL)
{
    checkDB();
    char* szError = nullptr;
    const int rc = sqlite3_exec(mpDB, szSQL, nullptr, nullptr, &szError);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, szError, true);
    return sqlite3_changes(mpDB);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* szSQL)
{
    checkDB();
    sqlite3_stmt* vm = compile(szSQL);
    const int rc = sqlite3_step(vm);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(mpDB, vm, true, true);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(mpDB, vm, false, true);
    const int finalizeRc = sqlite3_finalize(vm);
    throw CppSQLite3Exception(finalizeRc, sqlite3_errmsg(mpDB));
}

int CppSQLite3DB::execScalar(const char* szSQL)
{
    CppSQLite3Query q = execQuery(szSQL);
    if (q.eof() || q.numFields() < 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
    const char* value = q.fieldValue(0);
    return value ? std::atoi(value) : 0;
}

CppSQLite3Table CppSQLite3DB::getTable(const char* szSQL)
{
    checkDB();
    char* szError = nullptr;
    char** paszResults = nullptr;
    int nRows = 0;
    int nCols = 0;
    const int rc = sqlite3_get_table(mpDB, szSQL, &paszResults, &nRows, &nCols, &szError);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, szError, true);
    return CppSQLite3Table(paszResults, nRows, nCols);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* szSQL)
{
    checkDB();
    sqlite3_stmt* vm = compile(szSQL);
    return CppSQLite3Statement(mpDB, vm);
}

sqlite3_int64 CppSQLite3DB::lastRowId()
{
    return mpDB ? sqlite3_last_insert_rowid(mpDB) : 0;
}

sqlite3_stmt* CppSQLite3DB::compile(const char* szSQL)
{
    checkDB();
    const char* szTail = nullptr;
    sqlite3_stmt* vm = nullptr;
    const int rc = sqlite3_prepare_v2(mpDB, szSQL, -1, &vm, &szTail);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    return vm;
}
