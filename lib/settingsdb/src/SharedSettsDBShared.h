#pragma once
// What the settings store's two halves share: the names of the global
// settings that describe its keys and the texts of its diagnostics.

#include "CppSQLite3.h"
#include "SqlRedaction.h"

#include <string>

namespace settsdb {

constexpr const char* kUsesPassword = "UsesPassword";
constexpr const char* kEncryptionKey = "EncryptionKey";

inline std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// The exception's message for a diagnostic: as SQLite wrote it, except a
// piece of the statement it may quote.
inline std::string message(const CppSQLite3Exception& e)
{
    return RedactSqliteMessage(e.errorMessage());
}

} // namespace settsdb
