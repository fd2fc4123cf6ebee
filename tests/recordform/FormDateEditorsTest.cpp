// The date edits of the record form: entering and leaving one narrows and widens it with the
// calendar button beside it, the calendar opens on the edit's date, and a picked date is written
// into the record (a date-time keeping its time of day).

#include "EntryFormFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "recordform/FormDateEditors.h"
#include "recordform/FormLookups.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

using namespace zel;
using zel::form::Answer;

namespace {

// Delivers the focus event straight to the widget and returns when it has been handled. No active
// window is needed, and a test can choose the reason and the order, such as a leave that arrives
// after the next edit was entered.
void focus(QWidget* w, QEvent::Type type, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent event(type, reason);
    QCoreApplication::sendEvent(w, &event);
}

// Shows the 设备登记 form for one test and closes it at the end of the scope, also when a failed check
// returns early. It is declared after the library fixture so that it is closed first.
struct OpenForm {
    explicit OpenForm(const zel::AppContext& app, const QString& mode = QString())
        : form(app, FormOpening{mode, nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")})
    {
        form.show();
    }
    ~OpenForm()
    {
        // A picked or typed date may leave the record in Edit. Any question raised by closing is
        // answered 否 here, so the test does not wait for a user.
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
        form.close();
    }
    TfrmMdiChildNew form;
};

} // namespace

class FormDateEditorsTest : public QObject {
    Q_OBJECT

private slots:
    void enterAndLeave();
    void readOnlyEditUnchanged();
    void calendarOpensOnTheEditsDate_data();
    void calendarOpensOnTheEditsDate();
    void pickedDate_data();
    void pickedDate();
    void popupIsNoLeaving();
};

void FormDateEditorsTest::enterAndLeave()
{
    EntryFormFixture lib;
    OpenForm f(lib.app);
    QListWidget* searchList = f.form.Lookups->searchList(); // the lookups' search list, open
    searchList->show();
    QLineEdit* date = EntryFormFixture::editOf(f.form, QStringLiteral("启用"));
    QVERIFY(date);
    QToolButton* button = f.form.DateEditors->DateTimePicker1;
    // Taken before the edit is entered; every later position is measured against this full width.
    const QRect bounds = date->geometry();
    focus(date, QEvent::FocusIn);
    QCOMPARE(date->width(), bounds.width() - 16);
    QVERIFY(button->isVisible());
    QCOMPARE(button->parentWidget(), date->parentWidget());
    // QRect::right() is left + width - 1, so right() - 15 is the first of the last 16 pixels. An
    // edit at 100 with width 120 keeps 100 to 203, and the button takes 204 to 219.
    QCOMPARE(button->geometry(), QRect(bounds.right() - 15, bounds.top(), 16, bounds.height()));
    // Entering a date edit also closes the lookups' list, which would otherwise stay open over the
    // form.
    QVERIFY(searchList->isHidden());
    QCOMPARE(f.form.DateEditors->DateEditName, date->objectName());
    // Entered twice (the window was left and entered again): narrowed once.
    focus(date, QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // A second narrowing would have given a width 32 less than the original.
    QCOMPARE(date->width(), bounds.width() - 16);
    focus(date, QEvent::FocusOut);
    QCOMPARE(date->geometry(), bounds);
    QVERIFY(button->isHidden());

    // Another date edit entered while the first is narrow: the first takes its width again.
    QLineEdit* time = EntryFormFixture::editOf(f.form, QStringLiteral("登记时间"));
    QVERIFY(time);
    const QRect timeBounds = time->geometry();
    // The first edit gets no leave event before the second is entered, so entering the second has
    // to restore the first.
    focus(date, QEvent::FocusIn);
    focus(time, QEvent::FocusIn);
    QCOMPARE(date->geometry(), bounds);
    QCOMPARE(time->width(), timeBounds.width() - 16);
    focus(date, QEvent::FocusOut); // its leave comes late: nothing of it is narrow any more
    QCOMPARE(date->geometry(), bounds);
    QCOMPARE(time->width(), timeBounds.width() - 16);
    focus(time, QEvent::FocusOut);
    QCOMPARE(time->geometry(), timeBounds);
}

void FormDateEditorsTest::readOnlyEditUnchanged()
{
    EntryFormFixture lib;
    OpenForm f(lib.app);
    QLineEdit* date = EntryFormFixture::editOf(f.form, QStringLiteral("启用"));
    QVERIFY(date);
    // An edit that cannot be changed is offered no calendar: it keeps its width and its name is
    // not remembered.
    date->setReadOnly(true);
    const QRect bounds = date->geometry();
    focus(date, QEvent::FocusIn);
    QCOMPARE(date->geometry(), bounds);
    QVERIFY(f.form.DateEditors->DateTimePicker1->isHidden());
    QVERIFY(f.form.DateEditors->DateEditName.isEmpty());
    // A leave without a narrowing before it must not widen the edit by the button's 16 pixels.
    focus(date, QEvent::FocusOut);
    QCOMPARE(date->geometry(), bounds);
}

void FormDateEditorsTest::calendarOpensOnTheEditsDate_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("typed"); // typed over the field's text when not empty
    QTest::addColumn<QDate>("expected");
    // Record 1 holds a date in this field and record 2 holds none. The rows labelled today expect
    // 2024-05-06 and so depend on the day the fixture sets.
    QTest::newRow("the field's date") << 1 << "" << QDate(2023, 12, 31);
    QTest::newRow("no date: today") << 2 << "" << QDate(2024, 5, 6);
    QTest::newRow("typed text that is no date: today") << 1 << "去年" << QDate(2024, 5, 6);
    // Slashes and a month or day of one digit are accepted as a date.
    QTest::newRow("a typed date") << 1 << "2022/7/8" << QDate(2022, 7, 8);
}

void FormDateEditorsTest::calendarOpensOnTheEditsDate()
{
    QFETCH(int, record);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    EntryFormFixture lib;
    OpenForm f(lib.app);
    // The record is chosen before the edit is entered, so the edit already shows that record's
    // text.
    f.form.dataSet()->setRecNo(record);
    QLineEdit* date = EntryFormFixture::editOf(f.form, QStringLiteral("启用"));
    focus(date, QEvent::FocusIn);
    // The text now differs from the field's value, which shows that the calendar reads the edit
    // and not the record.
    if (!typed.isEmpty())
        date->setText(typed);
    f.form.DateEditors->DateTimePicker1->click();
    QCalendarWidget* calendar = f.form.DateEditors->Calendar;
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), expected);
    QCOMPARE(f.form.dataSet()->state(), zel::db::DataSet::State::Browse); // showing a date picks none
    calendar->hide();
}

void FormDateEditorsTest::pickedDate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("expected"); // the field's text after the pick
    QTest::newRow("date") << "启用" << 1 << "2024-02-29";
    QTest::newRow("empty date") << "启用" << 2 << "2024-02-29";
    // The pick replaces the day alone: 08:30:15 is kept from the stored value. An empty date-time
    // has no time to keep, so its text is the bare date.
    QTest::newRow("date-time keeps its time") << "登记时间" << 1 << "2024-02-29 08:30:15";
    QTest::newRow("empty date-time") << "登记时间" << 2 << "2024-02-29";
}

void FormDateEditorsTest::pickedDate()
{
    QFETCH(QString, field);
    QFETCH(int, record);
    QFETCH(QString, expected);
    EntryFormFixture lib;
    OpenForm f(lib.app);
    zel::db::DataSet* ds = f.form.dataSet();
    ds->setRecNo(record);
    QLineEdit* edit = EntryFormFixture::editOf(f.form, field);
    focus(edit, QEvent::FocusIn);
    f.form.DateEditors->DateTimePicker1->click();
    QCalendarWidget* calendar = f.form.DateEditors->Calendar;
    // The pick is announced by the calendar's clicked signal, so the test raises it directly
    // instead of aiming a mouse click at a day cell.
    emit calendar->clicked(QDate(2024, 2, 29));
    QVERIFY(calendar->isHidden());
    // Picking starts an edit but does not post it; the user can still cancel the record.
    QCOMPARE(ds->state(), zel::db::DataSet::State::Edit);
    QCOMPARE(ds->fieldByName(field)->asString(), expected);
    ds->post();
    // Compared again after the post, so that a time of day lost while storing would be noticed.
    QCOMPARE(ds->fieldByName(field)->asString(), expected);
    QCOMPARE(edit->text(), expected);
}

void FormDateEditorsTest::popupIsNoLeaving()
{
    // The focus goes to the calendar and comes back from it: the edit neither widens nor
    // narrows again.
    EntryFormFixture lib;
    OpenForm f(lib.app);
    QLineEdit* date = EntryFormFixture::editOf(f.form, QStringLiteral("启用"));
    const QRect bounds = date->geometry();
    focus(date, QEvent::FocusIn);
    // The popup reason marks a focus that went to the calendar. Treating it as a leave would hide
    // the button while its calendar is open.
    focus(date, QEvent::FocusOut, Qt::PopupFocusReason);
    QCOMPARE(date->width(), bounds.width() - 16);
    QVERIFY(f.form.DateEditors->DateTimePicker1->isVisible());
    focus(date, QEvent::FocusIn, Qt::PopupFocusReason);
    QCOMPARE(date->width(), bounds.width() - 16);
    // With any ordinary reason, here the mouse, it is a real leave and the full width returns.
    focus(date, QEvent::FocusOut, Qt::MouseFocusReason);
    QCOMPARE(date->geometry(), bounds);
}

QTEST_MAIN(FormDateEditorsTest)
#include "FormDateEditorsTest.moc"
