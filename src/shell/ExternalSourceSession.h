#pragma once
// The external source the main window shows (an Access, dBase, Paradox or Excel file, a file
// data source, or an ODBC connection string): its reader, and the connection on which its tables
// are shown to the table window. That connection is a private in-memory database; each table is
// attached to it as a temporary virtual table under its own name, so the table window's
// statements read the file directly. Without widgets.

#include "platform/sources/ExternalTable.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zel::db {
class Connection;
}

// Opens the source of a kind: 2 Access file, 3 dBase folder (a .dbf file in it), 4 Paradox folder
// (a .db file in it), 5 Excel workbook (.xls or .xlsx), 6 file data source (.dsn, through
// unixODBC), 7 an ODBC connection string. Throws zel::sources::SourceError.
std::unique_ptr<zel::sources::ExternalSource> OpenExternalSource(int kind, const QString& fileOrConnection);

class ExternalSourceSession {
public:
    // The session of the main window.
    static ExternalSourceSession& current();

    // Makes the source the open one, with the host connection opened afresh on an empty
    // in-memory database. Throws zel::db::DbError when the host cannot be opened (nothing changes
    // then).
    void open(std::unique_ptr<zel::sources::ExternalSource> source, zel::db::Connection& host);
    // Forgets the source and closes the host connection.
    void close();
    bool isOpen() const { return source_ != nullptr; }
    zel::sources::ExternalSource* source() const { return source_.get(); }

    // The source's table names, trimmed; empty when none is open.
    QStringList tableNames() const;
    // Attaches the table to the host connection (once) so that "select * from [name]" reads it,
    // telling progress how far reading it has come. Throws zel::sources::SourceError
    // (ReadCancelled when progress cancels).
    void showTable(const QString& name, const zel::sources::ReadProgress& progress = {});

private:
    std::unique_ptr<zel::sources::ExternalSource> source_;
    zel::db::Connection* host_ = nullptr;
    QStringList attached_;
};
