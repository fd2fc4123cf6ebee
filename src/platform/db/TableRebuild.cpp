// The table rebuild behind ALTER TABLE changes that SQLite cannot make in place (ALTER COLUMN,
// DROP COLUMN, adding a key column or a required column without a default): a new table with
// the changed columns, the rows copied over, the old table dropped, the new one renamed, and its
// indexes, unique constraints and auto-number sequence restored.

#include "platform/db/Connection.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/db/JetTranslator.h"

#include <algorithm>
#include <sqlite3.h>

namespace zel::db {

using internal::inSavepoint;
using internal::withSource;

// Returns the number of rows copied into the new table, or 0 when the columns were dropped in
// place. The rebuild first reads the old columns and indexes into lists, applies t.changes to
// those lists in memory, and only then touches the tables, inside one savepoint: a change that
// names a wrong column throws before the new table is created.
int Connection::rebuildTable(const JetTranslation& t, const QString& source)
{
    // The server changes a table's columns in place: the translation for it is a script of
    // ALTER TABLE statements.
    if (kind() != BackendKind::SqliteFile) {
        if (t.script.isEmpty())
            throw DbError(
                withSource(QStringLiteral("服务器上的资源库不能这样修改表“%1”的结构。").arg(t.table), source));
        return runScript(t, source);
    }
    if (!db_)
        throwError(source);
    // The looked-up name, not t.table, goes into the later SQL: the comparison with
    // sqlite_sequence.name further down is case-sensitive.
    const QString table = actualTableName(t.table);
    if (table.isEmpty())
        throw DbError(withSource(QStringLiteral("no such table: %1").arg(t.table), source));

    // Columns that only drop go in place when SQLite can do it (no key, index or constraint names
    // them): every row keeps its rowid and the indexes and sequence stay, without copying the
    // table. A drop SQLite refuses is made by the rebuild below.
    const bool onlyDrops = !t.changes.isEmpty()
        && std::all_of(t.changes.begin(), t.changes.end(),
                       [](const JetColumnChange& c) { return c.op == JetColumnChange::Drop; });
    // SQLite knows DROP COLUMN from 3.35.0 on. The drops share one savepoint because the rebuild
    // needs the table with all its columns: it looks up every dropped column again and throws when
    // one is gone.
    if (onlyDrops && sqlite3_libversion_number() >= 3035000) {
        try {
            inSavepoint(db_, [&] {
                for (const JetColumnChange& c : t.changes)
                    exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                             .arg(JetTranslator::quoteName(table), JetTranslator::quoteName(c.column))
                             .toUtf8(),
                         source);
                return 0;
            });
            return 0;
        } catch (const DbError&) {
            // rebuilt below
        }
    }

    struct Column {
        QString name;
        QString definition;
        // The expression is SQL over the old table. A column without one is left out of the INSERT
        // and gets its default, or NULL.
        QString copyExpr; // value taken from the old table, empty for a new column
        bool single = false;
    };
    QList<Column> columns;
    QStringList pkColumns;
    bool autoIncrement = false;
    {
        // The order by cid keeps the columns in their places. pk is 0 for a column outside the
        // primary key, otherwise its position in the key, counted from 1.
        Statement info = rawQuery(
            "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid", {table});
        QList<std::pair<int, QString>> pk;
        while (info.step()) {
            Column c;
            c.name = info.text(0);
            const QString type = info.text(1);
            const bool notNull = info.int64(2) != 0;
            const QString dflt = info.isNull(3) ? QString() : info.text(3);
            const int pkIndex = int(info.int64(4));
            const QByteArray tableUtf8 = table.toUtf8();
            const QByteArray colUtf8 = c.name.toUtf8();
            const char* collation = nullptr;
            int autoinc = 0;
            sqlite3_table_column_metadata(db_, "main", tableUtf8.constData(), colUtf8.constData(), nullptr, &collation,
                                          nullptr, nullptr, &autoinc);
            if (autoinc) {
                autoIncrement = true;
                // SQLite accepts AUTOINCREMENT only within the column's own definition. The column
                // therefore stays out of pk, and autoIncrement alone tells that the table has its
                // key.
                c.definition = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            } else {
                c.definition = type;
                if (collation && qstricmp(collation, "BINARY") != 0)
                    c.definition += QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
                if (notNull)
                    c.definition += QStringLiteral(" NOT NULL");
                if (!dflt.isEmpty())
                    c.definition += QStringLiteral(" DEFAULT ") + dflt;
            }
            if (pkIndex > 0 && !autoinc)
                pk.append({pkIndex, c.name});
            c.copyExpr = JetTranslator::quoteName(c.name);
            columns.append(c);
        }
        // Key order can differ from column order: for columns a, b with the key (b, a) the pairs
        // are (2, a), (1, b), and sorting gives b, a.
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk)
            pkColumns.append(p.second);
    }
    // A key of one column moves into that column's definition, where it follows the column through
    // Alter and Drop. From here on pkColumns is filled only for a key of several columns.
    if (pkColumns.size() == 1) {
        for (Column& c : columns)
            if (c.name == pkColumns.first()) {
                c.definition += QStringLiteral(" PRIMARY KEY");
                c.single = true;
            }
        pkColumns.clear();
    }
    auto find = [&](const QString& name) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };

    // Unique constraints and indexes of the table, with their columns.
    struct Index {
        QString sql;
        QStringList columns;
        bool constraint = false;
    };
    QList<Index> indexes;
    {
        // The index behind a UNIQUE constraint has no SQL text in sqlite_master, so it is written
        // again as a UNIQUE clause of the new table; indexes made by CREATE INDEX are run again
        // from their text. Primary key indexes are skipped, since the key clause creates them
        // anew.
        Statement list = rawQuery("SELECT il.name, il.origin, m.sql FROM pragma_index_list(?1) il "
                                  "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = il.name",
                                  {table});
        while (list.step()) {
            Index idx;
            const QString name = list.text(0);
            const QString origin = list.text(1);
            if (origin == u"pk")
                continue;
            idx.constraint = origin == u"u";
            idx.sql = list.text(2);
            Statement cols = rawQuery("SELECT name FROM pragma_index_info(?1) ORDER BY seqno", {name});
            while (cols.step())
                idx.columns.append(cols.text(0));
            indexes.append(idx);
        }
    }

    QStringList dropped;
    // The changes apply in order, each to the list the earlier ones left, so a column can be
    // dropped and added again under the same name. Its name stays in dropped all the same, and old
    // indexes on it are not restored.
    for (const JetColumnChange& change : t.changes) {
        const int at = find(change.column);
        switch (change.op) {
        case JetColumnChange::Add:
            if (at >= 0)
                throw DbError(withSource(QStringLiteral("duplicate column name: %1").arg(change.column), source));
            // An auto-number column has to be the table's only key, so each form a key can have
            // here is checked: another auto-number, a key of several columns, a key within one
            // column.
            if (change.type.autoIncrement
                && (autoIncrement || !pkColumns.isEmpty()
                    || std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.single; })))
                throw DbError(withSource(QStringLiteral("the table already has a primary key"), source));
            autoIncrement = autoIncrement || change.type.autoIncrement;
            // The empty copy expression leaves the column out of the INSERT. An auto-number column
            // is the table's rowid, so it receives the old rowids that are copied below.
            columns.append({change.column, change.definition, QString(), false});
            break;
        case JetColumnChange::Alter: {
            if (at < 0)
                throw DbError(withSource(QStringLiteral("no such column: %1").arg(change.column), source));
            Column& c = columns[at];
            const bool wasAuto = c.definition.contains(QLatin1String("AUTOINCREMENT"));
            if (change.type.autoIncrement && !wasAuto && (autoIncrement || !pkColumns.isEmpty()))
                throw DbError(withSource(QStringLiteral("the table already has a primary key"), source));
            QString def = change.definition;
            // A key column stays the key when its type changes, so the clause that the replaced
            // definition carried is appended to the new one.
            if ((c.single || wasAuto) && !change.type.autoIncrement)
                def += QStringLiteral(" PRIMARY KEY");
            c.definition = def;
            const QString old = JetTranslator::quoteName(c.name);
            // Values are rewritten as -1 or 0 by jet_truth. The NULL branch comes first, or a
            // missing value would end up as one of the two. For other types the value is copied as
            // it is, and SQLite applies the new column's affinity on insert.
            if (change.type.type == FieldType::Boolean)
                c.copyExpr = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN jet_truth(%1) THEN -1 ELSE 0 END")
                                 .arg(old);
            if (wasAuto && !change.type.autoIncrement)
                autoIncrement = false;
            break;
        }
        case JetColumnChange::Drop:
            if (at < 0)
                throw DbError(withSource(QStringLiteral("no such column: %1").arg(change.column), source));
            // Counts the columns as changed so far: to replace a table's only column, the Add must
            // come before the Drop.
            if (columns.size() == 1)
                throw DbError(withSource(QStringLiteral("cannot drop the only column of %1").arg(table), source));
            dropped.append(columns[at].name.toLower());
            if (columns[at].definition.contains(QLatin1String("AUTOINCREMENT")))
                autoIncrement = false;
            columns.removeAt(at);
            break;
        }
    }

    QStringList defs;
    QStringList targets;
    QStringList sources;
    bool aliasKept = false; // a column that is the rowid carries it over
    for (const Column& c : columns) {
        defs.append(JetTranslator::quoteName(c.name) + u' ' + c.definition);
        if (!c.copyExpr.isEmpty()) {
            targets.append(JetTranslator::quoteName(c.name));
            sources.append(c.copyExpr);
            aliasKept = aliasKept || isRowidAlias(table, c.name);
        }
    }
    // Every row keeps its rowid, also in a table without an integer key: a window open on
    // another computer finds its rows by them.
    if (!aliasKept && !targets.isEmpty()) {
        // Without an explicit rowid the INSERT would number the rows afresh: rows 1, 2 and 5 would
        // become 1, 2 and 3.
        targets.prepend(QStringLiteral("rowid"));
        sources.prepend(JetTranslator::quoteName(table) + QStringLiteral(".rowid"));
    }
    // A key, constraint or index that loses one column is left out whole. Cut down to its other
    // columns it could meet duplicates: (1, a) and (1, b) are distinct, but without the second
    // column both are 1.
    auto keeps = [&](const QStringList& cols) {
        for (const QString& c : cols)
            if (dropped.contains(c.toLower()))
                return false;
        return true;
    };
    if (!pkColumns.isEmpty() && keeps(pkColumns)) {
        QStringList q;
        for (const QString& c : pkColumns)
            q.append(JetTranslator::quoteName(c));
        defs.append(QStringLiteral("PRIMARY KEY (") + q.join(QStringLiteral(", ")) + u')');
    }
    for (const Index& idx : indexes)
        if (idx.constraint && keeps(idx.columns)) {
            QStringList q;
            for (const QString& c : idx.columns)
                q.append(JetTranslator::quoteName(c));
            defs.append(QStringLiteral("UNIQUE (") + q.join(QStringLiteral(", ")) + u')');
        }

    const QString quoted = JetTranslator::quoteName(table);
    const QString temp = JetTranslator::quoteName(QStringLiteral("zel_rebuild_") + table);
    // Renaming the new table must not rewrite (or check) views that name the old one.
    sqlite3_exec(db_, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
    try {
        const int rows = inSavepoint(db_, [&] {
            // Read before the old table goes, because DROP TABLE also deletes its row in
            // sqlite_sequence. The inner block ends the SELECT in time: SQLite refuses to drop a
            // table while a statement is still reading.
            qint64 sequence = -1;
            {
                // SQLite creates sqlite_sequence with the first AUTOINCREMENT table; before that,
                // naming it would fail, so a query without rows takes its place.
                const bool hasSequence = tableExists(QStringLiteral("sqlite_sequence"));
                Statement seq = rawQuery(hasSequence ? "SELECT seq FROM sqlite_sequence WHERE name = ?1"
                                                     : "SELECT 1 WHERE 0",
                                         {table});
                if (seq.step())
                    sequence = seq.int64(0);
            }
            exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(temp, defs.join(QStringLiteral(", "))).toUtf8(), source);
            int copied = 0;
            if (!targets.isEmpty()) {
                exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                         .arg(temp, targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")), quoted)
                         .toUtf8(),
                     source);
                // Read at once: sqlite3_changes reports the latest INSERT, UPDATE or DELETE only.
                copied = sqlite3_changes(db_);
            }
            exec(QStringLiteral("DROP TABLE %1").arg(quoted).toUtf8(), source);
            exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temp, quoted).toUtf8(), source);
            // The index texts name the table by its final name, and the old indexes held their own
            // names until the drop, so this has to follow both the drop and the rename.
            for (const Index& idx : indexes)
                if (!idx.constraint && !idx.sql.isEmpty() && keeps(idx.columns))
                    exec(idx.sql.toUtf8(), source);
            // The copy raises the sequence only to the highest rowid it inserts. If rows 6 to 8
            // were deleted, the copy leaves 5 while the old sequence was 8; max keeps 8, the next
            // row gets 9 and no number is used twice.
            if (sequence >= 0 && autoIncrement) {
                const QByteArray name = table.toUtf8();
                std::unique_ptr<Cursor> up = prepareRaw("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2",
                                                        source);
                up->bindInt(1, sequence);
                up->bindText(2, name);
                up->step();
                // sqlite_sequence has no unique key that an upsert could use, so a missing row is
                // inserted after the UPDATE found none.
                if (up->rowsChanged() == 0) {
                    std::unique_ptr<Cursor> ins = prepareRaw("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)",
                                                             source);
                    ins->bindText(1, name);
                    ins->bindInt(2, sequence);
                    ins->step();
                }
            }
            return copied;
        });
        sqlite3_exec(db_, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
        return rows;
    } catch (...) {
        // The setting belongs to the connection and no savepoint restores it, so the failing path
        // has to switch it off as well.
        sqlite3_exec(db_, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace zel::db
