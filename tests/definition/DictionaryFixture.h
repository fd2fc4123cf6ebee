/*
 * Builds the registry and the tables in its constructor, so a test gets a filled library by
 * declaring one object. The constructor creates the system tables first, then the two data tables,
 * then adds the registry rows through app(). A test runs the dictionary code on db() and reads the
 * outcome with rows(). The message hook and the recorded messages are shared by the whole program,
 * so each new fixture sets the one and clears the other.
 */
#pragma once
// A library with a registry of applications and a table per application, for the dictionary
// editor: 人事管理 (folder) > 人员档案 (table 人员, record form), 库存统计 (flag "1": a statistics
// entry, not in the tree), 信息统计; 设备管理 (folder, code "2") > 库存统计 (flag "0": shown).

#include "../library/LibraryFixture.h"

#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "support/RecordedMessages.h"

class DictionaryFixture : public LibraryFixture {
public:
    DictionaryFixture()
    {
        CreateSystemTables();
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        session().UserLevel = 0;
        // Five columns, of which two have a size. The dictionary tests count on both: five rows,
        // and a size for 编号 and 姓名 alone.
        db().execute(QStringLiteral("create table 人员 (编号 varchar(10), 姓名 varchar(20), 年龄 integer, "
                                    "工资 currency, 出生日期 datetime)"));
        db().execute(QStringLiteral("insert into 人员 values ('1', '张三', 30, 1000, null)"));
        db().execute(QStringLiteral("create table 库存 (名称 varchar(20), 数量 integer)"));
        // A row hangs under the row whose child code equals its parent; "0" is the top. So "11"
        // belongs to "1" and "21" to "2".
        app(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("人事管理"), QString(), QString(), 1);
        app(QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("人员档案"), QStringLiteral("人员"),
            QStringLiteral("0"), 2);
        app(QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("库存统计"), QStringLiteral("库存"),
            QStringLiteral("1"), 3);
        app(QStringLiteral("1"), QStringLiteral("13"), QStringLiteral("信息统计"), QString(), QStringLiteral("3"), 4);
        app(QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("设备管理"), QString(), QString(), 5);
        // Same title and table as entry "12"; flag and parent differ. A lookup by title meets both
        // rows.
        app(QStringLiteral("2"), QStringLiteral("21"), QStringLiteral("库存统计"), QStringLiteral("库存"),
            QStringLiteral("0"), 6);
    }

    // A row without a table gets icon 0, one with a table icon 1. The values are bound, so titles
    // need no quoting.
    void app(const QString& parent, const QString& child, const QString& title, const QString& table,
             const QString& flag, int order)
    {
        db().execute(QStringLiteral("insert into usys_system (parent, child, AppTitle, FirstTable, Flag, dispID, "
                                    "IconIndex) values (:p, :c, :t, :f, :flag, :o, :icon)"),
                     {{QStringLiteral("p"), parent},
                      {QStringLiteral("c"), child},
                      {QStringLiteral("t"), title},
                      {QStringLiteral("f"), table},
                      {QStringLiteral("flag"), flag},
                      {QStringLiteral("o"), order},
                      {QStringLiteral("icon"), table.isEmpty() ? 0 : 1}});
    }

    // The dictionary rows of a title as "field/caption/type/size", in id order.
    QStringList rows(const QString& title)
    {
        // A row without a size ends in the slash, as in "年龄/年龄/整数/".
        QStringList out;
        zel::db::Statement st = db().prepare(QStringLiteral("select EField, CField, Type, FieldSize from usys_dict "
                                                            "where TableName=:t order by id"),
                                             {{QStringLiteral("t"), title}});
        while (st.step())
            out << st.value(0).toString().trimmed() + QLatin1Char('/') + st.value(1).toString().trimmed()
                    + QLatin1Char('/') + st.value(2).toString().trimmed() + QLatin1Char('/') + st.value(3).toString();
        return out;
    }
};
