#pragma once
// Libraries for record-form tests. FormLibrary: the system tables, the program folder with its
// ini folder, messages recorded, the administrator logged in, the application the forms open on
// (app). FormFixture: with the table 设备 of three records and the application 设备登记 (id 7) on it.

#include "../library/LibraryFixture.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/directory/AppContext.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "recordform/RecordFormServices.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <tuple>

class FormLibrary : public LibraryFixture {
public:
    FormLibrary()
    {
        CreateSystemTables();
        ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        FullUIMode = true;
        session().UserLevel = 0;
    }

    // The application a form opens on, as the navigator gives it, and the form's table.
    zel::AppContext& openApplication(const QString& title, int id, const QString& table)
    {
        app = zel::AppContext();
        app.title = title;
        app.appId = id;
        app.appIdText = QString::number(id);
        app.pageCount = 1;
        ::FormTableName = table;
        return app;
    }

    zel::AppContext app;
};

class FormFixture : public FormLibrary {
public:
    FormFixture()
    {
        db().execute(QStringLiteral("create table 设备 (编号 char(10), 名称 char(20), 数量 integer)"));
        for (const auto& [no, name, count] : {std::tuple{"A1", "车床", 2}, {"A2", "铣床", 1}, {"A3", "钻床", 5}})
            db().execute(QStringLiteral("insert into 设备 (编号, 名称, 数量) values (:a, :b, :c)"),
                         {{"a", QString::fromUtf8(no)}, {"b", QString::fromUtf8(name)}, {"c", count}});
        openApplication(QStringLiteral("设备登记"), 7, QStringLiteral("设备"));
    }

    QString stored(const QString& no)
    {
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select 名称 from 设备 where 编号=:n"));
        q.setParam(QStringLiteral("n"), no);
        q.open();
        return q.fieldByName(QStringLiteral("名称"))->asString();
    }
};
