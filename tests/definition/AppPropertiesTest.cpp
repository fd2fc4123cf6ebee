// The data of the application-properties dialog: the users' rights rows, a user's field rights
// and their save, the check of the field and grouping lists (names only), and the save of rights
// and properties together.

#include "AppPropertyFixture.h"

#include "definition/AppProperties.h"

using namespace zel;
using def::AppRight;
using def::AppRights;

Q_DECLARE_METATYPE(AppRight)

namespace {

QString bits(const AppRights& r)
{
    QString s;
    for (bool b : r)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

class AppPropertiesTest : public QObject {
    Q_OBJECT

private slots:
    // Ticking 删除, 打印 or 导出 ticks 浏览; clearing leaves it; 更新 and 添加 have no link here.
    void tickRule_data()
    {
        QTest::addColumn<AppRight>("right");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("browse");
        QTest::newRow("delete ticked") << AppRight::Delete << true << true;
        QTest::newRow("print ticked") << AppRight::Print << true << true;
        QTest::newRow("export ticked") << AppRight::Export << true << true;
        QTest::newRow("delete cleared") << AppRight::Delete << false << false;
        QTest::newRow("update ticked") << AppRight::Update << true << false;
        QTest::newRow("add ticked") << AppRight::Add << true << false;
    }
    void tickRule()
    {
        QFETCH(AppRight, right);
        QFETCH(bool, on);
        QFETCH(bool, browse);
        AppRights r{};
        def::TickAppRight(r, right, on);
        QCOMPARE(r[size_t(AppRight::Browse)], browse);
        QCOMPARE(r[size_t(right)], on || (right == AppRight::Browse && browse));

        AppRights ticked;
        ticked.fill(true);
        def::TickAppRight(ticked, right, false);
        QVERIFY(ticked[size_t(AppRight::Browse)]); // clearing never clears 浏览
    }

    // Users in level order; a user without a row has every right of a shared application and
    // none of another; a stored row is read as it is; system users and the owner are fixed.
    void userRows_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QStringList>("rows");
        // add delete browse update print export
        QTest::newRow("not shared") << false
                                    << QStringList{"admin/1/111111/System", "lisi/1/111111/Owner", "zhao/0/000000/User",
                                                   "wangwu/0/101001/Guest", "zhangsan/0/000000/Guest"};
        QTest::newRow("shared") << true
                                << QStringList{"admin/1/111111/System", "lisi/1/111111/Owner", "zhao/0/111111/User",
                                               "wangwu/0/101001/Guest", "zhangsan/0/111111/Guest"};
    }
    void userRows()
    {
        QFETCH(bool, shared);
        QFETCH(QStringList, rows);
        AppPropertyFixture lib;
        QStringList got;
        for (const def::AppUserRow& u :
             def::ListAppUsers(AppPropertyFixture::AppId, QStringLiteral("设备登记"), shared))
            got << u.uid + QLatin1Char('/') + QString::number(u.fixed()) + QLatin1Char('/') + bits(u.rights)
                    + QLatin1Char('/') + u.role();
        got.sort(); // users of one level come in the library's order
        rows.sort();
        QCOMPARE(got, rows);
    }

    void ownerRoles_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("role");
        QTest::newRow("system owner") << "0"
                                      << "S/O";
        QTest::newRow("management owner") << "1"
                                          << "Owner";
        QTest::newRow("ordinary owner") << "2"
                                        << "G/O";
    }
    void ownerRoles()
    {
        QFETCH(QString, level);
        QFETCH(QString, role);
        def::AppUserRow u{QStringLiteral("x"), level, true, {}};
        QVERIFY(u.fixed());
        QCOMPARE(u.role(), role);
    }

    // A user's field rights: the stored rows, else the field list's items, else the table's
    // fields without USERID and SHAREMEMO ("*" counts as no list), each readable and writable.
    void fieldRights_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("fieldList");
        QTest::addColumn<QStringList>("rows");
        const QStringList tableFields{"编号/11", "名称/11"};
        QTest::newRow("stored rows") << "zhao"
                                     << "名称" << QStringList{"编号/10"};
        QTest::newRow("field list") << "wangwu"
                                    << " 名称 , 编号" << QStringList{"名称/11", "编号/11"};
        QTest::newRow("no list") << "wangwu"
                                 << "" << tableFields;
        QTest::newRow("star") << "wangwu"
                              << " * " << tableFields;
        QTest::newRow("no field-rights table") << "zhao"
                                               << "" << tableFields;
    }
    void fieldRights()
    {
        QFETCH(QString, uid);
        QFETCH(QString, fieldList);
        QFETCH(QStringList, rows);
        AppPropertyFixture lib;
        lib.db().execute(QStringLiteral("update usys_system set FirstFieldList=:l"), {{"l", fieldList}});
        if (QByteArray(QTest::currentDataTag()) == "no field-rights table")
            lib.native("drop table usys_dispField");
        QStringList got;
        for (const def::FieldRightRow& r :
             def::ReadFieldRights(uid, AppPropertyFixture::AppId, QStringLiteral("设备登记")))
            got << r.field + QLatin1Char('/') + QString::number(r.read) + QString::number(r.write);
        QCOMPARE(got, rows);
        QVERIFY(lib.db().tableExists(QStringLiteral("usys_dispField")));
    }

    // The save replaces the user's rows on this application only; a failing insert keeps the
    // old rows.
    void saveFieldRights()
    {
        AppPropertyFixture lib;
        lib.db().execute(QStringLiteral("insert into usys_dispField (Uid, TableID, FieldName, ReadRight, WriteRight) "
                                        "values ('zhao', 8, '型号', 1, 1)"));
        def::SaveFieldRights(QStringLiteral("zhao"), 7,
                             {{"编号", true, true}, {"名称", false, false}, {"日期", true, false}});
        const QStringList saved{"zhao/7/编号/11", "zhao/7/名称/00", "zhao/7/日期/10", "zhao/8/型号/11"};
        QCOMPARE(lib.fieldRows(), saved);

        lib.native("CREATE TRIGGER refuse BEFORE INSERT ON usys_dispField WHEN NEW.FieldName='坏' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 def::SaveFieldRights(QStringLiteral("zhao"), 7,
                                                      {{"编号", false, false}, {"坏", true, true}}));
        QCOMPARE(lib.fieldRows(), saved);
    }

    // The lists may only name columns of the table: anything else fails, and no text of them
    // runs as SQL.
    void columnCheck_data()
    {
        QTest::addColumn<bool>("grouping");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("columns") << false << "编号,名称" << true;
        QTest::newRow("blanks and brackets") << false << " 编号 , [名称] " << true;
        QTest::newRow("star") << false << "*" << true;
        QTest::newRow("missing column") << false << "编号,型号" << false;
        QTest::newRow("empty item") << false << "编号,,名称" << false;
        QTest::newRow("trailing comma") << false << "编号," << false;
        QTest::newRow("expression") << false << "1" << false;
        QTest::newRow("star with a column") << false << "*,编号" << false;
        QTest::newRow("closing bracket") << false << "编号]" << false;
        QTest::newRow("statement") << false << "编号 from 设备; drop table 设备; select 编号" << false;
        QTest::newRow("sub-select") << false << "(select count(*) from usys_users)" << false;
        QTest::newRow("grouping lines") << true << "编号\r\n\r\n 名称 \n" << true;
        QTest::newRow("grouping missing") << true << "编号\n型号" << false;
        QTest::newRow("grouping statement") << true << "编号 from 设备; delete from 设备 --" << false;
    }
    void columnCheck()
    {
        QFETCH(bool, grouping);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        AppPropertyFixture lib;
        const QStringList names = grouping ? def::GroupingNames(text) : def::FieldListNames(text);
        QCOMPARE(def::CheckFieldList(names, QStringLiteral("设备")), accepted);
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 设备")).toInt(), 1);
    }

    void tableChecked()
    {
        AppPropertyFixture lib;
        QVERIFY(!def::CheckFieldList({"编号"}, QStringLiteral("设备 where 1=1 --")));
        QVERIFY(!def::CheckFieldList({"编号"}, QString()));
        QVERIFY(def::CheckFieldList({"编号"}, QStringLiteral("[设备]")));
    }

    // Rights (none for fixed users) and properties are written together as integers; a failure
    // of the properties keeps the old rights too.
    void saveSettings()
    {
        AppPropertyFixture lib;
        QList<def::AppUserRow> users = def::ListAppUsers(7, QStringLiteral("设备登记"), false);
        for (def::AppUserRow& u : users)
            if (u.uid == QLatin1String("zhangsan"))
                def::TickAppRight(u.rights, AppRight::Print, true);
        def::AppPropertyValues v;
        v.fieldList = QStringLiteral(" 编号,名称 ");
        v.groupText = QStringLiteral("编号\n名称\n");
        v.recordHints = QStringLiteral(" 台数 ");
        v.shareFlag = true;

        const QStringList before = lib.rightsRows();
        lib.native("CREATE TRIGGER refuse BEFORE UPDATE ON usys_system WHEN NEW.GroupHints='坏' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        def::AppPropertyValues bad = v;
        bad.groupHints = QStringLiteral("坏");
        QVERIFY_THROWS_EXCEPTION(db::DbError, def::SaveAppSettings(7, QStringLiteral("设备登记"), users, bad));
        QCOMPARE(lib.rightsRows(), before);
        QCOMPARE(lib.property("FirstFieldList"), QString());

        def::SaveAppSettings(7, QStringLiteral("设备登记 "), users, v);
        QCOMPARE(lib.rightsRows(),
                 (QStringList{"7/wangwu/101001", "7/zhangsan/100010", "7/zhao/000000", "8/wangwu/1-----"}));
        QCOMPARE(lib.property("FirstFieldList"), QStringLiteral("编号,名称"));
        QCOMPARE(lib.property("GroupText"), QStringLiteral("编号\r\n名称"));
        QCOMPARE(lib.property("RecordHints"), QStringLiteral("台数"));
        db::Statement st = lib.db().prepare(QStringLiteral("select ShareFlag, QueryMode from usys_system where ID=7"));
        QVERIFY(st.step());
        QCOMPARE(st.storageClass(0), db::StorageClass::Integer);
        QCOMPARE(st.int64(0), 1);
        QCOMPARE(st.int64(1), 0);
    }
};

QTEST_GUILESS_MAIN(AppPropertiesTest)
#include "AppPropertiesTest.moc"
