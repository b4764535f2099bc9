#pragma once
// Writing a list of records back to a table that several applications share
// (servers, proxies). Each row belongs to an application; the owner's
// sharing value in TApplications says whether other applications see its
// rows and may rewrite them.
//
// The rows this application manages -- its own, and the rows of owners whose
// value lets others see (0x44) and rewrite (0x66) them -- are updated from the
// entry with the same id, or deleted when no entry has it. Entries that are
// not stored yet are inserted under the next free id. Everything runs in one
// immediate transaction: on any failure it is rolled back, the ids handed
// out in this call are taken back, and the write answers false.

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

struct SharedListTable {
    const char* table;
    const char* idColumn;
    // The owner's sharing value, a column of TApplications.
    const char* sharesColumn;
};

// `idOf` is the entry's id member; an entry is not stored yet when `isNew`
// says so. `write(entry, id, insert)` runs the INSERT (insert true) or the
// UPDATE of the entry under `id`.
template <class Entry, class IsNew, class Write>
bool WriteSharedList(SharedSettsDB& db, int appId, const SharedListTable& t,
                     std::vector<Entry>& entries, int Entry::*idOf, IsNew isNew, Write write)
{
    constexpr int kSharedMask = 0x44;
    constexpr int kWritableMask = 0x66;

    if (!db.BeginImmediateTransaction())
        return false;

    std::vector<size_t> numbered; // entries that got an id in this call
    const auto fail = [&]() {
        db.FinalizeQuery();
        db.RollbackTransaction();
        for (size_t i : numbered)
            entries[i].*idOf = -1;
        return false;
    };

    struct Stored {
        int id;
        int app;
        int shares;
    };
    std::vector<Stored> stored;
    CppSQLite3Buffer sql;
    sql.format("SELECT %s, %s, %s FROM %s JOIN %s USING( %s )", t.idColumn, "IDApp", t.sharesColumn,
               t.table, "TApplications", "IDApp");
    if (!db.ExecQuery(t.table, sql.text()))
        return fail();
    while (!db.EndOfQuery()) {
        stored.push_back({db.GetIntFieldQuery(t.idColumn, 0), db.GetIntFieldQuery("IDApp", 0),
                          db.GetIntFieldQuery(t.sharesColumn, 0)});
        db.NextRowQuery();
    }
    db.FinalizeQuery();

    // The first entry of each id. Looked up per stored row, a search through
    // the list made rewriting a few thousand records take quadratic time.
    std::unordered_map<int, const Entry*> byId;
    byId.reserve(entries.size());
    for (const Entry& e : entries)
        byId.emplace(e.*idOf, &e);

    for (const Stored& row : stored) {
        const bool listed = row.app == appId || (row.shares & kSharedMask) != 0;
        const bool writable = row.app == appId || (row.shares & kWritableMask) != 0;
        if (!listed || !writable)
            continue;
        const auto found = byId.find(row.id);
        const Entry* entry = found == byId.end() ? nullptr : found->second;
        bool ok;
        if (entry) {
            ok = write(*entry, row.id, false);
        } else {
            CppSQLite3Buffer del;
            del.format("DELETE FROM %s WHERE %s=%d", t.table, t.idColumn, row.id);
            ok = db.ExecDML(del.text());
        }
        if (!ok)
            return fail();
    }

    for (size_t i = 0; i < entries.size(); ++i) {
        if (!isNew(entries[i]))
            continue;
        // MAX gives a row even for an empty table, so the sentinel can only
        // mean that the query failed.
        CppSQLite3Buffer top;
        top.format("SELECT IFNULL(MAX(%s), 0) FROM %s", t.idColumn, t.table);
        const int largest = db.ExecScalar(top.text(), INT_MIN);
        if (largest == INT_MIN || largest == INT_MAX)
            return fail();
        if (!write(entries[i], largest + 1, true))
            return fail();
        entries[i].*idOf = largest + 1;
        numbered.push_back(i);
    }

    if (!db.CommitTransaction())
        return fail();
    return true;
}
