#pragma once
// A library with one application 设备登记 (id 7, table 设备, owned by lisi) and five users: admin
// (level 0), lisi (1, the owner), zhao (1), wangwu (2) and zhangsan (2); wangwu has a stored
// rights row on it, zhangsan none. The current-application variables are filled as the main
// window fills them before the properties dialog opens.

#include "../library/LibraryFixture.h"

#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"
#include "support/RecordedMessages.h"

#include <QTest>
#include <sqlite3.h>

class AppPropertyFixture : public LibraryFixture {
public:
    static constexpr int AppId = 7;

    AppPropertyFixture()
    {
        CreateSystemTables();
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        db().execute(QStringLiteral("create table 设备 (编号 varchar(10), 名称 varchar(20), UserID varchar(10), "
                                    "ShareMemo memo)"));
        db().execute(QStringLiteral("insert into 设备 (编号, 名称) values ('A1', '车床')"));
        db().execute(
            QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag, Owner, ShareFlag, "
                           "FirstFieldList, GroupHints) values (7, '设备登记', '设备', '1', 'lisi', 0, '', '全部')"));
        for (const char* user : {"'lisi', '1'", "'zhao', '1'", "'wangwu', '2'", "'zhangsan', '2'"})
            db().execute(
                QStringLiteral("insert into usys_users (uid, ulevel) values (%1)").arg(QString::fromUtf8(user)));
        db().execute(QStringLiteral("insert into usys_displist (Appid, UserID, browseRight, updateRight, addRight, "
                                    "deleteRight, printRight, exportRight) values (7, 'wangwu', 1, 0, 1, 0, 0, 1)"));
        db().execute(QStringLiteral("insert into usys_displist (Appid, UserID, browseRight) values (8, 'wangwu', 1)"));
        db().execute(QStringLiteral("insert into usys_dispField (Uid, TableID, FieldName, ReadRight, WriteRight) "
                                    "values ('zhao', 7, '编号', 1, 0)"));

        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
        CurAppTitle = QStringLiteral("设备登记"); // the application open in the main window
    }

    // The rights rows, "app/user/browse update add delete print export" with 1 and 0, in order.
    QStringList rightsRows()
    {
        QStringList rows;
        zel::db::Statement st = db().prepare(QStringLiteral(
            "select Appid, UserID, browseRight, updateRight, addRight, deleteRight, printRight, exportRight "
            "from usys_displist order by Appid, UserID"));
        while (st.step()) {
            QString row = QString::number(st.int64(0)) + QLatin1Char('/') + st.value(1).toString().trimmed()
                + QLatin1Char('/');
            for (int i = 2; i < 8; ++i)
                row += st.isNull(i) ? QStringLiteral("-") : QString::number(st.int64(i) != 0 ? 1 : 0);
            rows << row;
        }
        return rows;
    }

    // The field rights rows, "user/app/field/read write", in order.
    QStringList fieldRows()
    {
        QStringList rows;
        zel::db::Statement st = db().prepare(QStringLiteral(
            "select Uid, TableID, FieldName, ReadRight, WriteRight from usys_dispField order by Uid, TableID, rowid"));
        while (st.step())
            rows << st.value(0).toString().trimmed() + QLatin1Char('/') + QString::number(st.int64(1))
                    + QLatin1Char('/') + st.value(2).toString().trimmed() + QLatin1Char('/')
                    + QString::number(st.int64(3)) + QString::number(st.int64(4));
        return rows;
    }

    QString property(const char* column)
    {
        return db()
            .scalar(QStringLiteral("select %1 from usys_system where ID=7").arg(QString::fromLatin1(column)))
            .toString();
    }

    // Runs SQLite's own statement (a trigger, a drop) past the Jet dialect.
    void native(const QByteArray& sql)
    {
        QCOMPARE(sqlite3_exec(zel::db::nativeHandle(db()), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
};
