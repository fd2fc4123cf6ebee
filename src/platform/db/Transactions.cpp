// Transactions: nested units of work as savepoints inside one engine transaction.

#include "platform/db/Connection.h"

#include "platform/db/SqliteBackend.h"

namespace zel::db {

void Connection::beginTransaction()
{
    if (!backend_)
        throwError(QString());
    if (transactionDepth_ > 0 && !backend_->inTransaction())
        transactionDepth_ = 0; // the engine rolled back on its own after an error
    // The outermost level is the engine's transaction, each deeper one a savepoint named by the
    // depth before it is raised: the second begin finds 1 and sets zel_level1, which commit and
    // rollback reach from depth 2 as depth - 1.
    if (transactionDepth_ == 0)
        backend_->beginWrite();
    else
        backend_->savepoint(QStringLiteral("zel_level%1").arg(transactionDepth_).toUtf8());
    // Raised only after the backend call, so a begin that throws leaves the depth unchanged.
    ++transactionDepth_;
}

void Connection::commit()
{
    if (!backend_ || transactionDepth_ == 0)
        throw DbError(QStringLiteral("No transaction is active"));
    if (!backend_->inTransaction()) {
        transactionDepth_ = 0;
        throw DbError(QStringLiteral("The transaction was rolled back after an error"));
    }
    if (transactionDepth_ == 1)
        backend_->commit();
    else
        backend_->release(QStringLiteral("zel_level%1").arg(transactionDepth_ - 1).toUtf8());
    --transactionDepth_;
}

void Connection::rollback()
{
    if (!backend_ || transactionDepth_ == 0)
        throw DbError(QStringLiteral("No transaction is active"));
    // The work is already undone, which is what the caller wants here; commit has to throw in the
    // same state, because its changes are lost.
    if (!backend_->inTransaction()) {
        transactionDepth_ = 0;
        return;
    }
    if (transactionDepth_ == 1) {
        backend_->rollback();
    } else {
        const QByteArray name = QStringLiteral("zel_level%1").arg(transactionDepth_ - 1).toUtf8();
        // Rolling back to a savepoint leaves it open; the release ends it.
        backend_->rollbackTo(name);
        backend_->release(name);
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
    return backend_ && backend_->inTransaction();
}

} // namespace zel::db
