/*
 * Reads Access files through mdbtools and hands out each table as a complete copy in memory. The
 * constructor opens the file, fixes the text formats in which mdbtools delivers values, and lists
 * the user tables with their definition pages from the catalog. table() finds the page by name,
 * binds a text buffer to each column, fetches the rows and converts the texts by column type. Row
 * counts are compared with the table definition in both places, so a damaged or truncated file
 * gives an error instead of a shorter result.
 */
#include "platform/sources/MdbSource.h"

#include "platform/sources/MemoryTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <optional>
#include <vector>

namespace zel::sources {

using zel::db::FieldType;

namespace {

// The size of each column's buffer and also the limit given to mdbtools, which must agree or a
// value could run past its buffer. Each bound column costs 256 KB while a table is read, so 20
// columns take 5 MB.
constexpr size_t BindSize = 256 * 1024;

MdbHandle* handle(void* p)
{
    return static_cast<MdbHandle*>(p);
}

FieldType fieldTypeOf(const MdbColumn* col)
{
    switch (col->col_type) {
    case MDB_BOOL:
        return FieldType::Boolean;
    case MDB_BYTE:
        return FieldType::Word;
    case MDB_INT:
        return FieldType::SmallInt;
    case MDB_LONGINT:
        return FieldType::Integer;
    case MDB_MONEY:
        return FieldType::Currency;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return FieldType::Float;
    case MDB_NUMERIC:
        return FieldType::BCD;
    case MDB_DATETIME:
        return FieldType::DateTime;
    case MDB_TEXT:
    case MDB_REPID:
        return FieldType::String;
    case MDB_MEMO:
        return FieldType::Memo;
    default:
        return FieldType::Blob;
    }
}

// Frees a table definition read by tableAt and the column buffers bound to it.
struct TableGuard {
    MdbTableDef* t;
    std::vector<char*> buffers;
    ~TableGuard()
    {
        for (char* b : buffers)
            g_free(b);
        mdb_free_tabledef(t);
    }
};

// A table of the file by its definition page, read with mdbtools (null when it cannot be read).
// The entry must outlive the table.
MdbTableDef* tableAt(MdbHandle* mdb, MdbCatalogEntry& entry, const QByteArray& name, unsigned long page)
{
    entry = MdbCatalogEntry{};
    entry.mdb = mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = page;
    // Cuts a name that is too long for the fixed field and still ends it with a zero; the table is
    // found by its page, not by this name.
    qstrncpy(entry.object_name, name.constData(), sizeof entry.object_name);
    return mdb_read_table(&entry);
}

// The user tables listed in the catalog MSysObjects (on page 2) and their definition pages, or
// nothing when the catalog is not whole. mdbtools reports a page it cannot read only on stderr
// and goes on with fewer rows, so the rows are counted against the table's definition. Its own
// catalog reader also parses every object's property blob, which a damaged blob makes allocate
// without end; only the four columns needed are read here.
std::optional<QList<std::pair<QString, unsigned long>>> userTables(MdbHandle* mdb)
{
    MdbCatalogEntry entry;
    MdbTableDef* table = tableAt(mdb, entry, "MSysObjects", 2);
    if (!table)
        return std::nullopt;
    TableGuard guard{table, {}};
    if (!mdb_read_columns(table))
        return std::nullopt;
    const char* names[] = {"Id", "Name", "Type", "Flags"};
    int lengths[4] = {};
    for (int i = 0; i < 4; ++i) {
        guard.buffers.push_back(static_cast<char*>(g_malloc0(BindSize)));
        // mdbtools keeps the addresses of the buffer and the length. The buffer is a separate heap
        // block, so it stays in place when the vector grows. A missing column gives a negative
        // result and makes the catalog unusable.
        if (mdb_bind_column_by_name(table, const_cast<gchar*>(names[i]), guard.buffers.back(), &lengths[i]) < 0)
            return std::nullopt;
    }
    if (mdb_rewind_table(table) != 0)
        return std::nullopt;
    QList<std::pair<QString, unsigned long>> tables;
    unsigned int rows = 0;
    while (mdb_fetch_row(table)) {
        if (++rows > table->num_rows)
            return std::nullopt; // a damaged page chain can repeat rows without end
        auto text = [&](int i) {
            return QByteArray(guard.buffers[size_t(i)], qsizetype(qstrnlen(guard.buffers[size_t(i)], BindSize)));
        };
        const int type = text(2).toInt() & 0x7F;
        // Flags arrive as signed decimal text: "-2147483648" becomes 0x80000000 and marks a system
        // object. That is why it is read as a 64-bit number before being narrowed. Below, the low
        // 24 bits of Id give the definition page that table() later passes to tableAt().
        const quint32 flags = quint32(text(3).toLongLong());
        // User tables; MSys* and other system objects carry flag 0x80000000 or 0x2.
        if (type == MDB_TABLE && !(flags & 0x80000002u))
            tables.append({QString::fromUtf8(text(1)), static_cast<unsigned long>(text(0).toLongLong() & 0x00FFFFFF)});
    }
    // Fewer rows than defined means that a page was skipped; no list is returned rather than one
    // with tables missing.
    if (rows != table->num_rows)
        return std::nullopt;
    return tables;
}

} // namespace

MdbSource::MdbSource(const QString& path) : path_(path)
{
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw SourceError(QStringLiteral("Access文件“%1”不能读取：不是Access数据库，或者文件已损坏。")
                              .arg(QDir::toNativeSeparators(path)));
    mdb_ = mdb;
    mdb_set_bind_size(mdb, BindSize);
    // Both date formats are the same, so each date has the one shape that table() parses. Booleans
    // are set to numbers below for the same reason: table() compares them with "1".
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    // A whole file is a multiple of its page size: with pages of 4096 bytes, 409600 is 100 pages,
    // while 410000 leaves 400 bytes over and is refused. An unknown format gives 0, which also
    // skips the division.
    const qint64 pageSize = mdb->fmt ? qint64(mdb->fmt->pg_size) : 0;
    std::optional<QList<std::pair<QString, unsigned long>>> tables;
    if (pageSize > 0 && QFileInfo(path).size() % pageSize == 0)
        tables = userTables(mdb);
    // The destructor does not run when a constructor throws, so the handle is closed here.
    if (!tables) {
        mdb_close(mdb);
        mdb_ = nullptr;
        throw SourceError(
            QStringLiteral("Access文件“%1”不能读取：文件不完整（可能被截断）。").arg(QDir::toNativeSeparators(path)));
    }
    // tables_ and pages_ run in parallel: table() uses the index of a name to find its page.
    for (const auto& [name, page] : *tables) {
        tables_.append(name);
        pages_.append(page);
    }
}

MdbSource::~MdbSource()
{
    if (mdb_)
        mdb_close(handle(mdb_));
}

// Reads the whole table at once. The result gets only the names, columns and rows, not the
// mdbtools handle, so the file is not read again for it.
std::shared_ptr<ExternalTable> MdbSource::table(const QString& name)
{
    QString actual;
    unsigned long page = 0;
    // The search does not stop at a match, so of names that differ only in letter case the last
    // one counts.
    for (qsizetype i = 0; i < tables_.size(); ++i) {
        if (tables_[i].compare(name, Qt::CaseInsensitive) == 0) {
            actual = tables_[i];
            page = pages_[i];
        }
    }
    // Always throws, so the code after a call to it can rely on the condition that was checked;
    // TableGuard frees the table and its buffers on the way out.
    auto fail = [&](const QString& what) {
        throw SourceError(QStringLiteral("Access文件“%1”的数据表“%2”不能读取：%3。")
                              .arg(QDir::toNativeSeparators(path_), name, what));
    };
    if (actual.isEmpty())
        throw SourceError(
            QStringLiteral("Access文件“%1”中没有数据表“%2”。").arg(QDir::toNativeSeparators(path_), name));
    MdbHandle* mdb = handle(mdb_);
    MdbCatalogEntry entry;
    MdbTableDef* table = tableAt(mdb, entry, actual.toUtf8(), page);
    if (!table)
        fail(QStringLiteral("表的定义已损坏"));
    TableGuard guard{table, {}};
    if (!mdb_read_columns(table) || table->num_cols == 0)
        fail(QStringLiteral("字段定义已损坏"));
    if (mdb_rewind_table(table) != 0)
        fail(QStringLiteral("表的数据已损坏"));
    const unsigned int n = table->num_cols;
    // Sized in full before binding, because mdbtools keeps the address of each element and growing
    // the vector would move them.
    std::vector<int> lengths(n, 0);
    QList<ExternalColumn> columns;
    QStringList names;
    for (unsigned int i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        names.append(QString::fromUtf8(col->name));
        guard.buffers.push_back(static_cast<char*>(g_malloc0(BindSize)));
        // mdbtools counts bound columns from 1, while the array of columns starts at 0.
        mdb_bind_column(table, int(i) + 1, guard.buffers.back(), &lengths[i]);
    }
    names = uniqueColumnNames(names);
    for (unsigned int i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        ExternalColumn c;
        c.name = names[int(i)];
        c.type = fieldTypeOf(col);
        // A text's size is halved from bytes to characters and kept within 1 to 255: 100 gives 50,
        // 0 gives 1. A GUID in braces has 38 characters: 32 digits, 4 hyphens and 2 braces.
        c.size = col->col_type == MDB_TEXT ? std::clamp(col->col_size / 2, 1, 255)
            : col->col_type == MDB_REPID   ? 38
                                           : col->col_prec;
        c.decimals = col->col_type == MDB_NUMERIC ? col->col_scale : 0;
        columns.append(c);
    }
    QList<QVariantList> rows;
    while (mdb_fetch_row(table)) {
        // Tested before the row is added: with 10 rows defined, an 11th fetched row fails here,
        // which also ends a damaged page chain that repeats itself.
        if (unsigned(rows.size()) >= table->num_rows)
            fail(QStringLiteral("表中的记录比定义的多（文件已损坏）"));
        QVariantList row;
        row.reserve(n);
        for (unsigned int i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            const char* text = guard.buffers[i];
            const int len = lengths[i];
            // An OLE value is fetched separately and in full, not taken from the bound buffer. The
            // returned block belongs to the caller, so it is copied and then freed; g_free accepts
            // null.
            if (col->col_type == MDB_OLE) {
                size_t size = 0;
                void* data = len ? mdb_ole_read_full(mdb, col, &size) : nullptr;
                row.append(data ? QVariant(QByteArray(static_cast<const char*>(data), qsizetype(size))) : QVariant());
                g_free(data);
                continue;
            }
            // Length 0 stands for Null, so an empty text also becomes Null. A Boolean is exempt
            // and always gets a value: true for "1", otherwise false.
            if (len == 0 && col->col_type != MDB_BOOL) {
                row.append(QVariant());
                continue;
            }
            const QString s = QString::fromUtf8(text, qstrnlen(text, BindSize));
            switch (col->col_type) {
            case MDB_BOOL:
                row.append(QVariant(s.trimmed() == u"1"));
                break;
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
                row.append(QVariant(s.toLongLong()));
                break;
            case MDB_MONEY:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_NUMERIC:
                row.append(QVariant(s.toDouble()));
                break;
            case MDB_DATETIME: {
                const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // A time of midnight is dropped, following the convention for dates without a
                // time: "2024-05-01 00:00:00" becomes a date, "2024-05-01 08:30:00" stays a date
                // with time. A text that does not parse becomes Null.
                row.append(!dt.isValid() ? QVariant() : dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt));
                break;
            }
            case MDB_BINARY:
                // Taken by length, since a zero byte inside the value would end a text early.
                row.append(QVariant(QByteArray(text, len)));
                break;
            default:
                row.append(QVariant(s));
                break;
            }
        }
        rows.append(row);
    }
    // The loop also ends when mdbtools cannot read on, so only the count shows whether the last
    // row was really reached.
    if (unsigned(rows.size()) != table->num_rows)
        fail(QStringLiteral("只读出%1条记录，表中应有%2条（文件可能被截断）").arg(rows.size()).arg(table->num_rows));
    return std::make_shared<MemoryTable>(actual, columns, rows, QStringLiteral("Access数据库只能读取"));
}

} // namespace zel::sources
