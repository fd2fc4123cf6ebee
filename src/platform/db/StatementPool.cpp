// The pool of prepared statements kept for reuse.

#include "platform/db/StatementPool.h"

#include <sqlite3.h>

namespace zel::db {

sqlite3_stmt* StatementPool::take(const QByteArray& sql)
{
    const auto it = idle.find(sql);
    if (it == idle.end() || it->empty())
        return nullptr;
    sqlite3_stmt* stmt = it->back();
    it->pop_back();
    --count;
    return stmt;
}

void StatementPool::give(sqlite3_stmt* stmt)
{
    // The counters are cleared on reading: they describe this run alone.
    const bool bigSort = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_SORT, 1) > 0
        && sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1) > BigSortSteps;
    sqlite3_reset(stmt);
    if (!db || count >= Capacity || bigSort) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_clear_bindings(stmt);
    idle[QByteArray(sqlite3_sql(stmt))].push_back(stmt);
    ++count;
}

void StatementPool::clear()
{
    for (auto& list : idle)
        for (sqlite3_stmt* stmt : list)
            sqlite3_finalize(stmt);
    idle.clear();
    count = 0;
    db = nullptr;
}

} // namespace zel::db
