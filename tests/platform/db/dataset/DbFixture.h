#pragma once
// A fresh library file in a temporary folder with an open connection.

#include "platform/db/Connection.h"

#include <QStringList>
#include <QTemporaryDir>

class DbFixture {
public:
    explicit DbFixture(const QStringList& statements = {})
    {
        path = dir.filePath(QStringLiteral("test.zel"));
        db.openFile(path, true);
        for (const QString& s : statements)
            db.execute(s);
    }

    // A second connection on the same file: what another program would read.
    QVariant read(const QString& sql, const zel::db::Params& params = {})
    {
        zel::db::Connection other;
        other.openFile(path);
        return other.scalar(sql, params);
    }

    QTemporaryDir dir;
    QString path;
    zel::db::Connection db;
};
