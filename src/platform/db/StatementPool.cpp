// The pool of prepared statements kept for reuse.

#include "platform/db/StatementPool.h"

namespace zel::db {

std::unique_ptr<Cursor> StatementPool::take(const QByteArray& sql)
{
    const auto it = idle.find(sql);
    // An emptied list stays in the map under its text, so a key that is found may still hold no
    // cursor.
    if (it == idle.end() || it->second.empty())
        return nullptr;
    std::unique_ptr<Cursor> cursor = std::move(it->second.back());
    it->second.pop_back();
    --count;
    return cursor;
}

void StatementPool::give(std::unique_ptr<Cursor> cursor)
{
    const bool keep = cursor->worthKeeping();
    cursor->reset();
    if (!open || count >= Capacity || !keep)
        return;
    cursor->clearBindings();
    // std::move is only a cast here: the key is read from the cursor before push_back takes it
    // over.
    idle[cursor->sql()].push_back(std::move(cursor));
    ++count;
}

void StatementPool::clear()
{
    idle.clear();
    count = 0;
    open = false;
}

} // namespace zel::db
