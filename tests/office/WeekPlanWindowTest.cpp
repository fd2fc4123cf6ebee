// The week plan window on a fixture library: the week shown on opening, each column's own real
// date for load and save (week 1 starting in December, a 54th week), saving only the changed
// days in one transaction, the questions before unsaved cells are left, the search text bound,
// the note, and the shown week exported and read back.

#include "OfficeFixture.h"

#include "../support/ModalDialogs.h"
#include "library/core/Clock.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "office/OfficeServices.h"
#include "office/TfrmWorkPlan.h"
#include "platform/office/XlsxDocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace zel;
using testsupport::onModal;

namespace {

// Sets up everything the window reads when it is constructed: the session, the clock, the plan
// table and the answers to its questions. A test therefore declares it before the TfrmWorkPlan,
// which also means that the window is destroyed first, while the hooks still work.
struct PlanLibrary : OfficeFixture {
    // `complete`: the table as the program leaves it; else as older libraries have it, without
    // 用户名 and 备注.
    explicit PlanLibrary(const QDate& today, bool complete = true)
    {
        session().UserLevel = 0;
        session().CurrentUserName = session().LoggedInUser = QStringLiteral("admin");
        // The date is captured by value, so the clock stands at 9:30 on that day for the whole
        // test and the week shown does not depend on when the test runs.
        ClockHook = [today] { return QDateTime(today, QTime(9, 30)); };
        db().execute(complete ? QStringLiteral("create table 一周工作安排 (日期 datetime, 上午 varchar(255), "
                                               "下午 varchar(255), 备注 memo, 用户名 char(15) null)")
                              : QStringLiteral("create table 一周工作安排 (日期 datetime, 上午 varchar(255), "
                                               "下午 varchar(255))"));
        // Yes/no questions are recorded and answered here without a dialog. `answer` is read when
        // the question comes, so a test can change it between two steps.
        AskYesNoHook = [this](const QString& text, const QString&, MessageIcon) {
            asked << text;
            return answer;
        };
    }
    ~PlanLibrary()
    {
        // The hooks are global, and the question hook holds a pointer to this object, so they must
        // not outlive it. The document hook is replaced too, since exportReadBack installs one
        // that refers to a local list.
        ClockHook = nullptr;
        AskYesNoHook = nullptr;
        OpenDocumentHook = [](const QString&) { return false; };
    }

    // Needs the complete table, because it names 备注 and 用户名. Without a user the owner is stored as
    // null, which is how rows of the shared plan are marked; the tests on an older table insert
    // with their own SQL.
    void add(const char* date, const char* morning, const char* afternoon = "", const char* note = "",
             const QVariant& user = QVariant())
    {
        db().execute(QStringLiteral("insert into 一周工作安排 (日期,上午,下午,备注,用户名) values (:d,:m,:a,:n,:u)"),
                     {{QStringLiteral("d"), QString::fromUtf8(date)},
                      {QStringLiteral("m"), QString::fromUtf8(morning)},
                      {QStringLiteral("a"), QString::fromUtf8(afternoon)},
                      {QStringLiteral("n"), QString::fromUtf8(note)},
                      {QStringLiteral("u"), user}});
    }

    // The rows of a day as "上午|下午|备注", in order.
    QStringList day(const char* date)
    {
        QStringList out;
        // The range runs from midnight up to but not including the next midnight, so a row stored
        // with a time is found under its day. Rows of all owners are returned, and a null column
        // reads as empty text.
        auto rows = db().prepare(QStringLiteral("select 上午,下午,备注 from 一周工作安排 where 日期>=:d and 日期<:n"),
                                 {{QStringLiteral("d"), QDate::fromString(QString::fromUtf8(date), Qt::ISODate)},
                                  {QStringLiteral("n"),
                                   QDate::fromString(QString::fromUtf8(date), Qt::ISODate).addDays(1)}});
        while (rows.step())
            out << rows.value(0).toString() + u'|' + rows.value(1).toString() + u'|' + rows.value(2).toString();
        return out;
    }

    // The texts of the yes/no questions in the order asked; a test compares them to see that a
    // question came, and came only once.
    QStringList asked;
    bool answer = true;
};

// Types into a day's cell through the editor laid over it.
void type(TfrmWorkPlan& w, int row, int column, const QString& text)
{
    // The click places the editor over the cell, and the text then goes into the editor, not into
    // the grid. A save that follows directly has to take in the text of the editor still open.
    w.GridCellClicked(row, column);
    // The tests do not show the window, so isVisible would be false; isVisibleTo tells whether the
    // editor would be seen if the window were. A failed QVERIFY leaves only this helper, and the
    // test goes on, marked as failed.
    QVERIFY(w.cellEditor->isVisibleTo(&w));
    w.cellEditor->setPlainText(text);
}

// Row 0 holds the day headings, row 1 the mornings and row 2 the afternoons; columns 1 to 7 are
// Monday to Sunday, so cell(w, 2, 4) is Thursday afternoon.
QString cell(TfrmWorkPlan& w, int row, int column)
{
    return w.grid->item(row, column)->text();
}

// Must be called before the step that opens the box, since that step does not return until the box
// is closed. The string behind `text` has to live until then, and the button must be one the box
// has, as button() gives null for others.
void answerBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    onModal([=](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

} // namespace

class WeekPlanWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnThisWeek()
    {
        PlanLibrary lib(QDate(2026, 12, 16), false); // a Wednesday; the table without 用户名
        db::Connection& c = lib.db();
        c.execute(QStringLiteral("insert into 一周工作安排 (日期,上午,下午) values ('2026-12-14','晨会','')"));
        c.execute(QStringLiteral("insert into 一周工作安排 (日期,上午,下午) values ('2026-12-15','甲','')"));
        c.execute(QStringLiteral("insert into 一周工作安排 (日期,上午,下午) values ('2026-12-15','乙','')"));
        c.execute(QStringLiteral("insert into 一周工作安排 (日期,上午,下午) values ('2026-12-17 08:30:00','','走访')"));
        TfrmWorkPlan w;
        // Opening the window on the older table adds the missing columns and reports it with this
        // one message.
        QCOMPARE(testsupport::messageTexts(), QStringList{QStringLiteral("系统提示:一周工作安排表更新成功!")});
        QVERIFY(c.columnExists(QStringLiteral("一周工作安排"), QStringLiteral("用户名")));
        QCOMPARE(w.windowTitle(), QStringLiteral("一周工作安排管理"));
        // Weeks run from Monday to Sunday, and week 1 is the one that holds January 1. For 2026
        // that week starts on 2025-12-29; December 14 lies 350 days later, so it opens week 51,
        // and December 28 opens the last, week 53.
        QCOMPARE(w.cbWeek->count(), 53);
        QCOMPARE(w.cbWeek->currentText(), QStringLiteral("第51周"));
        QCOMPARE(w.days()[0], QDate(2026, 12, 14));
        QCOMPARE(cell(w, 0, 1), QStringLiteral("星期一\n2026-12-14"));
        QCOMPARE(cell(w, 0, 7), QStringLiteral("星期日\n2026-12-20"));
        // The title ends with the last day shown, Friday the 18th; after the switch to seven days
        // below it ends on Sunday the 20th.
        QCOMPARE(w.lblTitle->text(), QStringLiteral("2026年第51周一周工作安排(12月14日-12月18日)"));
        QCOMPARE(cell(w, 1, 1), QStringLiteral("晨会"));
        QCOMPARE(cell(w, 1, 2), QString());              // two rows: empty cells
        QCOMPARE(cell(w, 2, 4), QStringLiteral("走访")); // a date with a time belongs to its day
        const QString status = w.statusBar->findChild<QLabel*>(QStringLiteral("statusLunar"))->text();
        QVERIFY2(status.startsWith(QStringLiteral("    阴历:2026年")), qPrintable(status));
        QCOMPARE(w.statusBar->findChild<QLabel*>(QStringLiteral("statusToday"))->text(),
                 QStringLiteral("2026年12月16日   星期三"));
        QVERIFY(!w.trayIcon()); // no notification area here, and no error
        QVERIFY(!w.btnSave->isEnabled());
        w.cbDate->setChecked(false);
        QCOMPARE(cell(w, 0, 1), QStringLiteral("星期一"));
        w.rbDays7->setChecked(true);
        QCOMPARE(w.lblTitle->text(), QStringLiteral("2026年第51周一周工作安排(12月14日-12月20日)"));
        QVERIFY(!w.grid->isColumnHidden(7));
    }

    void openerShowsModally()
    {
        PlanLibrary lib(QDate(2026, 12, 16));
        QString title;
        // Set up before ShowWeekPlan, which blocks while the window is open; the close in here is
        // what lets it return.
        onModal([&title](QWidget* w) {
            title = w->windowTitle();
            QVERIFY(qobject_cast<TfrmWorkPlan*>(w));
            w->close();
        });
        ShowWeekPlan();
        QCOMPARE(title, QStringLiteral("一周工作安排管理"));
        QVERIFY(!QApplication::activeModalWidget());
        // A window that was only hidden would still be among the top-level widgets, so this tells
        // freeing from closing.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfrmWorkPlan*>(w)); // freed on close
    }

    void savesChangedDaysOnly()
    {
        PlanLibrary lib(QDate(2026, 12, 16));
        lib.add("2026-12-07", "上周会议");
        lib.add("2026-12-14", "晨会");
        // Two rows for Tuesday cannot be shown in one cell, so the cells stay empty. The save must
        // not take that emptiness for a cleared day: both rows have to be there afterwards.
        lib.add("2026-12-15", "甲");
        lib.add("2026-12-15", "乙");
        lib.add("2026-12-16", "巡检", "", "带工具");
        lib.add("2026-12-17", "培训");
        lib.add("2026-12-20", "值班", "", "", QStringLiteral("lisi"));
        TfrmWorkPlan w;
        QCOMPARE(cell(w, 1, 7), QString());  // another owner's row is not the shared plan
        type(w, 1, 1, QString());            // Monday cleared
        type(w, 1, 3, QStringLiteral("  ")); // Wednesday cleared, its note stays
        type(w, 2, 4, QStringLiteral("总结"));
        // Saturday's column has to be shown before its cell can be clicked.
        w.rbDays7->setChecked(true);
        type(w, 1, 6, QStringLiteral("加班"));
        w.rbDays5->setChecked(true); // Saturday hidden, still saved
        QVERIFY(w.btnSave->isEnabled());
        QVERIFY(w.hasUnsavedCells());
        w.btnSave->click();
        QCOMPARE(testsupport::messageTexts(), QStringList());
        // A day left without texts and without a note loses its row. Wednesday is cleared as well,
        // but its row remains because it carries a note.
        QCOMPARE(lib.day("2026-12-14"), QStringList());
        QCOMPARE(lib.day("2026-12-15"), (QStringList{QStringLiteral("甲||"), QStringLiteral("乙||")}));
        QCOMPARE(lib.day("2026-12-16"), QStringList{QStringLiteral("  ||带工具")});
        // Only the afternoon was typed; the morning text of the same row comes through the save
        // unchanged.
        QCOMPARE(lib.day("2026-12-17"), QStringList{QStringLiteral("培训|总结|")});
        QCOMPARE(lib.day("2026-12-19"), QStringList{QStringLiteral("加班||")});
        // The new row is written with a null owner, which puts it in the shared plan that the
        // window loads again.
        QCOMPARE(lib.count(
                     QStringLiteral("select count(*) from 一周工作安排 where 日期='2026-12-19' and 用户名 is null")),
                 1);
        QCOMPARE(lib.day("2026-12-20"), QStringList{QStringLiteral("值班||")});
        QCOMPARE(lib.day("2026-12-07"), QStringList{QStringLiteral("上周会议||")});
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(!w.hasUnsavedCells());
        QVERIFY(!w.cellEditor->isVisibleTo(&w));
    }

    void failedSaveWritesNothing()
    {
        PlanLibrary lib(QDate(2026, 12, 16));
        lib.add("2026-12-14", "晨会");
        // The trigger lets one insert fail on purpose: Friday's text is refused, while Monday's
        // change alone would go through.
        lib.raw("create trigger refuse before insert on 一周工作安排 when new.上午='坏' "
                "begin select raise(abort, 'refused'); end");
        TfrmWorkPlan w;
        type(w, 1, 1, QString());
        type(w, 1, 5, QStringLiteral("坏"));
        w.btnSave->click();
        QCOMPARE(testsupport::messages.size(), 1);
        // Monday was cleared in the same save, yet its row is still there: the failed insert undid
        // the whole transaction.
        QCOMPARE(lib.day("2026-12-14"), QStringList{QStringLiteral("晨会||")});
        QVERIFY(w.hasUnsavedCells()); // the edits are still there to save again
        lib.raw("drop trigger refuse");
        // The same edits are saved by a second click without typing them again, since the failure
        // left them marked as unsaved.
        w.btnSave->click();
        QCOMPARE(lib.day("2026-12-14"), QStringList());
        QCOMPARE(lib.day("2026-12-18"), QStringList{QStringLiteral("坏||")});
    }

    void firstWeekStartsInDecember()
    {
        PlanLibrary lib(QDate(2026, 1, 7));
        lib.add("2025-12-31", "跨年");
        lib.add("2026-01-02", "开工");
        TfrmWorkPlan w;
        // January 1, 2026 is a Thursday, so week 1 starts on Monday, 2025-12-29. Three of its
        // columns belong to the year before, and a date put together from the week's year and the
        // month would be a year off.
        QVERIFY(w.ChangeWeek({2026, 1}));
        QCOMPARE(cell(w, 0, 1), QStringLiteral("星期一\n2025-12-29"));
        QCOMPARE(cell(w, 0, 4), QStringLiteral("星期四\n2026-01-01"));
        QCOMPARE(w.lblTitle->text(), QStringLiteral("2026年第1周一周工作安排(12月29日-01月02日)"));
        QCOMPARE(cell(w, 1, 3), QStringLiteral("跨年"));
        QCOMPARE(cell(w, 1, 5), QStringLiteral("开工"));
        type(w, 1, 3, QString());
        type(w, 2, 1, QStringLiteral("年终总结"));
        w.SaveClick();
        QCOMPARE(lib.day("2025-12-31"), QStringList());
        QCOMPARE(lib.day("2026-01-02"), QStringList{QStringLiteral("开工||")});
        // The text typed under Monday is stored in December 2025, the real date of that column.
        QCOMPARE(lib.day("2025-12-29"), QStringList{QStringLiteral("|年终总结|")});
        // "上周" from week 1 goes on into December's weeks of the year before.
        w.PrevWeekClick();
        // 2025 has 53 weeks, but its week 53 is the same seven days as week 1 of 2026. Going back
        // from there must land on week 52, December 22 to 28, or the same days would be shown
        // twice.
        QCOMPARE(w.week(), (PlanWeek{2025, 52}));
        QCOMPARE(w.cbWeek->count(), 53);
        QCOMPARE(w.cbWeek->currentText(), QStringLiteral("第52周"));
    }

    void fiftyFourthWeek()
    {
        PlanLibrary lib(QDate(2012, 12, 31)); // a leap year that started on a Sunday
        lib.add("2013-01-01", "元旦");
        TfrmWorkPlan w;
        // January 1, 2012 is a Sunday, so week 1 holds a single day of that year. December 31 is
        // 371 days after that week's Monday, 2011-12-26, which makes 53 full weeks and puts it in
        // week 54.
        QCOMPARE(w.cbWeek->count(), 54);
        QCOMPARE(w.cbWeek->currentText(), QStringLiteral("第54周"));
        QCOMPARE(w.days()[6], QDate(2013, 1, 6));
        QCOMPARE(cell(w, 1, 2), QStringLiteral("元旦"));
        w.NextWeekClick();
        // Week 54 of 2012 already holds January 1 to 6, so it is also week 1 of 2013, and the next
        // week is number 2.
        QCOMPARE(w.week(), (PlanWeek{2013, 2}));
        QCOMPARE(w.cbWeek->count(), 53);
        QCOMPARE(w.days()[0], QDate(2013, 1, 7));
        w.ThisWeekClick();
        // The week has two names, and the year of today's date chooses between them: December 31
        // gives 2012, week 54.
        QCOMPARE(w.week(), (PlanWeek{2012, 54}));
    }

    void unsavedCellsAsked()
    {
        PlanLibrary lib(QDate(2026, 12, 16));
        TfrmWorkPlan w;
        type(w, 1, 3, QStringLiteral("周三上午"));
        QString question;
        // This question is a real message box with Yes, No and Cancel, so it is answered through
        // answerBox and not through the yes/no hook.
        answerBox(QMessageBox::Cancel, &question);
        w.NextWeekClick();
        QCOMPARE(question, QStringLiteral("本周工作安排已修改，是否保存?"));
        QCOMPARE(w.week(), (PlanWeek{2026, 51}));
        QCOMPARE(w.dayTexts(3).morning, QStringLiteral("周三上午"));
        // The week list asks as well and keeps its item on Cancel.
        answerBox(QMessageBox::Cancel);
        // QComboBox sends activated when the user picks an item. Index 10 is week 11, and index
        // 50, expected after Cancel, is week 51.
        emit w.cbWeek->activated(10);
        QCOMPARE(w.cbWeek->currentIndex(), 50);

        // No drops the edit and moves on: the table stays empty, and the cell is empty when the
        // week is loaded again.
        answerBox(QMessageBox::No);
        w.NextWeekClick();
        QCOMPARE(w.week(), (PlanWeek{2026, 52}));
        QCOMPARE(lib.count(QStringLiteral("select count(*) from 一周工作安排")), 0);
        w.PrevWeekClick(); // nothing changed: no question
        QCOMPARE(w.dayTexts(3).morning, QString());

        type(w, 1, 3, QStringLiteral("周三上午"));
        answerBox(QMessageBox::Yes);
        // Closing the window asks the same question, and Yes saves before it closes.
        w.reject();
        QVERIFY(!w.isVisible());
        QCOMPARE(lib.day("2026-12-16"), QStringList{QStringLiteral("周三上午||")});
    }

    void noteSavedWhenAsked()
    {
        PlanLibrary lib(QDate(2026, 12, 16), false);
        lib.db().execute(QStringLiteral("insert into 一周工作安排 (日期,上午,下午) values ('2026-12-14','晨会','')"));
        TfrmWorkPlan w;
        w.GridCellClicked(1, 1);
        QCOMPARE(w.pages->tabText(0), QStringLiteral("备注(2026-12-14)"));
        w.noteEdit->setPlainText(QStringLiteral("会议室201"));
        // Leaving Monday's cell with a changed note asks through the yes/no hook. The answer is
        // yes, so the note must be stored under the day being left, not under the one just
        // clicked.
        w.GridCellClicked(1, 2);
        QCOMPARE(lib.asked, QStringList{QStringLiteral("是否保存已修改的备注记录?")});
        w.noteEdit->setPlainText(QStringLiteral("请假"));
        lib.answer = false;
        // The click stays on Tuesday, moving from morning to afternoon, and still asks. With the
        // answer no, 请假 is dropped and must not turn up in the table.
        w.GridCellClicked(2, 2);
        QCOMPARE(lib.asked.size(), 2);
        w.noteEdit->setPlainText(QStringLiteral("出差"));
        lib.answer = true;
        w.GridCellClicked(1, 3);
        QCOMPARE(lib.day("2026-12-14"), QStringList{QStringLiteral("晨会||会议室201")});
        // Tuesday had no row, so saving its note creates one with empty texts.
        QCOMPARE(lib.day("2026-12-15"), QStringList{QStringLiteral("||出差")});
        w.GridCellClicked(1, 1);
        QCOMPARE(w.noteEdit->toPlainText(), QStringLiteral("会议室201"));
    }

    void searchTextBound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // As a LIKE wildcard the percent sign would match every row; it has to be searched for as
        // a plain character. The underscore row does the same with a_b, which must be found
        // without axb.
        QTest::newRow("percent") << "%" << QStringList{QStringLiteral("完成100%")};
        QTest::newRow("underscore") << "_" << QStringList{QStringLiteral("a_b")};
        QTest::newRow("quote") << "'" << QStringList{QStringLiteral("O'Brien")};
        QTest::newRow("star") << "*" << QStringList{};
        // Every week and every owner; notes too.
        QTest::newRow("word") << "会"
                              << QStringList{QStringLiteral("一月会议"), QStringLiteral("班会"), QStringLiteral("")};
    }
    void searchTextBound()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        PlanLibrary lib(QDate(2026, 12, 16));
        lib.add("2026-01-05", "一月会议");
        lib.add("2026-12-14", "完成100%");
        lib.add("2026-12-15", "完成1000", "", "", QStringLiteral("lisi"));
        lib.add("2026-12-16", "a_b", "班会");
        lib.add("2026-12-17", "axb");
        lib.add("2026-12-18", "O'Brien");
        lib.add("2027-03-01", "", "", "开会材料");
        TfrmWorkPlan w;
        w.edSearch->setText(text);
        w.btnSearch->click();
        QCOMPARE(testsupport::messageTexts(), QStringList());
        QStringList shown;
        // Column 1 shows the morning text of the row found, whichever column matched. 会 is in the
        // afternoon of the a_b row and in the note of the 2027 row, so these appear as a_b and as
        // an empty text.
        for (int r = 0; r < w.results->rowCount(); ++r)
            shown << w.results->item(r, 1)->text();
        if (text == QStringLiteral("会"))
            QCOMPARE(shown, (QStringList{QStringLiteral("一月会议"), QStringLiteral("a_b"), QString()}));
        else
            QCOMPARE(shown, found);
        QCOMPARE(w.pages->currentIndex(), 1);
        QCOMPARE(w.pages->tabText(1), QStringLiteral("查询结果(%1)").arg(shown.size()));
    }

    void exportReadBack()
    {
        PlanLibrary lib(QDate(2026, 12, 16));
        lib.add("2026-12-14", "晨会", "走访");
        QStringList opened;
        // Catches the path of the exported file and reports it as opened, so no other program is
        // started.
        OpenDocumentHook = [&opened](const QString& file) {
            opened << file;
            return true;
        };
        TfrmWorkPlan w;
        w.cbDate->setChecked(false);
        // Typed but not saved: the export takes what the window shows, and the spaces around the
        // text are gone in the sheet.
        type(w, 1, 5, QStringLiteral("  未保存也导出 "));
        lib.answer = false;
        w.btnExcel->click();
        // Answering no leaves no file to open; the same click after yes gives exactly one.
        QCOMPARE(opened, QStringList());
        QCOMPARE(lib.asked, QStringList{QStringLiteral("确定要导出周工作安排数据吗?")});
        lib.answer = true;
        w.btnExcel->click();
        QCOMPARE(opened.size(), 1);
        auto book = office::XlsxDocument::load(opened[0]);
        // cellText takes the sheet counted from 0, then row and column counted from 1: the title
        // is in row 1, the headings in row 2, and the days start in column 2, so Friday is column
        // 6.
        QCOMPARE(book.cellText(0, 1, 1), w.lblTitle->text());
        QCOMPARE(book.cellText(0, 2, 2), QStringLiteral("星期一"));
        QCOMPARE(book.cellText(0, 2, 6), QStringLiteral("星期五"));
        QCOMPARE(book.cellText(0, 2, 7), QString()); // five days shown, five exported
        QCOMPARE(book.cellText(0, 3, 1), QStringLiteral("上      午"));
        QCOMPARE(book.cellText(0, 3, 2), QStringLiteral("晨会"));
        QCOMPARE(book.cellText(0, 4, 2), QStringLiteral("走访"));
        QCOMPARE(book.cellText(0, 3, 6), QStringLiteral("未保存也导出"));
        QVERIFY(book.hasAllBorders(0, 4, 6));
        // The export leaves its file on disk, so the test removes it after reading it back.
        QFile::remove(opened[0]);
    }
};

// The window needs a QApplication, which QTEST_MAIN creates in a program that uses widgets; the
// guiless variant would not do here.
QTEST_MAIN(WeekPlanWindowTest)
#include "WeekPlanWindowTest.moc"
