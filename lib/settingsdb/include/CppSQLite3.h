#pragma once
// Thin C++ classes over the SQLite C interface: a connection, a forward cursor,
// a whole result held in memory, a reusable prepared statement, a formatted SQL
// text and a codec that keeps binary data in text columns.
//
// Every failure is thrown as CppSQLite3Exception; nothing is written anywhere.
// Cursors, tables and statements own at most one SQLite resource and hand it on
// when copied or moved: the source is left empty, so nothing is finalized twice.
// A connection must outlive the cursors and statements made on it.

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

// The code of failures found by these classes rather than by SQLite.
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
public:
    // With bDeleteMsg set, szErrMess was allocated by SQLite and is freed here
    // once the message has been built.
    CppSQLite3Exception(int nErrCode, const char* szErrMess, bool bDeleteMsg = false);
    CppSQLite3Exception(const CppSQLite3Exception& e);
    CppSQLite3Exception& operator=(const CppSQLite3Exception& e);
    virtual ~CppSQLite3Exception();

    int errorCode() const { return mnErrCode; }
    // "<code name>[<code>]: <detail>"; the empty text if SQLite could not
    // allocate the message.
    const char* errorMessage() const { return mpszErrMess ? mpszErrMess : ""; }

    static const char* errorCodeAsString(int nErrCode);

private:
    int mnErrCode;
    char* mpszErrMess;
};

// ---------------------------------------------------------------------------
// Compile-time checking of the formats given to CppSQLite3Buffer::format.
// SQLite's formatter knows conversions printf does not (%q, %Q, %w), so the
// compiler's printf checking cannot be used; the format is checked here
// instead, against the types of the arguments, when the call is compiled.

enum class CppSQLite3FormatError {
    none,
    unknownConversion,
    incompleteDirective,
    tooFewArguments,
    tooManyArguments,
    argumentMismatch,
};

namespace CppSQLite3FormatDetail {

// What an argument may stand for, as a bit set.
enum : unsigned {
    acInt = 1u,      // %d %i %u %x %X %o %c and '*' widths
    acLong = 2u,     // the same with l
    acLongLong = 4u, // the same with ll
    acDouble = 8u,   // %f %e %E %g %G
    acText = 16u,    // %s %q %Q %w
    acPointer = 32u, // %p
};

template <typename T>
constexpr unsigned argClass()
{
    using U = std::remove_cvref_t<T>;
    using D = std::decay_t<U>;
    unsigned c = 0;
    constexpr bool integral =
        std::is_integral_v<D> || (std::is_enum_v<D> && std::is_convertible_v<D, long long>);
    if constexpr (integral) {
        // Checked by size: the formatter reads an int, a long or a long long
        // from the argument list, and anything narrower than int arrives as int.
        if (sizeof(D) <= sizeof(int))
            c |= acInt;
        if (sizeof(D) == sizeof(long))
            c |= acLong;
        if (sizeof(D) == sizeof(long long))
            c |= acLongLong;
    }
    if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
        c |= acDouble;
    if constexpr (std::is_convertible_v<const U&, const char*>)
        c |= acText;
    if constexpr (std::is_null_pointer_v<D>)
        c |= acPointer;
    if constexpr (std::is_pointer_v<D>) {
        if constexpr (!std::is_function_v<std::remove_pointer_t<D>>)
            c |= acPointer;
    }
    return c;
}

constexpr bool isFlag(char ch)
{
    return ch == '-' || ch == '+' || ch == ' ' || ch == '#' || ch == '0' || ch == '!' || ch == ',';
}

constexpr bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

constexpr CppSQLite3FormatError checkFormat(const char* fmt, const unsigned* classes,
                                            std::size_t count)
{
    std::size_t arg = 0;
    auto take = [&](unsigned wanted) {
        if (arg >= count)
            return CppSQLite3FormatError::tooFewArguments;
        if ((classes[arg++] & wanted) == 0)
            return CppSQLite3FormatError::argumentMismatch;
        return CppSQLite3FormatError::none;
    };
    for (std::size_t i = 0; fmt[i] != '\0'; ++i) {
        if (fmt[i] != '%')
            continue;
        ++i;
        if (fmt[i] == '%')
            continue;
        while (isFlag(fmt[i]))
            ++i;
        if (fmt[i] == '*') {
            if (auto e = take(acInt); e != CppSQLite3FormatError::none)
                return e;
            ++i;
        } else {
            while (isDigit(fmt[i]))
                ++i;
        }
        if (fmt[i] == '.') {
            ++i;
            if (fmt[i] == '*') {
                if (auto e = take(acInt); e != CppSQLite3FormatError::none)
                    return e;
                ++i;
            } else {
                while (isDigit(fmt[i]))
                    ++i;
            }
        }
        int longs = 0;
        while (fmt[i] == 'l' && longs < 2) {
            ++longs;
            ++i;
        }
        unsigned wanted = 0;
        switch (fmt[i]) {
        case '\0':
            return CppSQLite3FormatError::incompleteDirective;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            wanted = longs == 0 ? acInt : longs == 1 ? acLong : acLongLong;
            break;
        case 'c':
            wanted = acInt;
            break;
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            wanted = acDouble;
            break;
        case 's':
        case 'q':
        case 'Q':
        case 'w':
            wanted = acText;
            break;
        case 'p':
            wanted = acPointer;
            break;
        default:
            return CppSQLite3FormatError::unknownConversion;
        }
        if (longs != 0 && wanted != acLong && wanted != acLongLong)
            return CppSQLite3FormatError::unknownConversion;
        if (auto e = take(wanted); e != CppSQLite3FormatError::none)
            return e;
    }
    return arg == count ? CppSQLite3FormatError::none : CppSQLite3FormatError::tooManyArguments;
}

// The result of checking a format against argument types; usable at run time
// as well, which is how the checking itself is tested.
template <typename... Args>
constexpr CppSQLite3FormatError checkFormatFor(const char* fmt)
{
    const unsigned classes[sizeof...(Args) + 1] = {argClass<Args>()..., 0u};
    return checkFormat(fmt, classes, sizeof...(Args));
}

// Reaching one of these while a format is checked during compilation stops the
// build, and the compiler's message names the fault.
inline void format_has_unknown_conversion() {}
inline void format_ends_inside_a_directive() {}
inline void format_has_too_few_arguments() {}
inline void format_has_too_many_arguments() {}
inline void format_argument_does_not_match_conversion() {}

// Hands an argument to the C argument list in the form the formatter reads.
template <typename T>
auto passArg(const T& value)
{
    using D = std::decay_t<T>;
    if constexpr (std::is_convertible_v<const T&, const char*>)
        return static_cast<const char*>(value);
    else if constexpr (std::is_enum_v<D>)
        return static_cast<std::underlying_type_t<D>>(value);
    else if constexpr (std::is_pointer_v<D>)
        return static_cast<const void*>(value);
    else
        return value;
}

} // namespace CppSQLite3FormatDetail

// A format text checked at compile time against the argument types Args.
template <typename... Args>
class CppSQLite3FormatString {
public:
    consteval CppSQLite3FormatString(const char* szFormat) : mszFormat(szFormat)
    {
        using namespace CppSQLite3FormatDetail;
        switch (checkFormatFor<Args...>(szFormat)) {
        case CppSQLite3FormatError::none:
            break;
        case CppSQLite3FormatError::unknownConversion:
            format_has_unknown_conversion();
            break;
        case CppSQLite3FormatError::incompleteDirective:
            format_ends_inside_a_directive();
            break;
        case CppSQLite3FormatError::tooFewArguments:
            format_has_too_few_arguments();
            break;
        case CppSQLite3FormatError::tooManyArguments:
            format_has_too_many_arguments();
            break;
        case CppSQLite3FormatError::argumentMismatch:
            format_argument_does_not_match_conversion();
            break;
        }
    }
    const char* get() const { return mszFormat; }

private:
    const char* mszFormat;
};

// One text made by SQLite's formatter. "%Q" writes a text argument as a quoted
// SQL literal (or NULL for a null pointer), "%q" doubles its quotes, "%w"
// doubles double quotes. The text stays valid until the next format, clear or
// the buffer's end.
class CppSQLite3Buffer {
public:
    CppSQLite3Buffer() : mpBuf(nullptr) {}
    ~CppSQLite3Buffer();
    CppSQLite3Buffer(const CppSQLite3Buffer&) = delete;
    CppSQLite3Buffer& operator=(const CppSQLite3Buffer&) = delete;
    CppSQLite3Buffer(CppSQLite3Buffer&& other) noexcept;
    CppSQLite3Buffer& operator=(CppSQLite3Buffer&& other) noexcept;

    // Replaces the text; returns it (null only when SQLite runs out of memory).
    template <typename... Args>
    const char* format(CppSQLite3FormatString<std::type_identity_t<Args>...> szFormat,
                       const Args&... args)
    {
        return formatChecked(szFormat.get(), CppSQLite3FormatDetail::passArg(args)...);
    }

    void clear();
    const char* text() const { return mpBuf; }
    operator const char*() const { return mpBuf; }

private:
    const char* formatChecked(const char* szFormat, ...);

    char* mpBuf;
};

// Binary data in a text form that holds neither a zero byte nor a single quote,
// so that it fits a quoted SQL text.
class CppSQLite3Binary {
public:
    CppSQLite3Binary() = default;
    ~CppSQLite3Binary();
    CppSQLite3Binary(const CppSQLite3Binary&) = delete;
    CppSQLite3Binary& operator=(const CppSQLite3Binary&) = delete;
    CppSQLite3Binary(CppSQLite3Binary&& other) noexcept;
    CppSQLite3Binary& operator=(CppSQLite3Binary&& other) noexcept;

    void setBinary(const unsigned char* pBuf, int nLen);
    void setEncoded(const unsigned char* pBuf);

    const unsigned char* getEncoded();
    const unsigned char* getBinary();
    int getBinaryLength();

    // A buffer large enough for nLen bytes and for their text form.
    unsigned char* allocBuffer(int nLen);
    void clear();

private:
    unsigned char* mpBuf = nullptr;
    int mnBinaryLen = 0;
    int mnBufferLen = 0;
    int mnEncodedLen = 0;
    bool mbEncoded = false;
};

class CppSQLite3Query {
public:
    CppSQLite3Query();
    CppSQLite3Query(sqlite3* pDB, sqlite3_stmt* pVM, bool bEof, bool bOwnVM = true);
    // Copying takes the statement over; the source is left without one.
    CppSQLite3Query(CppSQLite3Query& rQuery);
    CppSQLite3Query(CppSQLite3Query&& rQuery) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query& rQuery);
    CppSQLite3Query& operator=(CppSQLite3Query&& rQuery) noexcept;
    virtual ~CppSQLite3Query();

    int numFields();

    int fieldIndex(const char* szField);
    const char* fieldName(int nCol);

    const char* fieldDeclType(int nCol);
    const char* fieldDeclType(const char* szField);
    int fieldDataType(int nCol);
    int fieldDataType(const char* szField);

    const char* fieldValue(int nField);
    const char* fieldValue(const char* szField);

    int getIntField(int nField, int nNullValue = 0);
    int getIntField(const char* szField, int nNullValue = 0);

    double getFloatField(int nField, double fNullValue = 0.0);
    double getFloatField(const char* szField, double fNullValue = 0.0);

    const char* getStringField(int nField, const char* szNullValue = "");
    const char* getStringField(const char* szField, const char* szNullValue = "");

    const unsigned char* getBlobField(int nField, int& nLen);
    const unsigned char* getBlobField(const char* szField, int& nLen);

    bool fieldIsNull(int nField);
    bool fieldIsNull(const char* szField);

    bool eof();
    void nextRow();
    void finalize();

private:
    void takeFrom(CppSQLite3Query& rQuery) noexcept;
    void releaseVM() noexcept;
    void checkVM();
    void checkField(int nField);
    void indexColumns();

    sqlite3* mpDB;
    sqlite3_stmt* mpVM;
    bool mbEof;
    int mnCols;
    bool mbOwnVM;
    // Column names to indexes (the first column of a name), made on the
    // first lookup by name: the record classes read every field by name on
    // every row, and asking SQLite for each column's name each time took
    // about a quarter of the time of reading a table.
    std::map<std::string, int, std::less<>> mColumnIndex;
};

class CppSQLite3Table {
public:
    CppSQLite3Table();
    CppSQLite3Table(char** paszResults, int nRows, int nCols);
    // Copying takes the result over; the source is left without one.
    CppSQLite3Table(CppSQLite3Table& rTable);
    CppSQLite3Table(CppSQLite3Table&& rTable) noexcept;
    CppSQLite3Table& operator=(CppSQLite3Table& rTable);
    CppSQLite3Table& operator=(CppSQLite3Table&& rTable) noexcept;
    virtual ~CppSQLite3Table();

    int numFields();
    int numRows();

    const char* fieldName(int nCol);

    const char* fieldValue(int nField);
    const char* fieldValue(const char* szField);

    int getIntField(int nField, int nNullValue = 0);
    int getIntField(const char* szField, int nNullValue = 0);

    double getFloatField(int nField, double fNullValue = 0.0);
    double getFloatField(const char* szField, double fNullValue = 0.0);

    const char* getStringField(int nField, const char* szNullValue = "");
    const char* getStringField(const char* szField, const char* szNullValue = "");

    bool fieldIsNull(int nField);
    bool fieldIsNull(const char* szField);

    void setRow(int nRow);
    void finalize();

private:
    void takeFrom(CppSQLite3Table& rTable) noexcept;
    void checkResults();
    int fieldIndex(const char* szField);

    int mnCols;
    int mnRows;
    int mnCurrentRow;
    char** mpaszResults;
};

class CppSQLite3Statement {
public:
    CppSQLite3Statement();
    CppSQLite3Statement(sqlite3* pDB, sqlite3_stmt* pVM);
    // Copying takes the statement over; the source is left without one.
    CppSQLite3Statement(CppSQLite3Statement& rStatement);
    CppSQLite3Statement(CppSQLite3Statement&& rStatement) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement& rStatement);
    CppSQLite3Statement& operator=(CppSQLite3Statement&& rStatement) noexcept;
    virtual ~CppSQLite3Statement();

    int execDML();
    // The cursor reads this statement without owning it: it is valid until
    // the statement is reset, run again or finalized.
    CppSQLite3Query execQuery();

    // Parameter positions start at 1. Texts and bytes are copied by SQLite.
    void bind(int nParam, const char* szValue);
    void bind(int nParam, int nValue);
    void bind(int nParam, double dValue);
    void bind(int nParam, const unsigned char* blobValue, int nLen);
    void bindNull(int nParam);

    void reset();
    void finalize();

private:
    void takeFrom(CppSQLite3Statement& rStatement) noexcept;
    void releaseVM() noexcept;
    void checkDB();
    void checkVM();

    sqlite3* mpDB;
    sqlite3_stmt* mpVM;
};

class CppSQLite3DB {
public:
    CppSQLite3DB();
    virtual ~CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // A UTF-8 file path (created when missing) or ":memory:".
    void open(const char* szFile);
    // The same with SQLite's open flags (SQLITE_OPEN_READONLY, ...); a file
    // opened without SQLITE_OPEN_CREATE must exist.
    void open(const char* szFile, int nFlags);
    void close();

    bool tableExists(const char* szTable);

    // Runs every statement of the text; the rows changed by the last INSERT,
    // UPDATE or DELETE.
    int execDML(const char* szSQL);
    // The first statement of the text, stepped once.
    CppSQLite3Query execQuery(const char* szSQL);
    // The first column of the first row as a number (a NULL counts as 0).
    int execScalar(const char* szSQL);
    CppSQLite3Table getTable(const char* szSQL);
    CppSQLite3Statement compileStatement(const char* szSQL);

    sqlite3_int64 lastRowId();

    void setBusyTimeout(int nMillisecs);

private:
    sqlite3_stmt* compile(const char* szSQL);
    void checkDB();

    sqlite3* mpDB;
    int mnBusyTimeoutMs;
};

// The text form of nLen bytes into pOut, which must hold 3 + (257 * nLen) / 254
// bytes; returns the text's length without its terminating zero.
int sqlite3_encode_binary(const unsigned char* pIn, int nLen, unsigned char* pOut);
// The bytes of a text form into pOut (which may be pIn); their count, or -1
// when the text is not a valid text form.
int sqlite3_decode_binary(const unsigned char* pIn, unsigned char* pOut);
