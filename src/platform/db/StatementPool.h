#pragma once
// Private to the connection's implementation (platform/db): not for use elsewhere.

#include <QByteArray>
#include <QHash>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zel::db {

// Prepared statements of finished Statements, reset and kept for the next prepare of the same
// SQL text: preparing is the largest part of running a small statement. A statement whose run
// sorted a large number of rows is not kept: run again after a reset, its sort fills the
// scattered blocks its last run freed and takes about 1.5 times as long, while preparing it
// afresh costs microseconds against such a run.
struct StatementPool {
    static constexpr int Capacity = 64;
    static constexpr int BigSortSteps = 100000; // virtual-machine steps of a run that sorted
    sqlite3* db = nullptr;
    QHash<QByteArray, std::vector<sqlite3_stmt*>> idle;
    int count = 0;

    // An idle statement of this SQL text, or null when there is none.
    sqlite3_stmt* take(const QByteArray& sql);
    // Takes a finished statement back: reset and kept, or finalized when the pool is full, its
    // connection is closed or its run was a large sort.
    void give(sqlite3_stmt* stmt);
    // Finalizes every idle statement; the pool then keeps no more (the connection closes).
    void clear();
};

} // namespace zel::db
