#pragma once
// A library for the benchmarks that open windows: a temporary program folder with its ini
// folder, the globals of the administrator in the full interface, messages printed to stderr,
// the data module on a new library file with the system tables.

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/directory/AppContext.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "recordform/RecordFormServices.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace zel::bench {

struct BenchLibrary {
    QTemporaryDir dir;
    std::unique_ptr<zel::TDModule> module;

    BenchLibrary()
    {
        ResetGlobalState();
        session().NetworkMode = false;
        FullUIMode = true;
        session().UserLevel = 0;
        ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        };
        module = std::make_unique<zel::TDModule>();
        DModule = module.get();
        module->ADOConnection->open(LibraryConnectionString(dir.filePath(QStringLiteral("bench.zel"))), true);
        CreateSystemTables();
    }
    ~BenchLibrary() { DModule = nullptr; }

    zel::db::Connection& connection() { return *module->ADOConnection; }

    // The application a window opens on, as the navigator gives it, and the form's table.
    static zel::AppContext openApplication(const QString& title, int id, const QString& table)
    {
        zel::AppContext app;
        app.title = title;
        app.appId = id;
        app.appIdText = QString::number(id);
        app.pageCount = 1;
        ::FormTableName = table;
        return app;
    }
};

} // namespace zel::bench
