// The code-table window over an application with two lookup tables: a page per dictionary row,
// codes added and deleted through the navigator and the grid's keys with the delete question,
// the user's rights on the application deciding what may change, and a lookup table that is
// missing named in a Chinese message while the pages before it stay.

#include "../tablewindow/TableFixture.h"

#include "dataview/TfrmCode.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DbNavigator.h"

#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace zel;
using zel::ui::DbNavigator;

namespace {

// Fixture with the application 车辆档案, two lookup tables and an administrator's session. Two of its
// four dictionary rows name a table; the other two have an empty FromTable or none, and must bring
// no page. Tests declare it before the window, so the window is destroyed first.
class Vehicles : public TableFixture {
public:
    Vehicles()
    {
        exec(QStringLiteral("create table 车型代码 (代码 varchar(4), 名称 varchar(20))"));
        exec(QStringLiteral("create table 颜色代码 (代码 varchar(4), 名称 varchar(20))"));
        exec(QStringLiteral("insert into 车型代码 (代码, 名称) values ('01', '轿车')"));
        exec(QStringLiteral("insert into 车型代码 (代码, 名称) values ('02', '货车')"));
        exec(QStringLiteral("insert into 颜色代码 (代码, 名称) values ('1', '白')"));
        // The trailing space belongs to the test data: the page for 车型代码 has to appear all the
        // same.
        dict(QStringLiteral("车辆档案"), QStringLiteral("车型"), {{"FromTable", "车型代码 "}});
        dict(QStringLiteral("车辆档案"), QStringLiteral("颜色"), {{"FromTable", "颜色代码"}});
        dict(QStringLiteral("车辆档案"), QStringLiteral("车牌号"), {{"FromTable", ""}});
        dict(QStringLiteral("车辆档案"), QStringLiteral("备注"));
        // clerk() stores its rights under this same ID, 7.
        insert(QStringLiteral("usys_system"), {{"ID", 7}, {"AppTitle", "车辆档案"}, {"Flag", "1"}});
        session().UserLevel = 0;
        session().LoggedInUser = session().CurrentUserName = QStringLiteral("admin");
        // Takes the place of the question box: it records the text and returns `answer`, so no
        // test waits for a click.
        AskYesNoHook = [this](const QString& text, const QString&, MessageIcon) {
            questions << text;
            return answer;
        };
    }
    ~Vehicles()
    {
        // The hook outlives the fixture, and the one set in the constructor captures `this`. Left
        // in place, it would reach into a destroyed object.
        AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return false; };
    }

    // Asks the database itself, so a row still being entered in a window does not count.
    int count(const QString& table) { return db().scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

    // An ordinary user with the rights row given on 车辆档案.
    void clerk(bool add, bool update, bool remove)
    {
        // Call this before RightsOf, since the window receives its rights when it is built. A
        // granted right is stored as -1, a refused one as 0.
        session().UserLevel = 2;
        session().LoggedInUser = session().CurrentUserName = QStringLiteral("li");
        insert(QStringLiteral("usys_displist"),
               {{"UserId", "li"},
                {"AppId", 7},
                {"browseRight", -1},
                {"addRight", add ? -1 : 0},
                {"updateRight", update ? -1 : 0},
                {"deleteRight", remove ? -1 : 0}});
    }

    QStringList questions;
    bool answer = false;
};

// Sends the key straight to the widget. Without `mods` it is the plain key, which is what sets
// Delete apart from Ctrl+Delete below.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, key, mods);
}

} // namespace

class CodeTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesFollowTheDictionary()
    {
        Vehicles f;
        TfrmCode w(QStringLiteral("车辆档案"), TfrmCode::RightsOf(QStringLiteral("车辆档案")));
        w.LoadCodeTables();
        QCOMPARE(w.windowTitle(), QStringLiteral("车辆档案-代码表维护"));
        QCOMPARE(w.PageControl1->count(), 2);
        QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("车型"));
        QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("颜色"));
        // The status bar follows the page shown: 车型代码 holds 2 rows, and after the switch 颜色代码
        // holds 1.
        QCOMPARE(w.StatusBar1->currentMessage(), QStringLiteral("2"));
        w.PageControl1->setCurrentIndex(1);
        QCOMPARE(w.StatusBar1->currentMessage(), QStringLiteral("1"));
        QCOMPARE(w.currentTable()->tableName(), QStringLiteral("颜色代码"));
        // the navigator works on the page shown
        QVERIFY(w.DBNavigator1->button(DbNavigator::Insert)->isEnabled());
        w.DBNavigator1->button(DbNavigator::Insert)->click();
        QCOMPARE(w.Pages[1].table->state(), zel::db::DataSet::State::Insert);
        QCOMPARE(w.Pages[0].table->state(), zel::db::DataSet::State::Browse);

        // 人员档案 has no dictionary rows, so there is no page and nothing for the navigator to insert
        // into.
        TfrmCode none(QStringLiteral("人员档案"), {});
        none.LoadCodeTables();
        QCOMPARE(none.PageControl1->count(), 0);
        QVERIFY(!none.DBNavigator1->button(DbNavigator::Insert)->isEnabled());
    }

    // Follows the rows of 车型代码: 2 at the start, 3 after the post, still 3 after No, 2 after Yes.
    // The question count shows that the grid key and the navigator button each ask once.
    void addAndDeleteCodes()
    {
        Vehicles f;
        TfrmCode w(QStringLiteral("车辆档案"), TfrmCode::RightsOf(QStringLiteral("车辆档案")));
        w.LoadCodeTables();
        zel::db::Table* t = w.Pages[0].table;
        // Insert in the grid adds a code, the navigator's 确认 posts it
        press(w.Pages[0].grid, Qt::Key_Insert);
        QCOMPARE(t->state(), zel::db::DataSet::State::Insert);
        t->fieldByName(QStringLiteral("代码"))->setValue(QStringLiteral("03"));
        t->fieldByName(QStringLiteral("名称"))->setValue(QStringLiteral("客车"));
        w.DBNavigator1->button(DbNavigator::Post)->click();
        QCOMPARE(f.count(QStringLiteral("车型代码")), 3);
        QCOMPARE(w.StatusBar1->currentMessage(), QStringLiteral("3"));

        // Ctrl+Delete asks once; No keeps the row, Yes deletes it
        f.answer = false;
        press(w.Pages[0].grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.questions, QStringList{QStringLiteral("确定要删除这条数据吗?")});
        QCOMPARE(f.count(QStringLiteral("车型代码")), 3);
        f.answer = true;
        w.DBNavigator1->button(DbNavigator::Delete)->click();
        QCOMPARE(f.questions.size(), 2);
        QCOMPARE(f.count(QStringLiteral("车型代码")), 2);
        // a plain Delete key is no delete
        press(w.Pages[0].grid, Qt::Key_Delete);
        QCOMPARE(f.questions.size(), 2);
    }

    // Qt Test runs rightsOfTheApplication once for each row here, each time with a fresh fixture.
    // No row grants more than one right, so a control that obeys the wrong right shows up.
    void rightsOfTheApplication_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("remove");
        QTest::newRow("add only") << true << false << false;
        QTest::newRow("delete only") << false << false << true;
        QTest::newRow("update only") << false << true << false;
        QTest::newRow("nothing") << false << false << false;
    }
    void rightsOfTheApplication()
    {
        QFETCH(bool, add);
        QFETCH(bool, update);
        QFETCH(bool, remove);
        Vehicles f;
        f.clerk(add, update, remove);
        f.answer = true;
        TfrmCode w(QStringLiteral("车辆档案"), TfrmCode::RightsOf(QStringLiteral("车辆档案")));
        w.LoadCodeTables();
        // isHidden reports an explicit hide. isVisible would be false for all the buttons as long
        // as the window itself is not shown.
        QCOMPARE(!w.DBNavigator1->button(DbNavigator::Insert)->isHidden(), add);
        QCOMPARE(!w.DBNavigator1->button(DbNavigator::Delete)->isHidden(), remove);
        QCOMPARE(!w.DBNavigator1->button(DbNavigator::Edit)->isHidden(), update);
        // Either adding or updating needs a writable grid; with the delete right alone it is
        // read-only.
        QCOMPARE(w.Pages[0].grid->isReadOnly(), !add && !update);
        zel::db::Table* t = w.Pages[0].table;
        press(w.Pages[0].grid, Qt::Key_Insert);
        QCOMPARE(t->state() == zel::db::DataSet::State::Insert, add);
        // Leaves the insert state, so that the delete below works on a stored row and not on the
        // new one.
        t->cancel();
        press(w.Pages[0].grid, Qt::Key_Delete, Qt::ControlModifier);
        // Only "delete only" loses a row, 2 - 1 = 1, although its grid is read-only. The answer is
        // Yes throughout, so a row that stays was kept by the rights and not by the question.
        QCOMPARE(f.count(QStringLiteral("车型代码")), remove ? 1 : 2);
        // the table refuses an edit without the right, whatever starts it
        try {
            t->edit();
        } catch (const zel::db::Abort&) {
        }
        // The state decides, not the exception: the table must be in Edit exactly when the update
        // right was given.
        QCOMPARE(t->state() == zel::db::DataSet::State::Edit, update);
    }

    void missingLookupTable()
    {
        Vehicles f;
        // The second lookup table is dropped, so the page of the first one must still be there.
        f.exec(QStringLiteral("drop table 颜色代码"));
        TfrmCode w(QStringLiteral("车辆档案"), {});
        w.LoadCodeTables();
        QCOMPARE(w.PageControl1->count(), 1);
        QCOMPARE(testsupport::messages.size(), 1);
        const QString text = testsupport::messages.first().text;
        // The message has to name the missing table without showing the database's own English "no
        // such" text.
        QVERIFY2(text.contains(QStringLiteral("颜色代码")) && !text.contains(QStringLiteral("no such")),
                 qPrintable(text));
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output has to be included
// after it.
QTEST_MAIN(CodeTableTest)
#include "CodeTableTest.moc"
