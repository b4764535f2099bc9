#include "DirectAccBase.h"

#include "TraceSystem.h"

#include <wx/filefn.h>
#include <wx/thread.h>

#include <cstdlib>
#include <cstring>

// One error trace line, written where the failure was caught so that the line
// names the operation and its source line.
#define DIRECTACC_TRACE_ERROR(message)                                                             \
    TraceSystem::GetInstance()->LogMessage(static_cast<unsigned long>(wxThread::GetCurrentId()),   \
                                           __FILE__, __PRETTY_FUNCTION__, __LINE__, TS_ERROR,      \
                                           (message))

#define DIRECTACC_TRACE_EXCEPTION(e)                                                               \
    DIRECTACC_TRACE_ERROR(                                                                         \
        wxString::Format("%d : %s", (e).errorCode(), wxString::FromUTF8((e).errorMessage())))

namespace {

const char kInMemory[] = ":memory:";

// Statement texts and paths go to SQLite as 7-bit ASCII: the queue's
// statements are plain ASCII, and a stray character becomes "_" rather than
// an encoding SQLite would have to guess.
wxScopedCharBuffer toSqliteText(const wxString& text)
{
    return text.ToAscii('_');
}

void bindParams(CppSQLite3Statement& statement, const VParamList* params)
{
    if (!params)
        return;
    int position = 1;
    for (int32_t value : *params)
        statement.bind(position++, static_cast<int>(value));
}

} // namespace

DirectAccBase::DirectAccBase() = default;

DirectAccBase::~DirectAccBase()
{
    Release();
}

bool DirectAccBase::Init(const wxString& path, bool deleteFirst)
{
    // Statements of an earlier connection would otherwise keep their numbers
    // and run against that connection instead of the new one.
    Release();
    const wxScopedCharBuffer file = toSqliteText(path);
    try {
        // The file deleted is the one SQLite is about to open (the ASCII
        // form of the path); ":memory:" names no file at all.
        if (deleteFirst && std::strcmp(file.data(), kInMemory) != 0) {
            const wxString target = wxString::FromAscii(file.data());
            // Opening the old file after a failed delete would hand back the
            // old content to a caller that asked for a fresh database.
            if (wxFileExists(target) && !wxRemoveFile(target))
                throw CppSQLite3Exception(CPPSQLITE_ERROR,
                                          "Unable to delete the database file before opening it");
        }
        m_db.open(file.data());
        return true;
    } catch (const CppSQLite3Exception& e) {
        // A failed open may leave a handle that only close() may use.
        m_db.close();
        DIRECTACC_TRACE_EXCEPTION(e);
        return false;
    }
}

void DirectAccBase::AddCompiledStatement(int32_t number, const wxString& sql)
{
    if (m_statements.find(number) != m_statements.end())
        return;
    try {
        CppSQLite3Statement statement = m_db.compileStatement(toSqliteText(sql).data());
        m_statements.emplace(number, std::move(statement));
    } catch (const CppSQLite3Exception& e) {
        DIRECTACC_TRACE_EXCEPTION(e);
    }
}

int32_t DirectAccBase::ExecDML(const wxString& sql)
{
    try {
        return m_db.execDML(toSqliteText(sql).data());
    } catch (const CppSQLite3Exception& e) {
        DIRECTACC_TRACE_EXCEPTION(e);
        return -1;
    }
}

int32_t DirectAccBase::ExecDML(int32_t number, const VParamList* params)
{
    const auto it = m_statements.find(number);
    if (it == m_statements.end())
        return -1;
    try {
        CppSQLite3Statement& statement = it->second;
        bindParams(statement, params);
        const int changed = statement.execDML();
        statement.reset();
        return changed;
    } catch (const CppSQLite3Exception& e) {
        DIRECTACC_TRACE_EXCEPTION(e);
        return -1;
    }
}

CppSQLite3Query DirectAccBase::ExecQuery(const wxString& sql)
{
    try {
        return m_db.execQuery(toSqliteText(sql).data());
    } catch (const CppSQLite3Exception& e) {
        DIRECTACC_TRACE_EXCEPTION(e);
        return CppSQLite3Query();
    }
}

CppSQLite3Query DirectAccBase::ExecQuery(int32_t number, const VParamList* params)
{
    const auto it = m_statements.find(number);
    if (it == m_statements.end())
        return CppSQLite3Query();
    try {
        CppSQLite3Statement& statement = it->second;
        statement.reset();
        bindParams(statement, params);
        return statement.execQuery();
    } catch (const CppSQLite3Exception& e) {
        DIRECTACC_TRACE_EXCEPTION(e);
        return CppSQLite3Query();
    }
}

int32_t DirectAccBase::ExecScalar(const wxString& sql)
{
    try {
        return m_db.execScalar(toSqliteText(sql).data());
    } catch (const CppSQLite3Exception& e) {
        DIRECTACC_TRACE_EXCEPTION(e);
        return -1;
    }
}

int32_t DirectAccBase::ExecScalar(int32_t number, const VParamList* params)
{
    bool haveValue = false;
    int32_t value = -1;
    {
        CppSQLite3Query cursor = ExecQuery(number, params);
        try {
            if (!cursor.eof() && cursor.numFields() > 0) {
                const char* text = cursor.fieldValue(0);
                value = text ? std::atoi(text) : 0;
                haveValue = true;
            }
        } catch (const CppSQLite3Exception&) {
            // Only a cursor without statement throws here: the query did not
            // run (a number not registered, or a failure already traced).
        }
        cursor.finalize();
    }
    if (!haveValue) {
        DIRECTACC_TRACE_ERROR(
            "Invalid precompiled scalar query: no result set or no fileds in result.");
        return -1;
    }
    // A statement left on its first row keeps a read transaction open, which
    // would hold off every other writer to a database file until the number
    // is used again. The value is already copied, so the statement can go
    // back to its start.
    try {
        m_statements.at(number).reset();
    } catch (const CppSQLite3Exception& e) {
        DIRECTACC_TRACE_EXCEPTION(e);
    }
    return value;
}

void DirectAccBase::Release()
{
    // Statements go before the connection: SQLite cannot close a connection
    // that still has live statements.
    for (auto& entry : m_statements) {
        try {
            entry.second.finalize();
        } catch (const CppSQLite3Exception& e) {
            DIRECTACC_TRACE_EXCEPTION(e);
        }
    }
    m_statements.clear();
    m_db.close();
}
