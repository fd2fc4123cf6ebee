// Opening a file as a source by its extension.

#include "platform/sources/CsvTable.h"
#include "platform/sources/DbfTable.h"
#include "platform/sources/ExternalTable.h"
#include "platform/sources/MdbSource.h"
#include "platform/sources/ParadoxSource.h"
#include "platform/sources/XlsSource.h"
#include "platform/sources/XlsxSource.h"

#include <QDir>
#include <QFileInfo>

namespace zel::sources {

namespace {

// A source of one table: a CSV file.
class SingleTableSource : public ExternalSource {
public:
    // The table must not be null, since tableNames() and table() ask it for its name without a
    // check.
    SingleTableSource(QString kind, std::shared_ptr<ExternalTable> table)
        : kind_(std::move(kind)), table_(std::move(table))
    {}
    QString kindName() const override { return kind_; }
    QStringList tableNames() const override { return {table_->name()}; }
    std::shared_ptr<ExternalTable> table(const QString& name) override
    {
        if (name.compare(table_->name(), Qt::CaseInsensitive) != 0)
            throw SourceError(QStringLiteral("没有数据表“%1”。").arg(name));
        return table_;
    }

private:
    QString kind_;
    std::shared_ptr<ExternalTable> table_;
};

} // namespace

// The lower-cased extension alone picks the reader, so "A.DBF" and "a.dbf" are treated alike. For
// dbf and db the source covers the whole folder of the file, so its other tables can be reached
// too. A workbook, a database or a CSV file is a source by itself.
std::unique_ptr<ExternalSource> openSourceFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    const QString ext = info.suffix().toLower();
    if (ext == u"dbf") {
        DbfTable::open(path); // the chosen file must be a table
        return std::make_unique<DbfSource>(info.absolutePath());
    }
    if (ext == u"db") {
        ParadoxSource::openTable(path);
        return std::make_unique<ParadoxSource>(info.absolutePath());
    }
    if (ext == u"xls")
        return std::make_unique<XlsSource>(path);
    if (ext == u"xlsx")
        return std::make_unique<XlsxSource>(path);
    if (ext == u"mdb" || ext == u"accdb")
        return std::make_unique<MdbSource>(path);
    if (ext == u"csv")
        return std::make_unique<SingleTableSource>(QStringLiteral("CSV"), CsvTable::open(path));
    // Files without an extension end here too, because their suffix is empty.
    throw SourceError(QStringLiteral("文件“%1”不是能打开的数据源。").arg(QDir::toNativeSeparators(path)));
}

// Gives the name under which a caller finds the chosen file among the tables of its source. The
// base name runs up to the last dot, so "sales.2020.dbf" gives "sales.2020". Other kinds give an
// empty string, as such a file can hold several tables.
QString tableNameOfFile(const QString& path)
{
    const QFileInfo info(path);
    const QString ext = info.suffix().toLower();
    if (ext == u"dbf" || ext == u"db" || ext == u"csv")
        return info.completeBaseName();
    return {};
}

} // namespace zel::sources
