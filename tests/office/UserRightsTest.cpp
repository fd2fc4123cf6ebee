// The rights of one user: the tick rules of the dialog's boxes and the rule that skips a row on
// saving, then rights saved and read back, and a save that fails leaving the old rights.

#include "OfficeFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/Rights.h"
#include "office/UserRights.h"

#include <QTest>

using namespace zel;

using Rights = std::array<bool, RightCount>;
Q_DECLARE_METATYPE(Rights)

namespace {

// "BAUDPE": the boxes browse, add, update, delete, print, export; a letter ticks, "-" clears.
Rights rights(const char* text)
{
    Rights r{};
    for (int i = 0; i < RightCount; ++i)
        r[size_t(i)] = text[i] != '-';
    return r;
}

RightsRow row(const QList<RightsRow>& rows, int appId)
{
    for (const RightsRow& r : rows)
        if (r.appId == appId)
            return r;
    return {};
}

} // namespace

class UserRightsTest : public QObject {
    Q_OBJECT

private slots:
    void ticking_data();
    void ticking();
    void skipRule_data();
    void skipRule();
    void savedAndReadBack();
    void failingSaveKeepsOldRights();
};

void UserRightsTest::ticking_data()
{
    QTest::addColumn<Rights>("before");
    QTest::addColumn<int>("box"); // a Right, or -1 for the row's own box
    QTest::addColumn<bool>("on");
    QTest::addColumn<Rights>("after");

    QTest::newRow("delete ticks browse") << rights("------") << int(Right::Delete) << true << rights("B--D--");
    QTest::newRow("update ticks browse") << rights("------") << int(Right::Update) << true << rights("B-U---");
    QTest::newRow("print ticks browse") << rights("------") << int(Right::Print) << true << rights("B---P-");
    QTest::newRow("export ticks browse") << rights("------") << int(Right::Export) << true << rights("B----E");
    QTest::newRow("add alone") << rights("------") << int(Right::Add) << true << rights("-A----");
    QTest::newRow("clearing delete keeps browse")
        << rights("B--D--") << int(Right::Delete) << false << rights("B-----");
    QTest::newRow("browse cleared alone") << rights("B--D--") << int(Right::Browse) << false << rights("---D--");
    QTest::newRow("own box ticks all") << rights("-A----") << -1 << true << rights("BAUDPE");
    QTest::newRow("own box clears all") << rights("BAUDPE") << -1 << false << rights("------");
}

void UserRightsTest::ticking()
{
    QFETCH(Rights, before);
    QFETCH(int, box);
    QFETCH(bool, on);
    QFETCH(Rights, after);
    RightsRow r;
    r.rights = before;
    if (box < 0)
        TickAllRights(r, on);
    else
        TickRight(r, Right(box), on);
    QCOMPARE(r.rights, after);
    if (box < 0)
        QCOMPARE(r.all, on);
}

void UserRightsTest::skipRule_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<Rights>("ticks");
    QTest::addColumn<bool>("skipped");

    QTest::newRow("not shared, nothing ticked") << false << rights("------") << true;
    QTest::newRow("not shared, one box") << false << rights("-A----") << false;
    QTest::newRow("shared, nothing ticked") << true << rights("------") << false;
    QTest::newRow("shared, all ticked") << true << rights("BAUDPE") << false;
}

void UserRightsTest::skipRule()
{
    QFETCH(bool, shared);
    QFETCH(Rights, ticks);
    QFETCH(bool, skipped);
    RightsRow r;
    r.shared = shared;
    r.rights = ticks;
    QCOMPARE(RightsRowSkipped(r), skipped);
}

void UserRightsTest::savedAndReadBack()
{
    OfficeFixture f;
    QList<RightsRow> rows = LoadRightsRows(QStringLiteral("zhang"));
    // Every application once, the two of the same title each with its own row; folders have none.
    QList<int> ids;
    for (const RightsRow& r : rows)
        ids << r.appId;
    QCOMPARE(ids, (QList<int>{3, 4, 5, 6}));
    // Without rows: a shared application has every right, the others none.
    QCOMPARE(row(rows, 4).rights, rights("BAUDPE"));
    QCOMPARE(row(rows, 3).rights, rights("------"));

    for (RightsRow& r : rows) {
        if (r.appId == 3)
            TickRight(r, Right::Update, true);
        if (r.appId == 4)
            TickAllRights(r, false);
    }
    SaveUserRights(QStringLiteral("zhang"), rows);

    // The shared application keeps a row that denies everything; the untouched ones have none.
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='zhang'")), 2);
    const QList<RightsRow> back = LoadRightsRows(QStringLiteral("zhang"));
    QCOMPARE(row(back, 3).rights, rights("B-U---"));
    QCOMPARE(row(back, 4).rights, rights("------"));
    QCOMPARE(row(back, 5).rights, rights("------"));

    // The library's own reader sees what was saved.
    session().LoggedInUser = QStringLiteral("zhang");
    TAppRights app;
    GetApplicationRights(QStringLiteral("4"), true, app);
    QVERIFY(!app.Browse && !app.Add);
    GetApplicationRights(QStringLiteral("3"), true, app);
    QVERIFY(app.Browse && app.Update && !app.Delete);

    // Saving again replaces the rows rather than adding to them.
    SaveUserRights(QStringLiteral("zhang"), back);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='zhang'")), 2);
}

void UserRightsTest::failingSaveKeepsOldRights()
{
    OfficeFixture f;
    f.run(
        {"insert into usys_displist (Appid,UserID,browseRight,updateRight,addRight,deleteRight,printRight,exportRight) "
         "values (3,'zhang',true,false,false,false,false,true)"});
    QList<RightsRow> rows = LoadRightsRows(QStringLiteral("zhang"));
    for (RightsRow& r : rows)
        TickAllRights(r, true);
    // The insert of the last application fails after the others went in.
    f.raw("CREATE TRIGGER refuse BEFORE INSERT ON usys_displist WHEN NEW.Appid = 6 "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, SaveUserRights(QStringLiteral("zhang"), rows));
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='zhang'")), 1);
    QCOMPARE(row(LoadRightsRows(QStringLiteral("zhang")), 3).rights, rights("B----E"));
}

QTEST_GUILESS_MAIN(UserRightsTest)
#include "UserRightsTest.moc"
