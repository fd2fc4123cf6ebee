#pragma once
// Writes single rows of one table for a dataset: an update or a delete by rowid, an insert,
// and the read-back of an inserted row's generated values. Values are always bound as
// parameters. The statements are prepared once per column set and reused, so appending many
// rows costs about what a hand-prepared insert costs. Each statement outside a transaction is
// its own durable commit.

#include "platform/db/DbTypes.h"
#include "platform/db/RowStore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace zel::db {

class Connection;

class RowWriter {
public:
    explicit RowWriter(Connection* connection = nullptr) : conn_(connection) {}
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void setConnection(Connection* connection);
    // Finalizes every prepared statement.
    void clear();

    // Each throws DbError with the database's message.
    //
    // update and remove write only where the row still holds what was read: `checked` names the
    // columns compared and `originals` their values as read (compared byte for byte, so a change
    // of letter case or trailing blanks counts). They return the number of rows changed: 0 when
    // the row is gone or another writer changed one of those columns since.
    int update(const QString& table, const QStringList& columns, const QVariantList& values,
               qint64 rowid, const QStringList& checked = {}, const std::vector<RowStore::Cell>& originals = {});
    qint64 insert(const QString& table, const QStringList& columns, const QVariantList& values);
    // The same for callers that append many rows: the statement for a column list, valid while
    // generation() stays the same, then run with values already converted to cells.
    sqlite3_stmt* insertStatement(const QString& table, const QStringList& columns);
    // The statement that inserts `rows` rows at once (their values one row after the other).
    sqlite3_stmt* insertStatement(const QString& table, const QStringList& columns, int rows);
    // The number of rows whose rowid lies between first and last.
    qint64 rowsBetween(const QString& table, qint64 first, qint64 last);
    qint64 insert(sqlite3_stmt* statement, const RowStore::Cell* const* values, int count);
    quint64 generation() const { return generation_; }
    int remove(const QString& table, qint64 rowid, const QStringList& checked = {},
               const std::vector<RowStore::Cell>& originals = {});
    // Values of the given columns of one row (qint64, double, QString, QByteArray or invalid
    // for Null); empty when the row does not exist.
    QVariantList read(const QString& table, const QStringList& columns, qint64 rowid);

private:
    sqlite3* db();
    sqlite3_stmt* statement(const QString& sql);
    void bind(sqlite3_stmt* st, int index, const QVariant& value);
    void bind(sqlite3_stmt* st, int index, const RowStore::Cell& c, bool staticBytes);
    [[noreturn]] void fail(sqlite3_stmt* st);
    void run(sqlite3_stmt* st);
    // " WHERE rowid=? AND c IS ? COLLATE BINARY ...", and its values bound from `first` on.
    static QString rowCondition(const QStringList& checked);
    void bindCondition(sqlite3_stmt* st, int first, qint64 rowid, const std::vector<RowStore::Cell>& originals);

    Connection* conn_ = nullptr;
    sqlite3* preparedOn_ = nullptr;
    QHash<QString, sqlite3_stmt*> cache_;          // by SQL text
    QHash<QString, sqlite3_stmt*> insertCache_;    // inserts by table and column list
    quint64 generation_ = 0;                       // one more each time the statements go
};

} // namespace zel::db
