// The application-properties dialog: its user rows, the tick rule of a row, sharing, the
// field-rights page, and 确定: lists checked first, then rights and properties written together
// or, after a failure, nothing; who may change anything; an application without a table.

#include "AppPropertyFixture.h"

#include "definition/TfrmAppProperty.h"
#include "library/core/Session.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

using namespace zel;

namespace {

// Drives the application-properties dialog against a library database that each test sets up for
// itself, and checks both the widgets and the rows left in the tables. The fixture, and where
// needed extra rows, a trigger or the session user, comes before the dialog is constructed,
// because the constructor fills the pages and user rows from them. The dialog is never shown, so
// tests click its widgets directly and ask for visibility relative to the dialog. The helpers boil
// pages and user rows down to strings, so that one comparison covers a whole row.
QStringList tabs(const QTabWidget* pages)
{
    QStringList out;
    for (int i = 0; i < pages->count(); ++i)
        out << pages->tabText(i);
    return out;
}

// Finds a user's row by the ID shown in its first label and gives null when there is none. A user
// may legitimately have no row, as when the dialog is opened by someone who can only look.
TFrame1* row(TfrmAppProperty& d, const QString& uid)
{
    for (TFrame1* r : d.UserFrames)
        if (r->Label1->text() == uid)
            return r;
    return nullptr;
}

// Six digits in the order browse, add, update, delete, print, export: "101000" is browse and
// update. rightsRows() of the fixture arranges its digits differently, so the two kinds of string
// must not be compared with each other.
QString ticks(const TFrame1* r)
{
    QString s;
    for (const QCheckBox* b : {r->chkbrowse, r->Chkadd, r->chkupdate, r->chkdel, r->chkprint, r->chkexport})
        s += b->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

using testsupport::messageTexts;

// Each private slot is a test. A slot whose name ends in _data fills the table for the slot
// without that ending, which then runs once per row and reads it with QFETCH.
class TfrmAppPropertyTest : public QObject {
    Q_OBJECT

private slots:
    // System users and the owner are red, fully ticked and disabled; the others show their
    // rights; the field-rights button is offered for a data window only.
    void userRows_data()
    {
        QTest::addColumn<bool>("dataWindow");
        QTest::newRow("data window") << true;
        QTest::newRow("table window") << false;
    }
    void userRows()
    {
        QFETCH(bool, dataWindow);
        AppPropertyFixture lib;
        TfrmAppProperty d(QStringLiteral("设备登记"), 7, dataWindow);
        QCOMPARE(d.windowTitle(), QStringLiteral("应用模块属性"));
        QCOMPARE(tabs(d.PageControl1), (QStringList{"常规", "模块属性", "访问控制"}));
        QCOMPARE(d.PageControl1->currentWidget(), d.TabGeneral);
        // Two of the five rows are the fixed users admin and lisi; the other three are the users
        // for whom save() expects a rights row.
        QCOMPARE(d.UserRowCount, 5);
        QCOMPARE(d.UserFrames.first()->objectName(), QStringLiteral("FieldEdit0"));
        for (const char* uid : {"admin", "lisi"}) {
            TFrame1* r = row(d, QString::fromLatin1(uid));
            QVERIFY(r);
            QCOMPARE(ticks(r), QStringLiteral("111111"));
            QVERIFY(!r->isEnabled());
            // A palette keeps separate colours for enabled and disabled widgets. These rows are
            // disabled, so the red has to be in the Disabled group to be seen.
            QCOMPARE(r->Label1->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::red));
        }
        QCOMPARE(row(d, "lisi")->Label2->text(), QStringLiteral("Owner"));
        QCOMPARE(ticks(row(d, "wangwu")), QStringLiteral("110001")); // browse add update delete print export
        QCOMPARE(ticks(row(d, "zhangsan")), QStringLiteral("000000"));
        QVERIFY(row(d, "zhangsan")->isEnabled());
        QCOMPARE(row(d, "zhangsan")->Label1->palette().color(QPalette::WindowText) == QColor(Qt::red), false);
        // isHidden() tells whether the button itself was hidden. isVisible() would be false in
        // both cases here, because the dialog is not on screen.
        QCOMPARE(!row(d, "zhangsan")->btnFieldRW->isHidden(), dataWindow);
    }

    void tickDeleteTicksBrowse()
    {
        AppPropertyFixture lib;
        TfrmAppProperty d(QStringLiteral("设备登记"), 7, true);
        TFrame1* r = row(d, "zhangsan");
        // Update alone does not bring browse with it: only the third digit changes.
        r->chkupdate->click();
        QCOMPARE(ticks(r), QStringLiteral("001000"));
        // Delete does tick browse: 001000 becomes 101100, with the earlier update tick kept.
        r->chkdel->click();
        QCOMPARE(ticks(r), QStringLiteral("101100"));
        // The rule works in one direction. Taking delete away leaves browse ticked, giving 101000.
        r->chkdel->click();
        QCOMPARE(ticks(r), QStringLiteral("101000"));
        // This click unticks browse, so the next one starts from 001000. Export then ticks itself
        // and browse again, which gives 101001.
        r->chkbrowse->click();
        r->chkexport->click();
        QCOMPARE(ticks(r), QStringLiteral("101001"));
    }

    // Ticking 共享模式 asks; yes ticks every row, no shows the rows as they are. Unticking asks nothing.
    void sharing_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void sharing()
    {
        QFETCH(bool, answer);
        AppPropertyFixture lib;
        TfrmAppProperty d(QStringLiteral("设备登记"), 7, true);
        QStringList asked;
        // Stands in for the question box, which would otherwise wait for a user. It captures by
        // reference, so the list and the answer have to live as long as the dialog may ask.
        d.ask = [&](const QString& text) {
            asked << text;
            return answer;
        };
        // Starting on the properties page makes the last page check meaningful: after yes the
        // dialog stays here, after no it has moved to the rights page.
        d.PageControl1->setCurrentWidget(d.TabProperties);
        d.chkShare->click();
        QCOMPARE(asked, QStringList{"将所有用户都设置为可以访问吗?"});
        QCOMPARE(ticks(row(d, "zhangsan")), answer ? QStringLiteral("111111") : QStringLiteral("000000"));
        QCOMPARE(d.PageControl1->currentWidget(), answer ? d.TabProperties : d.TabRights);
        d.chkShare->click();
        // Still one question, the one from ticking, so unticking went through silently.
        QCOMPARE(asked.size(), 1);
    }

    // 确定 replaces the application's rights rows (none for fixed users, the other
    // applications' rows kept) and writes the properties.
    void save()
    {
        AppPropertyFixture lib;
        TfrmAppProperty d(QStringLiteral("设备登记"), 7, true);
        row(d, "zhangsan")->chkprint->click();
        // The blanks around the list and the line end after the group name below are there to be
        // trimmed; the stored values are expected without them.
        d.edtFieldList->setText(QStringLiteral(" 编号,名称 "));
        d.memGroupText->setPlainText(QStringLiteral("名称\n"));
        d.edtReportTitle->setText(QStringLiteral("设备清单"));
        d.chkQuery->setChecked(true);
        d.btnApp->click();
        QCOMPARE(messageTexts(), QStringList{});
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // wangwu was not touched, yet reads 101001 here and 110001 in ticks(), because of the
        // different digit order. zhao gets a row even with no right at all, while admin and lisi
        // get none.
        QCOMPARE(lib.rightsRows(),
                 (QStringList{"7/wangwu/101001", "7/zhangsan/100010", "7/zhao/000000", "8/wangwu/1-----"}));
        QCOMPARE(lib.property("FirstFieldList"), QStringLiteral("编号,名称"));
        QCOMPARE(lib.property("GroupText"), QStringLiteral("名称"));
        QCOMPARE(lib.property("ReportTitle"), QStringLiteral("设备清单"));
        QCOMPARE(lib.property("QueryMode"), QStringLiteral("true"));
    }

    // A bad list, or a save that fails, writes nothing, says why and keeps the dialog open.
    void refusedSave_data()
    {
        QTest::addColumn<QString>("fieldList");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<bool>("failingUpdate");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing field") << "编号,型号"
                                       << "" << false << "系统提示:字段列表 编号,型号 错误,请检查！";
        QTest::newRow("statement in the list")
            << "编号 from 设备; delete from usys_displist; select 编号"
            << "" << false << "系统提示:字段列表 编号 from 设备; delete from usys_displist; select 编号 错误,请检查！";
        // Grouping fields are entered one per line, and the message quotes the text as typed, line
        // break included.
        QTest::newRow("missing grouping field")
            << ""
            << "名称\n型号" << false << "系统提示:字段分组 名称\n型号 错误,请检查！";
        // Both lists are valid here, so the save gets past the checks and fails only in the
        // database.
        QTest::newRow("properties refused") << "编号"
                                            << "" << true << "系统提示:refused";
    }
    void refusedSave()
    {
        QFETCH(QString, fieldList);
        QFETCH(QString, groups);
        QFETCH(bool, failingUpdate);
        QFETCH(QString, message);
        AppPropertyFixture lib;
        // ABORT undoes just the refused update and leaves an open transaction standing. The rights
        // therefore stay unchanged only if the dialog itself rolls back or has not written them
        // yet.
        if (failingUpdate)
            lib.native("CREATE TRIGGER refuse BEFORE UPDATE ON usys_system BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const QStringList rights = lib.rightsRows();
        TfrmAppProperty d(QStringLiteral("设备登记"), 7, true);
        // Gives the save a changed right to write, so a half-finished save would show up in
        // rightsRows().
        row(d, "zhangsan")->Chkadd->click();
        d.edtFieldList->setText(fieldList);
        d.memGroupText->setPlainText(groups);
        d.edtGroupHints->setText(QStringLiteral("所有设备"));
        // result() is 0 for a dialog still open as well as for a rejected one, so only the
        // finished signal shows that it closed.
        bool closed = false;
        connect(&d, &QDialog::finished, [&] { closed = true; });
        d.btnApp->click();
        // A database error goes on with the statement that failed.
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().first().startsWith(message), qPrintable(messageTexts().first()));
        QVERIFY(!closed);
        QCOMPARE(lib.rightsRows(), rights);
        QCOMPARE(lib.property("GroupHints"), QStringLiteral("全部"));
        QCOMPARE(lib.property("FirstFieldList"), QString());
    }

    // A management user who does not own the application can only look; the owner may edit.
    void whoMayEdit_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("mayEdit");
        QTest::newRow("administrator") << 0 << "admin" << true;
        // Same level as the next row; only ownership of the application separates the two
        // outcomes.
        QTest::newRow("owner") << 1 << "lisi" << true;
        QTest::newRow("other management user") << 1 << "zhao" << false;
    }
    void whoMayEdit()
    {
        QFETCH(int, level);
        QFETCH(QString, user);
        QFETCH(bool, mayEdit);
        AppPropertyFixture lib;
        // The session is global and is read while the dialog is built, so both values must be set
        // before the constructor runs.
        session().UserLevel = level;
        session().CurrentUserName = user;
        TfrmAppProperty d(QStringLiteral("设备登记"), 7, true);
        QCOMPARE(tabs(d.PageControl1),
                 mayEdit ? (QStringList{"常规", "模块属性", "访问控制"}) : (QStringList{"常规", "访问控制"}));
        // Someone who can only look gets no user rows at all, not disabled ones.
        QCOMPARE(d.UserFrames.size(), mayEdit ? 5 : 0);
        QCOMPARE(d.btnApp->isVisibleTo(&d), mayEdit);
        QVERIFY(d.btnClose->isVisibleTo(&d));
        QCOMPARE(session().CurrentUserName, user);
    }

    // An application without a table shows its file and no properties; 确定 keeps its rights.
    void withoutTable()
    {
        AppPropertyFixture lib;
        lib.db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag, ExeFileName) "
                                        "values (9, '单位网站', '', '2', ' http://localhost/ ')"));
        // A right the dialog does not show, since no user rows are built for this application.
        // Saving that empty list as if it were complete would delete this row.
        lib.db().execute(
            QStringLiteral("insert into usys_displist (Appid, UserID, browseRight) values (9, 'zhao', 1)"));
        const QStringList rights = lib.rightsRows();
        TfrmAppProperty d(QStringLiteral("单位网站"), 9, true);
        QCOMPARE(tabs(d.PageControl1), (QStringList{"常规", "访问控制"}));
        QCOMPARE(d.lblTable->text(), QStringLiteral("文件名称:"));
        QCOMPARE(d.edtTable->text(), QStringLiteral("http://localhost/"));
        QVERIFY(d.UserFrames.isEmpty());
        d.btnApp->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(lib.rightsRows(), rights);
    }

    // A user's field rights: from the field list when none are stored, saved one row per field;
    // 取消 writes nothing; either way the dialog's buttons come back.
    void fieldRightsPage()
    {
        AppPropertyFixture lib;
        // The order is deliberate: the page follows the field list, so 名称 becomes frame 0 and 编号
        // frame 1.
        lib.db().execute(QStringLiteral("update usys_system set FirstFieldList='名称,编号' where ID=7"));
        TfrmAppProperty d(QStringLiteral("设备登记"), 7, true);
        row(d, "wangwu")->btnFieldRW->click();
        QCOMPARE(d.Stack->currentWidget(), d.pnlFieldList);
        QCOMPARE(d.windowTitle(), QStringLiteral("字段授权:wangwu:共享字段读写设置"));
        QCOMPARE(d.lblUserName->text(), QStringLiteral("wangwu"));
        QCOMPARE(d.FieldRowCount, 2);
        QCOMPARE(d.FieldFrames.at(1)->objectName(), QStringLiteral("fldEdit1"));
        QCOMPARE(d.FieldFrames.at(0)->lblFieldName->text(), QStringLiteral("名称"));
        QVERIFY(d.FieldFrames.at(0)->chkRead->isChecked() && d.FieldFrames.at(0)->chkWrite->isChecked());
        QVERIFY(!d.btnApp->isVisibleTo(&d) && d.btnOk->isVisibleTo(&d));
        d.FieldFrames.at(1)->chkWrite->click();
        d.btnCancel->click();
        // Only zhao's existing row is there. The last two digits are read and write.
        QCOMPARE(lib.fieldRows(), QStringList{"zhao/7/编号/10"});

        // The page is built anew from the field list after 取消, so the write box is ticked again
        // and one click unticks it. That is why 编号 is saved as 10 and 名称 as 11.
        row(d, "wangwu")->btnFieldRW->click();
        d.FieldFrames.at(1)->chkWrite->click();
        d.btnOk->click();
        QCOMPARE(lib.fieldRows(), (QStringList{"wangwu/7/名称/11", "wangwu/7/编号/10", "zhao/7/编号/10"}));
        QCOMPARE(d.Stack->currentWidget(), d.PageControl1);
        QVERIFY(d.FieldFrames.isEmpty());
        QVERIFY(d.btnApp->isVisibleTo(&d) && !d.btnOk->isVisibleTo(&d));
        // The title set on return is not the one the dialog opened with, 应用模块属性.
        QCOMPARE(d.windowTitle(), QStringLiteral("应用窗体属性"));

        // Stored rows come back as saved.
        row(d, "wangwu")->btnFieldRW->click();
        QCOMPARE(d.FieldFrames.at(1)->chkWrite->isChecked(), false);
    }
};

// Generates main() with the application object the widgets need. The test class is declared in a
// .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TfrmAppPropertyTest)
#include "TfrmAppPropertyTest.moc"
