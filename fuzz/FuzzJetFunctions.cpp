// Jet's functions and operators: the input is an expression, run as "select <expr> from t" on an
// in-memory library whose one row holds a value of each kind. Each statement runs inside a
// transaction that is rolled back, so every input sees the same library.

#include "platform/db/Connection.h"

#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <cstdint>

using namespace zel::db;

namespace {

int progressCalls = 0; // progress handler calls in the current statement

Connection& library()
{
    static Connection db;
    static bool ready = [] {
        db.openFile(QStringLiteral(":memory:"), true);
        db.execute(QStringLiteral("create table t (s varchar(50), n float, i integer, d datetime,"
                                  " b bit, c currency, m memo)"));
        db.execute(QStringLiteral("insert into t values ('张三 abc ', 1234.5, -7,"
                                  " '2018-01-05 10:20:30', -1, 3.25, null)"));
        // Bounds so that an input can neither build a huge value nor loop for long.
        sqlite3_limit(zel::db::nativeHandle(db), SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_progress_handler(
            zel::db::nativeHandle(db), 10000, [](void*) { return int(++progressCalls > 100); }, nullptr);
        return true;
    }();
    (void)ready;
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Connection& db = library();
    const QString expr = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    progressCalls = 0;
    db.beginTransaction();
    try {
        Statement st = db.prepare(QStringLiteral("select ") + expr + QStringLiteral(" from t"));
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                st.value(i);
        }
    } catch (const DbError&) {
    }
    db.rollback();
    return 0;
}
