#pragma once
// A fresh library with an open connection: a file in a temporary folder, or a database on the
// test server when the run is on the server (support/TestLibrary.h).

#include "platform/db/Connection.h"
#include "support/TestLibrary.h"

#include <QStringList>
#include <QTemporaryDir>

class DbFixture {
public:
    explicit DbFixture(const QStringList& statements = {})
    {
        path = dir.filePath(QStringLiteral("test.zel"));
        connectionString = testsupport::newLibrary(path);
        db.open(connectionString, true);
        for (const QString& s : statements)
            db.execute(s);
    }

    // A second connection on the same library: what another program would read.
    QVariant read(const QString& sql, const zel::db::Params& params = {})
    {
        zel::db::Connection other;
        other.open(connectionString);
        return other.scalar(sql, params);
    }

    QTemporaryDir dir;
    QString path;             // the library file (unused on the server)
    QString connectionString; // opens this library again
    zel::db::Connection db;
};
