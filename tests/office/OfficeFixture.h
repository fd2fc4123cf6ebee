/*
 * Builds the library that the office tests run against and gives them short ways to change and
 * read it. The constructor first creates the tables, then seeds them, then sends messages to the
 * recorder, so a test starts with known rows and an empty message list. Tests change data through
 * the program's own connection with run, or through SQLite directly with raw, and both act on the
 * same open database. The two reading helpers fetch one number back to check what a window or
 * function has stored.
 */
#pragma once
// A library with its system tables, the organisation tables and a few users, departments and
// applications, open on the data module's connection; messages are recorded, not shown.

#include "../library/LibraryFixture.h"
#include "../support/RecordedMessages.h"

#include "library/directory/OrgTree.h"
#include "library/directory/Users.h"
#include "library/store/SystemTables.h"

#include "platform/db/NativeHandle.h"
#include <QStringList>

#include <sqlite3.h>

using namespace zel;

class OfficeFixture : public LibraryFixture {
public:
    OfficeFixture()
    {
        // The three calls must come before the inserts, which name their tables and columns.
        // Department 1 and the user admin are not inserted below but only referred to, so they
        // have to exist by then; an update of a missing admin would change no row and raise no
        // error.
        CreateSystemTables();
        UpgradeUsersTable();
        CreateOrgTables();
        // The child values are fixed because users point to them: zhang's pid 2 is 办公室 and li's
        // pid 3 is 设备科. The user wang has a ugroup but no pid.
        run({
            // departments: 机构名称 (1) > 办公室 (2) > 文书组 (4); 机构名称 > 设备科 (3)
            "insert into usys_org (Parent,child,NAME,orderid) values ('1','2','办公室',2)",
            "insert into usys_org (Parent,child,NAME,orderid) values ('1','3','设备科',3)",
            "insert into usys_org (Parent,child,NAME,orderid) values ('2','4','文书组',4)",
            "insert into usys_usergroup (GroupName) values ('办公室')",
            "insert into usys_usergroup (GroupName) values ('设备科')",
            "insert into usys_usergroup (GroupName) values ('空部门')",
            "update usys_users set pid='1', state='正常' where uid='admin'",
            "insert into usys_users (uid,ulevel,descrip,state,ugroup,pid) values "
            "('zhang','2','普通用户','正常','办公室','2')",
            "insert into usys_users (uid,ulevel,descrip,state,ugroup,pid) values "
            "('li','1','管理用户','正常','设备科','3')",
            "insert into usys_users (uid,ulevel,descrip,state,ugroup) values ('wang','2','普通用户','正常','办公室')",
            // applications: two folders, each with an application "设备台帐"; one shared application
            "insert into usys_system (parent,child,AppTitle,FirstTable,Flag,dispID,ShareFlag) values "
            "('0','1','目录一','','',1,false)",
            "insert into usys_system (parent,child,AppTitle,FirstTable,Flag,dispID,ShareFlag) values "
            "('0','2','目录二','','',2,false)",
            "insert into usys_system (parent,child,AppTitle,FirstTable,Flag,dispID,ShareFlag) values "
            "('1','3','设备台帐','设备','1',1,false)",
            "insert into usys_system (parent,child,AppTitle,FirstTable,Flag,dispID,ShareFlag) values "
            "('1','4','人员档案','人员','1',2,true)",
            "insert into usys_system (parent,child,AppTitle,FirstTable,Flag,dispID,ShareFlag) values "
            "('2','5','设备台帐','设备2','1',1,false)",
            "insert into usys_system (parent,child,AppTitle,FirstTable,Flag,dispID,ShareFlag) values "
            "('2','6','工资表','工资','1',2,false)",
        });
        // The recorder's list is shared by the tests of a program, so it is emptied here to keep
        // an earlier test's messages out of the counts.
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
    }

    void run(const QStringList& statements)
    {
        for (const QString& sql : statements)
            db().execute(sql);
    }

    // Runs SQLite's own SQL on the file (triggers that make a statement fail, for instance).
    void raw(const char* sql)
    {
        // SQLite allocates the error text, so it is copied into a QString before sqlite3_free.
        // qFatal then ends the program, since a test cannot go on with half its setup.
        char* error = nullptr;
        if (sqlite3_exec(zel::db::nativeHandle(db()), sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            qFatal("raw SQL failed: %s", qPrintable(message));
        }
    }

    qint64 count(const QString& sql, const zel::db::Params& params = {})
    {
        // toLongLong gives 0 for a value that is not a number, so use this for queries that yield
        // a whole number.
        return db().scalar(sql, params).toLongLong();
    }

    qint64 userId(const QString& uid)
    {
        return db()
            .scalar(QStringLiteral("select id from usys_users where uid=:u"), {{QStringLiteral("u"), uid}})
            .toLongLong();
    }
};
