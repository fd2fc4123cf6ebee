#pragma once
// Writes single rows of one table for a dataset: an update or a delete by the table's row key
// (Backend::rowKey: rowid on the file), an insert, and the read-back of an inserted row's
// generated values. Values are always bound as parameters. The statements are prepared once per column set and reused, so appending many
// rows costs about what a hand-prepared insert costs. Each statement outside a transaction is
// its own durable commit.

#include "platform/db/Backend.h"
#include "platform/db/DbTypes.h"
#include "platform/db/RowStore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <unordered_map>

namespace zel::db {

class Connection;

class RowWriter {
public:
    explicit RowWriter(Connection* connection = nullptr) : conn_(connection) {}
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void setConnection(Connection* connection);
    // Drops every prepared statement.
    void clear();

    // Each throws DbError with the database's message.
    //
    // update and remove write only where the row still holds what was read: `checked` names the
    // columns compared and `originals` their values as read (compared byte for byte, so a change
    // of letter case or trailing blanks counts; on the server a value is taken as its column
    // stores it, so that the row just written by this writer is not another's change). They return the number of rows changed: 0 when
    // the row is gone or another writer changed one of those columns since.
    int update(const QString& table, const QStringList& columns, const QVariantList& values, qint64 rowid,
               const QStringList& checked = {}, const std::vector<RowStore::Cell>& originals = {});
    qint64 insert(const QString& table, const QStringList& columns, const QVariantList& values);
    // The same for callers that append many rows: the statement for a column list, valid while
    // generation() stays the same, then run with values already converted to cells.
    Cursor* insertStatement(const QString& table, const QStringList& columns);
    // The statement that inserts `rows` rows at once (their values one row after the other).
    Cursor* insertStatement(const QString& table, const QStringList& columns, int rows);
    // The number of rows whose row key lies between first and last.
    qint64 rowsBetween(const QString& table, qint64 first, qint64 last);
    // Returns the key of the (last) row inserted.
    qint64 insert(Cursor* statement, const RowStore::Cell* const* values, int count);
    // Appends `rows` rows in one bulk write where the library has one (COPY on the server):
    // `values` row after row, in the order of `columns`; `statement` is insertStatement(table,
    // columns). Returns each row's key in order; empty when there is no bulk write here, and
    // then nothing was written.
    std::vector<qint64> insertRows(const QString& table, const QStringList& columns, const Cursor* statement,
                                   const RowStore::Cell* const* values, int rows);
    // The rows that the last insert, update or delete changed.
    qint64 changed() const { return changed_; }
    quint64 generation() const { return generation_; }
    int remove(const QString& table, qint64 rowid, const QStringList& checked = {},
               const std::vector<RowStore::Cell>& originals = {});
    // Values of the given columns of one row (qint64, double, QString, QByteArray or invalid
    // for Null); empty when the row does not exist.
    QVariantList read(const QString& table, const QStringList& columns, qint64 rowid);

private:
    Backend& backend();
    Cursor* statement(const QString& sql);
    static void bind(Cursor* st, int index, const RowStore::Cell& c);
    void run(Cursor* st);
    // " WHERE rowid=?n AND c IS ?m COLLATE BINARY ..." (the server's row key and IS NOT
    // DISTINCT FROM there), its parameters numbered from `first` on.
    QString rowCondition(const QString& table, const QStringList& checked, int first);
    static void bindCondition(Cursor* st, int first, qint64 rowid, const std::vector<RowStore::Cell>& originals);
    // On the server: the columns of a table whose type changes a value as it is stored (a
    // numeric's scale, a time's fractions of a second), with that type, "numeric(19,4)".
    QHash<QString, QString> storedTypes(const QString& table);

    Connection* conn_ = nullptr;
    const Backend* preparedOn_ = nullptr;
    std::unordered_map<QString, std::unique_ptr<Cursor>> cache_; // by SQL text
    QHash<QString, Cursor*> insertCache_;                        // inserts by table and column list
    QHash<QString, QHash<QString, QString>> storedTypes_;        // by table, read once
    quint64 generation_ = 0;                                     // one more each time the statements go
    qint64 changed_ = 0;
};

} // namespace zel::db
