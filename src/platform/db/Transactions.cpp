// Transactions: nested units of work as savepoints inside one engine transaction.

#include "platform/db/Connection.h"

#include <sqlite3.h>

namespace zel::db {

void Connection::beginTransaction()
{
    if (!db_)
        throwError(QString());
    if (transactionDepth_ > 0 && sqlite3_get_autocommit(db_))
        transactionDepth_ = 0; // the engine rolled back on its own after an error
    if (transactionDepth_ == 0)
        exec("BEGIN IMMEDIATE", QString());
    else
        exec(QStringLiteral("SAVEPOINT zel_level%1").arg(transactionDepth_).toUtf8(), QString());
    ++transactionDepth_;
}

void Connection::commit()
{
    if (!db_ || transactionDepth_ == 0)
        throw DbError(QStringLiteral("No transaction is active"));
    if (sqlite3_get_autocommit(db_)) {
        transactionDepth_ = 0;
        throw DbError(QStringLiteral("The transaction was rolled back after an error"));
    }
    if (transactionDepth_ == 1)
        exec("COMMIT", QString());
    else
        exec(QStringLiteral("RELEASE zel_level%1").arg(transactionDepth_ - 1).toUtf8(), QString());
    --transactionDepth_;
}

void Connection::rollback()
{
    if (!db_ || transactionDepth_ == 0)
        throw DbError(QStringLiteral("No transaction is active"));
    if (sqlite3_get_autocommit(db_)) {
        transactionDepth_ = 0;
        return;
    }
    if (transactionDepth_ == 1) {
        exec("ROLLBACK", QString());
    } else {
        const QByteArray name = QStringLiteral("zel_level%1").arg(transactionDepth_ - 1).toUtf8();
        exec("ROLLBACK TO " + name, QString());
        exec("RELEASE " + name, QString());
    }
    --transactionDepth_;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        connection_.rollback();
    } catch (const DbError&) {
        // The connection was closed or the engine already rolled back.
    }
}

void Transaction::commit()
{
    done_ = true;
    connection_.commit();
}

bool Connection::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

} // namespace zel::db
