#pragma once
// A fresh library file in a temporary folder, open on the data module's library connection.

#include "library/Globals.h"
#include "library/TDModule.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class LibraryFixture {
public:
    explicit LibraryFixture(const QString& fileName = QStringLiteral("test.zel"))
    {
        ResetGlobalState();
        NetworkMode = false; // a library file speaks the Jet dialect
        module = std::make_unique<TDModule>();
        DModule = module.get();
        path = dir.filePath(fileName);
        module->ADOConnection->open(LibraryConnectionString(path), true);
    }
    ~LibraryFixture() { module.reset(); }

    zel::db::Connection& db() { return *module->ADOConnection; }

    QStringList columnNames(const QString& table)
    {
        QStringList names;
        for (const zel::db::ColumnInfo& c : db().columns(table))
            names << c.name;
        return names;
    }

    QTemporaryDir dir;
    std::unique_ptr<TDModule> module;
    QString path;
};
