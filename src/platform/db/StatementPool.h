#pragma once
// Private to the connection's implementation (platform/db): not for use elsewhere.

#include "platform/db/Backend.h"

#include <QByteArray>
#include <QHashFunctions>

#include <memory>
#include <unordered_map>
#include <vector>

namespace zel::db {

// Prepared statements of finished Statements, reset and kept for the next prepare of the same
// SQL text: preparing is the largest part of running a small statement. A cursor that tells it
// is not worth keeping (a SQLite statement whose run sorted many rows: run again after a reset,
// its sort fills the scattered blocks its last run freed and takes about 1.5 times as long,
// while preparing it afresh costs microseconds against such a run) is dropped.
struct StatementPool {
    static constexpr int Capacity = 64;
    bool open = false; // false once the connection closed: nothing is kept any more
    struct TextHash {
        size_t operator()(const QByteArray& text) const { return qHash(text); }
    };
    std::unordered_map<QByteArray, std::vector<std::unique_ptr<Cursor>>, TextHash> idle;
    int count = 0;
    // An idle cursor of this SQL text, or null when there is none.
    std::unique_ptr<Cursor> take(const QByteArray& sql);
    // Takes a finished cursor back: reset and kept, or dropped when the pool is full, its
    // connection is closed or it is not worth keeping.
    void give(std::unique_ptr<Cursor> cursor);
    // Drops every idle cursor; the pool then keeps no more (the connection closes).
    void clear();
};

} // namespace zel::db
