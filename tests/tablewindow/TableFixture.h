#pragma once
// A library with the system tables in a program folder of its own, with helpers that add rows,
// dictionary rows and registry rows, and messages recorded instead of shown. The table window
// left open by a test is freed with the fixture.

#include "../library/LibraryFixture.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/directory/AppContext.h"
#include "library/directory/OrgTree.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/RecordedMessages.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariantMap>

using namespace zel;

class TableFixture : public LibraryFixture {
public:
    TableFixture()
    {
        CreateSystemTables();
        ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
    }
    ~TableFixture()
    {
        delete frmDBGrid;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void exec(const QString& sql, const zel::db::Params& params = {}) { db().execute(sql, params); }

    // Inserts a row from column/value pairs; returns the new id.
    int insert(const QString& table, const QVariantMap& row)
    {
        QStringList names;
        QStringList markers;
        zel::db::Params params;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            markers << QLatin1Char(':') + it.key();
            params << qMakePair(it.key(), it.value());
        }
        db().execute(QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(table, names.join(QLatin1Char(',')), markers.join(QLatin1Char(','))),
                     params);
        return int(db().lastInsertId());
    }

    void dict(const QString& title, const QString& field, QVariantMap more = {})
    {
        more.insert(QStringLiteral("TableName"), title);
        more.insert(QStringLiteral("EField"), field);
        insert(QStringLiteral("usys_dict"), more);
    }

    // An application as the launcher gives it to the window it opens.
    static AppContext app(const QString& title, int id = 1)
    {
        AppContext a;
        a.title = title;
        a.appId = id;
        a.appIdText = QString::number(id);
        return a;
    }

    // Describes an application in the current-application variables, as the launcher does.
    static void currentApp(const QString& title, int id = 1)
    {
        CurAppTitle = title;
        CurAppID = id;
        CurAppIDText = QString::number(id);
        CurAppRowFilter.clear();
        CurAppDeptField.clear();
    }

    // The user li of the 维修组 below 设备科, logged in as an ordinary user, with the three level
    // columns of the organisation.
    void departmentUser()
    {
        CreateOrgTables();
        insert(QStringLiteral("usys_org"), {{"Parent", "1"}, {"child", "101"}, {"NAME", "设备科"}});
        insert(QStringLiteral("usys_org"), {{"Parent", "101"}, {"child", "10101"}, {"NAME", "维修组"}});
        for (const char* level : {"单位", "部门", "二级部门"})
            insert(QStringLiteral("usys_orginfo"), {{"字段名称", QString::fromUtf8(level)}});
        insert(QStringLiteral("usys_users"), {{"uid", "li"}, {"pwd", ""}, {"ulevel", "2"}, {"pid", "10101"}});
        session().UserLevel = 2;
        session().LoggedInUser = QStringLiteral("li");
        session().CurrentUserName = QStringLiteral("li");
    }

    // The 姓名 of every record the open table window shows, in its order; it ends on the first.
    static QStringList names()
    {
        QStringList out;
        zel::db::DataSet* ds = frmDBGrid->ADOQuery;
        if (!ds->isActive())
            return out;
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->fieldByName(QStringLiteral("姓名"))->asString();
        ds->first();
        return out;
    }

    // Frees the table window as closing it would, answering no question.
    static void dropWindow()
    {
        delete frmDBGrid;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
