/*
 * Opens an external data source by kind and shows its tables through a host connection.
 * OpenExternalSource checks the input and returns the reader, open() takes ownership of it, and
 * showTable() then attaches tables one by one when they are asked for. The host connection is only
 * borrowed, so it must outlive the session's use of it.
 */
#include "shell/ExternalSourceSession.h"

#include "platform/db/Connection.h"
#include "platform/sources/ExternalTableModule.h"
#include "platform/sources/OdbcSource.h"

#include <QFileInfo>

using zel::sources::SourceError;

using namespace zel;

std::unique_ptr<zel::sources::ExternalSource> OpenExternalSource(int kind, const QString& fileOrConnection)
{
    // Lower case lets "Data.MDB" pass as "mdb" in the checks below.
    const QString ext = QFileInfo(fileOrConnection).suffix().toLower();
    auto expect = [&](std::initializer_list<const char*> exts, const char* what) {
        for (const char* e : exts)
            if (ext == QLatin1String(e))
                return;
        throw SourceError(
            QStringLiteral("“%1”不是%2文件。").arg(QFileInfo(fileOrConnection).fileName(), QString::fromUtf8(what)));
    };
    switch (kind) {
    case 2:
        expect({"mdb", "accdb"}, "Access");
        break;
    case 3:
        expect({"dbf"}, "dBase");
        break;
    case 4:
        expect({"db"}, "Paradox");
        break;
    case 5:
        expect({"xls", "xlsx"}, "Excel");
        break;
    case 6:
        if (!QFileInfo(fileOrConnection).isFile())
            throw SourceError(QStringLiteral("数据链接文件“%1”不存在。").arg(fileOrConnection));
        return std::make_unique<zel::sources::OdbcSource>(QStringLiteral("FILEDSN=") + fileOrConnection);
    case 7:
        if (fileOrConnection.trimmed().isEmpty())
            throw SourceError(QStringLiteral("没有指定连接字符串。"));
        return std::make_unique<zel::sources::OdbcSource>(fileOrConnection);
    default:
        throw SourceError(QStringLiteral("不能识别的数据源。"));
    }
    // Reached only by kinds 2 to 5, after their extension check; 6 and 7 have returned an ODBC
    // source.
    return zel::sources::openSourceFile(fileOrConnection);
}

ExternalSourceSession& ExternalSourceSession::current()
{
    static ExternalSourceSession session;
    return session;
}

void ExternalSourceSession::open(std::unique_ptr<zel::sources::ExternalSource> source, zel::db::Connection& host)
{
    // Comes first because it can throw: the members then still describe the previous source.
    host.openFile(QStringLiteral(":memory:"), true);
    source_ = std::move(source);
    host_ = &host;
    attached_.clear();
}

void ExternalSourceSession::close()
{
    // The host is closed while the source still exists. Closing with nothing open does no harm.
    if (host_)
        host_->close();
    host_ = nullptr;
    source_.reset();
    attached_.clear();
}

QStringList ExternalSourceSession::tableNames() const
{
    QStringList names;
    if (source_)
        for (const QString& n : source_->tableNames())
            names << n.trimmed();
    return names;
}

void ExternalSourceSession::showTable(const QString& name, const zel::sources::ReadProgress& progress)
{
    if (!source_ || !host_ || !host_->isOpen())
        throw SourceError(QStringLiteral("没有打开的数据源。"));
    // Names differing only in case count as the same table, so a second request neither reads nor
    // attaches again.
    if (attached_.contains(name, Qt::CaseInsensitive))
        return;
    zel::sources::attachExternalTable(*host_, name, source_->readTable(name, progress));
    // Recorded only after the attach succeeded, so a cancelled or failed read can be tried again.
    attached_ << name;
}
