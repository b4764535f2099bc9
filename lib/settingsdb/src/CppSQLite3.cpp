/*
 * Wraps the SQLite C interface in objects that own their handles and buffers, and turns failing
 * result codes into exceptions that carry their own copy of the message. A connection must be
 * opened first; queries and prepared statements then go through one compile step, and the
 * resulting statement is handed to the returned object. A separate codec turns bytes into text
 * without zero bytes or single quotes, so that they can stand inside an SQL literal. The binary
 * class keeps either the bytes or that text in a single buffer and converts it on request.
 */
#include "CppSQLite3.h"

#include "CppSQLite3Pointers.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kDefaultBusyTimeoutMs = 60000;

} // namespace

// ---------------------------------------------------------------------------
// CppSQLite3Exception

CppSQLite3Exception::CppSQLite3Exception(int nErrCode, const char* szErrMess, bool bDeleteMsg)
    : mnErrCode(nErrCode)
{
    // Code 5 with "database is locked" becomes "SQLITE_BUSY[5]: database is locked". The message
    // is copied here, before it may be freed below.
    mpszErrMess = sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(nErrCode), nErrCode,
                                  szErrMess ? szErrMess : "");
    // Set for messages SQLite allocated for the caller, as sqlite3_exec does; the text of
    // sqlite3_errmsg belongs to the connection and must not be freed.
    if (bDeleteMsg && szErrMess)
        sqlite3_free(const_cast<char*>(szErrMess));
}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& e)
    : mnErrCode(e.mnErrCode), mpszErrMess(nullptr)
{
    // Passed as an argument, not as the format, because the message may itself contain percent
    // signs.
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
    // Only primary result codes are named; an extended one, such as 2067 for a unique constraint,
    // ends as UNKNOWN_ERROR.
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
    // The text comes from sqlite3_vmprintf, so it has to go back through sqlite3_free, which
    // accepts null.
    sqlite3_free(takePointer(mpBuf));
}

const char* CppSQLite3Buffer::formatChecked(const char* szFormat, ...)
{
    // SQLite's own formatter adds %q and %Q: with %Q, O'Hara is written as 'O''Hara', outer quotes
    // included, and a null pointer as NULL. The result belongs to the buffer, lasts until the next
    // format or clear, and is null when memory ran out.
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
    // No bytes give a lone offset byte, which decodes back to zero bytes. The input is not touched
    // here, so it may be null.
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
        // The offset is itself the first character of the text, so it can be neither the quote nor
        // zero.
        if (e == '\'')
            continue;
        // Subtracting e turns the bytes e, e+1 and e+39 (modulo 256) into 0, 1 and the quote, so
        // the sum is the number of extra characters this offset costs.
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
    // The bytes 00 27 41 (hex) get offset 1 at once, as none of them is 01, 02 or 28, and become
    // 01 FF 26 40. The values 0, 1 and the quote are written as the marker 1 followed by 1, 2 or
    // 3; the marker needs an escape of its own to stay unambiguous.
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
    // The zero ends the text but is not part of the returned length.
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
        // The marker 1 must be followed by 1, 2 or 3. A text that ends right after it yields its
        // terminating zero here and is rejected with -1, so reading stops within the text.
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
        // Undoes the subtraction modulo 256: with offset 1, FF becomes 00. The output may hold
        // zeros, so only the returned count tells its length.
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
    // Clearing first would free the very buffer about to be taken if both were the same object.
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
    // Releases the old contents before the copy, so the source must not lie in this object's own
    // buffer. A negative length counts as zero.
    allocBuffer(nLen);
    if (mnBinaryLen > 0)
        std::memcpy(mpBuf, pBuf, static_cast<size_t>(mnBinaryLen));
}

void CppSQLite3Binary::setEncoded(const unsigned char* pBuf)
{
    // The text is stored unchecked; a malformed escape shows only when getBinary decodes it.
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
        // Encoding writes ahead of the reading position, since the offset byte alone shifts
        // everything by one, so the bytes are read from a copy. The buffer then holds the text,
        // and a pointer obtained earlier from getBinary no longer shows the bytes.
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
    // Switches the buffer back to bytes, so a text pointer from getEncoded no longer shows the
    // text. Null is returned when nothing was ever set.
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
    // The byte count is known only after decoding, so asking for it also turns an encoded buffer
    // into bytes.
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
    // Each byte counts in at most three of the 254 candidate sums, so the best offset costs at
    // most 3n/254 extra characters. For 1000 bytes the size is 3 + 1011 = 1014. The product is
    // computed in 64 bits because 257 * n leaves the int range above some 8 million bytes.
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
    // The timeout belongs to the connection, so each new handle needs it set again.
    setBusyTimeout(mnBusyTimeoutMs);
}

void CppSQLite3DB::open(const char* szFile, int nFlags)
{
    close();
    const int rc = sqlite3_open_v2(szFile, &mpDB, nFlags, nullptr);
    // SQLite gives no handle when it cannot allocate one; the text then comes from the code alone.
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
    // Remembered even while nothing is open, for the next open to apply. SQLite takes zero or less
    // as no waiting at all.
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
    // Views are not counted, and the name must match in case, although SQLite itself ignores case
    // in table names.
    sql.format("select count(*) from sqlite_master where type='table' and name=%Q", szTable);
    return execScalar(sql) > 0;
}

int CppSQLite3DB::execDML(const char* szSQL)
{
    checkDB();
    char* szError = nullptr;
    // Runs every statement in the text, separated by semicolons, and stops at the first failure.
    const int rc = sqlite3_exec(mpDB, szSQL, nullptr, nullptr, &szError);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, szError, true);
    // Rows changed by the latest INSERT, UPDATE or DELETE; a CREATE TABLE leaves the earlier
    // number standing.
    return sqlite3_changes(mpDB);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* szSQL)
{
    checkDB();
    sqlite3_stmt* vm = compile(szSQL);
    // The first step is taken here, so the returned query already stands on its first row, or at
    // its end when there is none. A statement that returns no rows has thereby already run.
    const int rc = sqlite3_step(vm);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(mpDB, vm, true, true);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(mpDB, vm, false, true);
    // Releases the statement before throwing, as no object owns it yet; finalizing also reports
    // the code of the failed step.
    const int finalizeRc = sqlite3_finalize(vm);
    throw CppSQLite3Exception(finalizeRc, sqlite3_errmsg(mpDB));
}

int CppSQLite3DB::execScalar(const char* szSQL)
{
    CppSQLite3Query q = execQuery(szSQL);
    // A result without rows is an error, whereas a NULL in the first column reads as 0.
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
    // The result array starts with the column names, which nRows does not count, and needs
    // sqlite3_free_table to release it, so it goes to the table object together with its sizes.
    return CppSQLite3Table(paszResults, nRows, nCols);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* szSQL)
{
    checkDB();
    sqlite3_stmt* vm = compile(szSQL);
    // Not stepped yet: unlike execQuery, nothing has run at this point.
    return CppSQLite3Statement(mpDB, vm);
}

sqlite3_int64 CppSQLite3DB::lastRowId()
{
    // Kept per connection, so inserts by other applications do not affect it; 0 also before the
    // first insert.
    return mpDB ? sqlite3_last_insert_rowid(mpDB) : 0;
}

sqlite3_stmt* CppSQLite3DB::compile(const char* szSQL)
{
    checkDB();
    const char* szTail = nullptr;
    sqlite3_stmt* vm = nullptr;
    // Compiles only the first statement of the text, unlike execDML, which runs them all. The
    // caller has to finalize the result; on failure SQLite leaves it null and there is nothing to
    // release.
    const int rc = sqlite3_prepare_v2(mpDB, szSQL, -1, &vm, &szTail);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    return vm;
}
