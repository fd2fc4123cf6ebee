/*
 * Offers the tables of a library file to an import as read-only tables held in memory. The opener
 * connects the data module's AccessConnection first, and the source then reads through that shared
 * connection, holding no connection of its own. It must therefore be used while AccessConnection
 * still points at the same file.
 */
#include "library/maintenance/LibraryFileSource.h"

#include "library/core/Globals.h"
#include "library/core/SqlText.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/sources/MemoryTable.h"

namespace zel {

namespace {

class LibraryFileSource : public zel::sources::ExternalSource {
public:
    QString kindName() const override { return QStringLiteral("Access"); }
    QStringList tableNames() const override { return GetImportTableNames(); }
    std::shared_ptr<zel::sources::ExternalTable> table(const QString& name) override
    {
        // The name is matched without regard to case, but the spelling from the file goes into the
        // query and the result. Names outside the import list are refused before any SQL is built.
        QString found;
        for (const QString& t : tableNames())
            if (t.compare(name, Qt::CaseInsensitive) == 0)
                found = t;
        if (found.isEmpty())
            throw zel::sources::SourceError(QStringLiteral("库文件中没有数据表“%1”。").arg(name));
        try {
            zel::db::Query q(DModule->AccessConnection);
            q.setSql(QStringLiteral("select * from ") + BracketName(found));
            q.open();
            QList<zel::sources::ExternalColumn> columns;
            for (const zel::db::Field* f : q.fields()) {
                zel::sources::ExternalColumn c;
                c.name = f->name();
                c.type = f->type();
                c.size = f->size();
                columns << c;
            }
            // All rows are copied out, values in the order of columns, so the returned table no
            // longer needs the query. Memory use grows with the table.
            QList<QVariantList> rows;
            for (q.first(); !q.eof(); q.next()) {
                QVariantList row;
                for (const zel::db::Field* f : q.fields())
                    row << (f->isNull() ? QVariant() : f->value());
                rows << row;
            }
            return std::make_shared<zel::sources::MemoryTable>(found, columns, rows,
                                                               QStringLiteral("导入的库文件只能读取。"));
        } catch (const zel::db::DbError& e) {
            // Users of an ExternalSource get SourceError, so the database error is passed on as
            // one with its text kept.
            throw zel::sources::SourceError(e.message());
        }
    }
};

} // namespace

std::unique_ptr<zel::sources::ExternalSource> OpenLibraryFileSource(const QString& path)
{
    // The connection has to stand before the source is made, because tableNames and table take no
    // path.
    if (!OpenAccessForImport(path))
        return nullptr;
    return std::make_unique<LibraryFileSource>();
}

} // namespace zel
