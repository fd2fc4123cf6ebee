#include "platform/sources/MdbSource.h"

#include "platform/sources/MemoryTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <vector>

namespace zel::sources {

using zel::db::FieldType;

namespace {

constexpr size_t BindSize = 256 * 1024;

MdbHandle* handle(void* p)
{
    return static_cast<MdbHandle*>(p);
}

FieldType fieldTypeOf(const MdbColumn* col)
{
    switch (col->col_type) {
    case MDB_BOOL: return FieldType::Boolean;
    case MDB_BYTE: return FieldType::Word;
    case MDB_INT: return FieldType::SmallInt;
    case MDB_LONGINT: return FieldType::Integer;
    case MDB_MONEY: return FieldType::Currency;
    case MDB_FLOAT:
    case MDB_DOUBLE: return FieldType::Float;
    case MDB_NUMERIC: return FieldType::BCD;
    case MDB_DATETIME: return FieldType::DateTime;
    case MDB_TEXT:
    case MDB_REPID: return FieldType::String;
    case MDB_MEMO: return FieldType::Memo;
    default: return FieldType::Blob;
    }
}

// Reads every row of a table and checks the count against its definition: mdbtools reports a page
// it cannot read only on stderr and goes on with fewer rows, so a truncated file shows here.
bool rowsComplete(MdbTableDef* table)
{
    if (mdb_rewind_table(table) != 0)
        return false;
    unsigned int rows = 0;
    while (mdb_fetch_row(table)) {
        if (++rows > table->num_rows)
            return false; // a damaged page chain can repeat rows without end
    }
    return rows == table->num_rows;
}

} // namespace

MdbSource::MdbSource(const QString& path) : path_(path)
{
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw SourceError(QStringLiteral("Access文件“%1”不能读取：不是Access数据库，或者文件已损坏。").arg(QDir::toNativeSeparators(path)));
    mdb_ = mdb;
    mdb_set_bind_size(mdb, BindSize);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    // The catalog itself is the table MSysObjects on page 2: it must be whole.
    const qint64 pageSize = mdb->fmt ? qint64(mdb->fmt->pg_size) : 0;
    bool whole = pageSize > 0 && QFileInfo(path).size() % pageSize == 0;
    if (whole) {
        MdbCatalogEntry objects{};
        objects.mdb = mdb;
        objects.object_type = MDB_TABLE;
        objects.table_pg = 2;
        qstrncpy(objects.object_name, "MSysObjects", sizeof objects.object_name);
        MdbTableDef* table = mdb_read_table(&objects);
        whole = table && mdb_read_columns(table) && rowsComplete(table);
        if (table)
            mdb_free_tabledef(table);
    }
    if (!whole) {
        mdb_close(mdb);
        mdb_ = nullptr;
        throw SourceError(QStringLiteral("Access文件“%1”不能读取：文件不完整（可能被截断）。").arg(QDir::toNativeSeparators(path)));
    }
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        mdb_ = nullptr;
        throw SourceError(QStringLiteral("Access文件“%1”不能读取：数据库目录已损坏。").arg(QDir::toNativeSeparators(path)));
    }
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            tables_.append(QString::fromUtf8(entry->object_name));
    }
}

MdbSource::~MdbSource()
{
    if (mdb_)
        mdb_close(handle(mdb_));
}

std::shared_ptr<ExternalTable> MdbSource::table(const QString& name)
{
    QString actual;
    for (const QString& t : tables_) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            actual = t;
    }
    auto fail = [&](const QString& what) {
        throw SourceError(QStringLiteral("Access文件“%1”的数据表“%2”不能读取：%3。").arg(QDir::toNativeSeparators(path_), name, what));
    };
    if (actual.isEmpty())
        throw SourceError(QStringLiteral("Access文件“%1”中没有数据表“%2”。").arg(QDir::toNativeSeparators(path_), name));
    MdbHandle* mdb = handle(mdb_);
    QByteArray tableName = actual.toUtf8();
    MdbTableDef* table = mdb_read_table_by_name(mdb, tableName.data(), MDB_TABLE);
    if (!table)
        fail(QStringLiteral("表的定义已损坏"));
    struct Free {
        MdbTableDef* t;
        std::vector<char*> buffers;
        ~Free()
        {
            for (char* b : buffers)
                g_free(b);
            mdb_free_tabledef(t);
        }
    } guard{table, {}};
    if (!mdb_read_columns(table) || table->num_cols == 0)
        fail(QStringLiteral("字段定义已损坏"));
    if (mdb_rewind_table(table) != 0)
        fail(QStringLiteral("表的数据已损坏"));
    const unsigned int n = table->num_cols;
    std::vector<int> lengths(n, 0);
    QList<ExternalColumn> columns;
    QStringList names;
    for (unsigned int i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        names.append(QString::fromUtf8(col->name));
        guard.buffers.push_back(static_cast<char*>(g_malloc0(BindSize)));
        mdb_bind_column(table, int(i) + 1, guard.buffers.back(), &lengths[i]);
    }
    names = uniqueColumnNames(names);
    for (unsigned int i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        ExternalColumn c;
        c.name = names[int(i)];
        c.type = fieldTypeOf(col);
        c.size = col->col_type == MDB_TEXT ? std::clamp(col->col_size / 2, 1, 255) : col->col_type == MDB_REPID ? 38 : col->col_prec;
        c.decimals = col->col_type == MDB_NUMERIC ? col->col_scale : 0;
        columns.append(c);
    }
    QList<QVariantList> rows;
    while (mdb_fetch_row(table)) {
        if (unsigned(rows.size()) >= table->num_rows)
            fail(QStringLiteral("表中的记录比定义的多（文件已损坏）"));
        QVariantList row;
        row.reserve(n);
        for (unsigned int i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            const char* text = guard.buffers[i];
            const int len = lengths[i];
            if (col->col_type == MDB_OLE) {
                size_t size = 0;
                void* data = len ? mdb_ole_read_full(mdb, col, &size) : nullptr;
                row.append(data ? QVariant(QByteArray(static_cast<const char*>(data), qsizetype(size))) : QVariant());
                g_free(data);
                continue;
            }
            if (len == 0 && col->col_type != MDB_BOOL) {
                row.append(QVariant());
                continue;
            }
            const QString s = QString::fromUtf8(text, qstrnlen(text, BindSize));
            switch (col->col_type) {
            case MDB_BOOL:
                row.append(QVariant(s.trimmed() == u"1"));
                break;
            case MDB_BYTE: case MDB_INT: case MDB_LONGINT:
                row.append(QVariant(s.toLongLong()));
                break;
            case MDB_MONEY: case MDB_FLOAT: case MDB_DOUBLE: case MDB_NUMERIC:
                row.append(QVariant(s.toDouble()));
                break;
            case MDB_DATETIME: {
                const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                row.append(!dt.isValid() ? QVariant() : dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt));
                break;
            }
            case MDB_BINARY:
                row.append(QVariant(QByteArray(text, len)));
                break;
            default:
                row.append(QVariant(s));
                break;
            }
        }
        rows.append(row);
    }
    if (unsigned(rows.size()) != table->num_rows)
        fail(QStringLiteral("只读出%1条记录，表中应有%2条（文件可能被截断）").arg(rows.size()).arg(table->num_rows));
    return std::make_shared<MemoryTable>(actual, columns, rows, QStringLiteral("Access数据库只能读取"));
}

} // namespace zel::sources
