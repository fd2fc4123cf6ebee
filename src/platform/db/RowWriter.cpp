/*
 * Builds and runs the statements that read, insert, update and delete single rows by their key,
 * and passes bulk inserts on to the server backend. Statement texts are prepared once and kept in
 * a cache that belongs to one Backend. Each operation takes its cursor from there, binds cells
 * that only view their bytes, steps to the end and leaves the cursor rewound for the next run.
 * Writes record the number of rows changed in changed_; the reading methods leave it alone.
 * Updates and deletes can also require that the row still holds given values.
 */
#include "platform/db/RowWriter.h"

#include "platform/db/Connection.h"
#include "platform/db/PgBackend.h"
#include "platform/db/RowKey.h"
#include "platform/db/RowStore.h"

namespace zel::db {

using internal::onServer;
using internal::parameterMark;

namespace {

// Reaching this many drops the whole cache, not just the oldest entry; see statement().
constexpr int MaxCachedStatements = 64;

QString quoted(const QString& name)
{
    return quotedName(name);
}

// Back before the first row with no values bound, whatever way a run ends: the cursor views
// the values bound, which do not outlive the call.
struct WriterRunEnd {
    Cursor* st;
    ~WriterRunEnd()
    {
        // A destructor that lets an exception out ends the program, and this one may run while a
        // DbError from the same run is already on its way up.
        try {
            st->reset();
            st->clearBindings();
        } catch (...) {
        }
    }
};

} // namespace

RowWriter::~RowWriter()
{
    clear();
}

// Setting the same connection again keeps the prepared statements; whether it was reopened
// meanwhile is noticed by backend() on the next use.
void RowWriter::setConnection(Connection* connection)
{
    if (connection != conn_)
        clear();
    conn_ = connection;
}

// cache_ owns the cursors and insertCache_ holds plain pointers to the same ones, so the two are
// emptied together. Cursors handed out earlier by insertStatement() die here as well, which the
// new generation_ number marks.
void RowWriter::clear()
{
    cache_.clear();
    insertCache_.clear();
    storedTypes_.clear();
    preparedOn_ = nullptr;
    ++generation_;
}

// Every operation comes through here, so a closed connection ends in a DbError and a changed
// backend empties the caches before a cursor is looked up in them.
Backend& RowWriter::backend()
{
    if (!conn_ || !conn_->isOpen())
        throw DbError(QStringLiteral("数据库连接没有打开"));
    Backend& b = conn_->backend();
    if (&b != preparedOn_) {
        // The connection was reopened: statements of the old library are of no use.
        clear();
        preparedOn_ = &b;
    }
    return b;
}

// The cursor returned stays owned by the cache and is good until the next clear(). It can be bound
// at once because the run before it ended with WriterRunEnd.
Cursor* RowWriter::statement(const QString& sql)
{
    Backend& b = backend();
    auto it = cache_.find(sql);
    if (it != cache_.end())
        return it->second.get();
    // With 64 texts cached, the 65th new one empties the cache and becomes its first entry. This
    // happens before the new statement is prepared, so the pointer returned is not among those
    // dropped.
    if (cache_.size() >= size_t(MaxCachedStatements)) {
        clear();
        // clear() has set this to null; left so, the next backend() call would take the backend
        // for a new one and destroy the statement prepared below.
        preparedOn_ = &b;
    }
    std::unique_ptr<Cursor> st = b.prepare(sql.toUtf8());
    Cursor* raw = st.get();
    cache_.emplace(sql, std::move(st));
    return raw;
}

// Bytes are viewed, not copied: they must live until the run ends (WriterRunEnd).
void RowWriter::bind(Cursor* st, int index, const RowStore::Cell& c)
{
    // Marks count from 1. A Text cell must hold UTF-8, as from RowStore::cell() or cellOf(), not
    // the packed form that packedCell() gives.
    switch (c.cls) {
    case StorageClass::Null:
        st->bindNull(index);
        break;
    case StorageClass::Integer:
        st->bindInt(index, c.i);
        break;
    case StorageClass::Real:
        st->bindReal(index, c.r);
        break;
    case StorageClass::Text:
        st->bindText(index, c.bytes);
        break;
    case StorageClass::Blob:
        st->bindBlob(index, c.bytes);
        break;
    }
}

// Steps through any rows the statement returns without reading them, and takes the count before
// the caller's WriterRunEnd resets the cursor.
void RowWriter::run(Cursor* st)
{
    while (st->step()) {
    }
    changed_ = st->rowsChanged();
}

// The key takes mark `first` and the checked columns the marks after it: with first = 4 and two
// columns, the key is 4 and the columns are 5 and 6. Both comparison operators count Null as equal
// to Null, where a plain = would find no row for a cell that was Null.
QString RowWriter::rowCondition(const QString& table, const QStringList& checked, int first)
{
    const Backend& b = backend();
    QString sql = QStringLiteral(" WHERE ") + internal::rowKeySql(b, table) + u'=' + parameterMark(b, first);
    // Compared byte for byte: on the file past the column's collation, on the server by its
    // type's equality (a deterministic collation compares the bytes).
    const QString same = onServer(b) ? QStringLiteral(" IS NOT DISTINCT FROM ") : QStringLiteral(" IS ");
    const QString collate = onServer(b) ? QString() : QStringLiteral(" COLLATE BINARY");
    // The server rounds a value to its column's scale or precision as it stores it: the value as
    // read (or as this writer wrote it) is compared rounded alike, or a row just posted would
    // look changed by another user.
    const QHash<QString, QString> types = onServer(b) && !checked.isEmpty() ? storedTypes(table)
                                                                            : QHash<QString, QString>();
    for (qsizetype i = 0; i < checked.size(); ++i) {
        const QString mark = parameterMark(b, first + 1 + int(i));
        const auto type = types.constFind(checked[i]);
        // For a numeric(10,2) column the mark is wrapped in a cast to that type, so a checked
        // value of 1.239 is compared as 1.24.
        sql += QStringLiteral(" AND ") + quoted(checked[i]) + same
            + (type == types.constEnd() ? mark : QStringLiteral("CAST(%1 AS %2)").arg(mark, *type)) + collate;
    }
    return sql;
}

// Maps column names to their full type, for columns of the listed types declared with a precision
// or scale (atttypmod >= 0); other columns are absent and compared without a cast. The answer is
// remembered for each table until clear(), an empty one too.
QHash<QString, QString> RowWriter::storedTypes(const QString& table)
{
    const auto known = storedTypes_.constFind(table);
    if (known != storedTypes_.constEnd())
        return *known;
    Cursor* st = statement(QStringLiteral(
        "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
        "WHERE a.attrelid = pg_catalog.to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped AND a.atttypmod >= 0 "
        "AND a.atttypid IN ('numeric'::regtype, 'timestamp'::regtype, 'timestamptz'::regtype, 'time'::regtype, "
        "'timetz'::regtype, 'interval'::regtype)"));
    // to_regclass reads its argument as an SQL identifier, so the name is passed quoted; unquoted
    // capitals would be folded to lower case. A name it cannot find gives Null, and so no rows.
    const QByteArray name = quoted(table).toUtf8();
    const WriterRunEnd end{st};
    st->bindText(1, name);
    QHash<QString, QString> types;
    while (st->step()) {
        const QByteArrayView column = st->bytes(0);
        const QByteArrayView type = st->bytes(1);
        types.insert(QString::fromUtf8(column.data(), column.size()), QString::fromUtf8(type.data(), type.size()));
    }
    storedTypes_.insert(table, types);
    return types;
}

// Fills the marks in the order rowCondition() numbered them: the key first, then one original for
// each checked column.
void RowWriter::bindCondition(Cursor* st, int first, qint64 rowid, const std::vector<RowStore::Cell>& originals)
{
    st->bindInt(first, rowid);
    for (size_t i = 0; i < originals.size(); ++i)
        bind(st, first + 1 + int(i), originals[i]); // the store holds them through the run
}

// Returns 0 when no row has the key or a checked column no longer holds its original. Columns and
// values must be equally many, since the SET marks are counted from the one and the key's mark
// from the other: three values take marks 1 to 3, the key 4, two checked columns 5 and 6.
int RowWriter::update(const QString& table, const QStringList& columns, const QVariantList& values, qint64 rowid,
                      const QStringList& checked, const std::vector<RowStore::Cell>& originals)
{
    Q_ASSERT(size_t(checked.size()) == originals.size());
    const Backend& b = backend();
    QString sql = QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i)
            sql += QStringLiteral(", ");
        sql += quoted(columns[i]) + u'=' + parameterMark(b, int(i) + 1);
    }
    // May itself run a query through statement() and so empty the cache; the cursor is therefore
    // fetched only once the text is complete.
    sql += rowCondition(table, checked, int(values.size()) + 1);
    Cursor* st = statement(sql);
    std::vector<QByteArray> holders(size_t(values.size()));
    // Declared after holders, so it is destroyed first: the cursor lets go of the bytes before
    // they are freed.
    const WriterRunEnd end{st};
    for (qsizetype i = 0; i < values.size(); ++i)
        bind(st, int(i) + 1, RowStore::cellOf(values[i], holders[size_t(i)]));
    bindCondition(st, int(values.size()) + 1, rowid, originals);
    run(st);
    return int(changed_);
}

qint64 RowWriter::insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    Cursor* st = insertStatement(table, columns);
    std::vector<QByteArray> holders(size_t(values.size()));
    const WriterRunEnd end{st};
    for (qsizetype i = 0; i < values.size(); ++i)
        bind(st, int(i) + 1, RowStore::cellOf(values[i], holders[size_t(i)]));
    run(st);
    // The key is read before `end` resets the cursor, as locals are destroyed only after the
    // return value is computed.
    return backend().lastInsertKey();
}

Cursor* RowWriter::insertStatement(const QString& table, const QStringList& columns)
{
    return insertStatement(table, columns, 1);
}

// The row count is part of the key because the text differs with it: each further row adds its own
// group of marks.
Cursor* RowWriter::insertStatement(const QString& table, const QStringList& columns, int rows)
{
    // Appends repeat the same column list: look the statement up by it before building text.
    const QString key = table + u'\n' + QString::number(rows) + u'\n' + columns.join(u'\n');
    const Backend& b = backend(); // first: a reopened connection drops the cached statements
    if (Cursor* st = insertCache_.value(key))
        return st;
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table);
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QString names;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i)
                names += QStringLiteral(", ");
            names += quoted(columns[i]);
        }
        sql += QStringLiteral(" (") + names + QStringLiteral(") VALUES ");
        // Marks run on from row to row: two rows of three columns use 1 to 3 and 4 to 6.
        int mark = 0;
        for (int r = 0; r < rows; ++r) {
            sql += r ? QStringLiteral(", (") : QStringLiteral("(");
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (i)
                    sql += QStringLiteral(", ");
                sql += parameterMark(b, ++mark);
            }
            sql += u')';
        }
    }
    // The server tells the keys it gave the rows (Backend::lastInsertKey) when asked for them.
    if (onServer(b))
        sql += QStringLiteral(" RETURNING ") + internal::rowKeySql(b, table);
    Cursor* st = statement(sql);
    // Entered only after statement(), which may have emptied both caches to make room.
    insertCache_.insert(key, st);
    return st;
}

// Both ends count: 5 to 7 covers three keys, and first greater than last gives 0.
qint64 RowWriter::rowsBetween(const QString& table, qint64 first, qint64 last)
{
    const Backend& b = backend();
    const QString rowKey = internal::rowKeySql(b, table);
    Cursor* st = statement(QStringLiteral("SELECT count(*) FROM ") + quoted(table) + QStringLiteral(" WHERE ") + rowKey
                           + QStringLiteral(" BETWEEN ") + parameterMark(b, 1) + QStringLiteral(" AND ")
                           + parameterMark(b, 2));
    const WriterRunEnd end{st};
    st->bindInt(1, first);
    st->bindInt(2, last);
    if (!st->step())
        throw DbError(QStringLiteral("count(*) gave no row"));
    return st->int64(0);
}

// For a caller that keeps the cursor of insertStatement() over many rows. The cursor must still be
// in the cache, and count must match its marks.
qint64 RowWriter::insert(Cursor* st, const RowStore::Cell* const* values, int count)
{
    Backend& b = backend();
    const WriterRunEnd end{st};
    for (int i = 0; i < count; ++i)
        bind(st, i + 1, *values[i]); // the caller's cells live through the run
    run(st);
    return b.lastInsertKey();
}

// Expects rows * columns.size() cell pointers and returns the keys copyRows() reports. The cells'
// bytes are viewed, not copied, so they must live through the call.
std::vector<qint64> RowWriter::insertRows(const QString& table, const QStringList& columns, const Cursor* statement,
                                          const RowStore::Cell* const* values, int rows)
{
    Backend& b = backend();
    auto* server = dynamic_cast<PgBackend*>(&b);
    // Here and for a table without a row key, the empty result comes before anything is sent, and
    // changed_ keeps its earlier value.
    if (!server || rows <= 0 || columns.isEmpty())
        return {};
    const QString key = b.rowKey(unbracketed(table));
    if (key.isEmpty())
        return {};
    QStringList names;
    for (const QString& c : columns)
        names.append(quoted(c));
    const size_t count = size_t(rows) * size_t(columns.size());
    std::vector<CellView> cells(count);
    for (size_t i = 0; i < count; ++i)
        cells[i] = CellView{values[i]->cls, values[i]->i, values[i]->r, values[i]->bytes};
    std::vector<qint64> keys = server->copyRows(quoted(table), names, key, statement, cells.data(), rows);
    changed_ = qint64(keys.size());
    return keys;
}

// Deletes the row only while its checked columns hold their originals, and returns 0 otherwise.
// There are no values to set, so the key is mark 1 and the checks start at 2.
int RowWriter::remove(const QString& table, qint64 rowid, const QStringList& checked,
                      const std::vector<RowStore::Cell>& originals)
{
    Q_ASSERT(size_t(checked.size()) == originals.size());
    Cursor* st = statement(QStringLiteral("DELETE FROM ") + quoted(table) + rowCondition(table, checked, 1));
    const WriterRunEnd end{st};
    bindCondition(st, 1, rowid, originals);
    run(st);
    return int(changed_);
}

// Gives the values in the order of columns, or an empty list when no row has the key. A Null still
// adds an invalid QVariant, so positions keep matching the columns.
QVariantList RowWriter::read(const QString& table, const QStringList& columns, qint64 rowid)
{
    const Backend& b = backend();
    QStringList names;
    for (const QString& c : columns)
        names.append(quoted(c));
    Cursor* st = statement(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                           + quoted(table) + QStringLiteral(" WHERE ") + internal::rowKeySql(b, table) + u'='
                           + parameterMark(b, 1));
    const WriterRunEnd end{st};
    st->bindInt(1, rowid);
    QVariantList out;
    if (!st->step())
        return out;
    for (int i = 0; i < int(columns.size()); ++i) {
        switch (st->storageClass(i)) {
        case StorageClass::Integer:
            out.append(QVariant(st->int64(i)));
            break;
        case StorageClass::Real:
            out.append(QVariant(st->real(i)));
            break;
        case StorageClass::Text: {
            // Text and binary values are copied out here, as the cursor's views do not outlast its
            // reset at the end of the call.
            const QByteArrayView text = st->bytes(i);
            out.append(QVariant(QString::fromUtf8(text.data(), text.size())));
            break;
        }
        case StorageClass::Blob:
            out.append(QVariant(st->bytes(i).toByteArray()));
            break;
        case StorageClass::Null:
            out.append(QVariant());
            break;
        }
    }
    return out;
}

} // namespace zel::db
