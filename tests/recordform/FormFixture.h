#pragma once
// A library for record-form tests: the system tables, the table 设备 with three records and the
// current application 设备登记 (id 7) on it, messages recorded, the administrator logged in.

#include "../library/LibraryFixture.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "recordform/RecordFormServices.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <tuple>

class FormFixture : public LibraryFixture {
public:
    FormFixture()
    {
        CreateSystemTables();
        ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        FullUIMode = true;
        UserLevel = 0;
        db().execute(QStringLiteral("create table 设备 (编号 char(10), 名称 char(20), 数量 integer)"));
        for (const auto& [no, name, count] : {std::tuple{"A1", "车床", 2}, {"A2", "铣床", 1}, {"A3", "钻床", 5}})
            db().execute(QStringLiteral("insert into 设备 (编号, 名称, 数量) values (:a, :b, :c)"),
                         {{"a", QString::fromUtf8(no)}, {"b", QString::fromUtf8(name)}, {"c", count}});
        CurAppTitle = QStringLiteral("设备登记");
        CurAppID = 7;
        CurAppIDText = QStringLiteral("7");
        CurAppFieldList.clear();
        CurAppPageCount = 1;
        ::FormTableName = QStringLiteral("设备");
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

