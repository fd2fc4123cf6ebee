#pragma once
// A fresh library file in a temporary folder, open on the data module's library connection; with
// ZEL_TEST_BACKEND=postgres a fresh library on the test server instead (tests/support/TestLibrary.h).

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/store/TDModule.h"
#include "support/TestLibrary.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

using namespace zel;

class LibraryFixture {
public:
    explicit LibraryFixture(const QString& fileName = QStringLiteral("test.zel"))
    {
        ResetGlobalState();
        session().NetworkMode = false; // a library file speaks the Jet dialect
        module = std::make_unique<zel::TDModule>();
        DModule = module.get();
        path = dir.filePath(fileName);
        module->ADOConnection->open(testsupport::onServer() ? testsupport::freshServerLibrary()
                                                            : LibraryConnectionString(path),
                                    true);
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
    std::unique_ptr<zel::TDModule> module;
    QString path;
};

// Another process writing to the fixture's library file, as long as the object lives: others may
// read it but not write. Meanwhile the fixture's connection gives up at once instead of waiting.
class LibraryLock {
public:
    explicit LibraryLock(LibraryFixture& lib) : library_(lib.db()), wait_(lib.db().lockWait())
    {
        sqlite3_open(QFile::encodeName(lib.path).constData(), &other_);
        locked_ = sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        library_.setLockWait(0);
    }
    ~LibraryLock()
    {
        sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other_);
        library_.setLockWait(wait_);
    }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    // Whether the lock was taken (check it before relying on it).
    bool locked() const { return locked_; }

private:
    zel::db::Connection& library_;
    int wait_;
    sqlite3* other_ = nullptr;
    bool locked_ = false;
};
