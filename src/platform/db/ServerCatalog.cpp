// The server library's catalog of table and column names, read once and kept.

#include "platform/db/ServerCatalog.h"

#include "platform/db/Backend.h"

namespace zel::db {

namespace {

QString textOf(const Cursor& c, int column)
{
    const QByteArrayView b = c.bytes(column);
    return QString::fromUtf8(b.data(), b.size());
}

} // namespace

// The flag is set last and the map emptied first, so a load that throws halfway is repeated from
// the start at the next name. Names that differ only in letter case share one key, and the later
// row replaces the earlier.
void ServerCatalog::loadTables() const
{
    tables_.clear();
    std::unique_ptr<Cursor> c = backend_.prepare(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'p', 'f')");
    while (c->step()) {
        const QString name = textOf(*c, 0);
        tables_.insert(name.toLower(), name);
    }
    tablesLoaded_ = true;
}

// Gives the stored spelling, "Orders" for a written "ORDERS", or an empty string when there is no
// such table.
QString ServerCatalog::tableName(QStringView written) const
{
    if (!tablesLoaded_)
        loadTables();
    return tables_.value(written.toString().toLower());
}

// `table` must be the stored spelling, as tableName() returns it: it is compared exactly and is
// the cache's key. Only `written` may differ in case. `text` may be null and is left untouched
// when the column is not found.
QString ServerCatalog::columnName(QStringView table, QStringView written, bool* text) const
{
    const QString stored = table.toString();
    auto it = columns_.find(stored);
    if (it == columns_.end()) {
        QHash<QString, Column> columns;
        std::unique_ptr<Cursor> c = backend_.prepare(
            "SELECT a.attname, t.typcategory = 'S' FROM pg_catalog.pg_attribute a "
            "JOIN pg_catalog.pg_class r ON r.oid = a.attrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = r.relnamespace "
            "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
            "WHERE n.nspname = current_schema() AND r.relname = $1 AND a.attnum > 0 AND NOT a.attisdropped");
        const QByteArray name = stored.toUtf8();
        c->bindText(1, name);
        while (c->step()) {
            Column col{textOf(*c, 0), c->int64(1) != 0};
            columns.insert(col.name.toLower(), col);
        }
        // Stored only once fully read. A table without columns is kept too, as an empty entry, and
        // not asked for again until clear().
        it = columns_.insert(stored, columns);
    }
    const auto col = it->constFind(written.toString().toLower());
    if (col == it->constEnd())
        return {};
    if (text)
        *text = col->text;
    return col->name;
}

void ServerCatalog::clear()
{
    tablesLoaded_ = false;
    tables_.clear();
    columns_.clear();
}

} // namespace zel::db
