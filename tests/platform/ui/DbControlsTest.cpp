// The data-aware controls over a table in a real library file: what a bound control shows with
// and without the focus, the edit its first change starts, when it writes, a dataset switch,
// values the field refuses, read-only controls, each kind of control, the navigator's buttons,
// pictures and blobs, the size limits of line edits.

#include "platform/ui/DbControls.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/BinaryObjectView.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel::db;
using namespace zel::ui;

// Each test function, and each row of its data, runs between init() and cleanup(), so it starts on
// a new file with the same two records. A test binds its controls to source_, acts as a user would
// or calls the table directly, then compares three places: the text in the control, the value in
// t_'s record, and the value in the file.
class DbControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsDisplayTextWithoutFocus();
    void firstChangeStartsTheEdit();
    void writesOnFocusOutAndBeforePost();
    void followsTheDataSet();
    void shownAgainDropsWhatWasLeft_data();
    void shownAgainDropsWhatWasLeft();
    void refusedValueStaysInTheControl_data();
    void refusedValueStaysInTheControl();
    void eachKindWritesAndShows_data();
    void eachKindWritesAndShows();
    void readOnlyControlsNeverEdit_data();
    void readOnlyControlsNeverEdit();
    void newRecordShowsNoChoice();
    void navigatorButtons();
    void picturesAndBlobs();
    void editsOfOneSizeKeepTheirOwnLimits();

private:
    // Reads through a connection of its own, so it sees what has reached the file. An edit still
    // pending in t_, or text still in a control, does not show here.
    QVariant fileValue(const QString& sql)
    {
        Connection other;
        other.openFile(path_);
        return other.scalar(sql);
    }
    // Looked up on each call and not kept, because closing and opening the table makes new fields
    // and an old pointer would be stale.
    Field* f(const char* name) { return t_->fieldByName(QString::fromUtf8(name)); }
    // The window owns the control. Binding comes last and shows the current record at once, so a
    // control that needs its items beforehand, such as a combo box or a radio group, is built by
    // hand in the tests instead.
    template <class C>
    C* add(const char* field)
    {
        auto* c = new C(window_.get());
        window_->layout()->addWidget(c);
        c->bind(source_, QString::fromUtf8(field));
        return c;
    }
    // Keys as a user types them, Chinese characters included.
    static void typeText(QWidget* widget, const QString& text)
    {
        // One press and release per QChar, sent straight to the widget whether or not it has the
        // focus. The text travels in the event itself, with no key code, because QTest's own
        // typing helpers take only Latin characters.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
    }
    // Focus events reach the controls only in an active window, so a test that moves the focus
    // calls this first, once its controls are added. A failed wait is recorded as a failure but
    // leaves only this helper, not the test that called it.
    void showActive()
    {
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // The members are declared in the order they depend on each other: their destruction, in
    // reverse, follows the same order as cleanup().
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<Connection> db_;
    std::unique_ptr<Table> t_;
    std::unique_ptr<QWidget> window_;
    QLineEdit* other_ = nullptr; // where the focus goes when a control is left
    // A child of window_, so it goes when the window goes and is not deleted here.
    DataSource* source_ = nullptr;
    // The refusals source_ reported, in order. Empty means that nothing was said to the user.
    QStringList shown_;
};

void DbControlsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    path_ = dir_->filePath(QStringLiteral("form.zel"));
    db_ = std::make_unique<Connection>();
    db_->openFile(path_, true);
    // The sizes and types matter to the tests: name holds six characters, so seven are refused,
    // and age and born refuse text that is no number or no date.
    db_->execute(QStringLiteral("create table emp (id int identity(1,1) primary key, name varchar(6), "
                                "dept varchar(20), pay currency, age integer, active bit, born datetime, "
                                "note memo, pic longbinary)"));
    // Record 1, the one current after open(). Its note is filled and active is true, stored as -1;
    // born and pic stay null in both records.
    db_->execute(QStringLiteral("insert into emp (name, dept, pay, age, active, note) "
                                "values ('张三', '研发部', 1000.5, 30, -1, '第一行')"));
    // Record 2 differs from the first in each field it fills, and its note is null, so a move to
    // it shows in a bound control.
    db_->execute(
        QStringLiteral("insert into emp (name, dept, pay, age, active) values ('李四', '销售部', 2000, 40, 0)"));
    t_ = std::make_unique<Table>(db_.get());
    t_->setTableName(QStringLiteral("emp"));
    t_->open();
    window_ = std::make_unique<QWidget>();
    // A layout given a parent installs itself there, which is what lets the tests call
    // window_->layout().
    new QVBoxLayout(window_.get());
    // Created before the bound controls, so it comes first in the tab order and takes the focus
    // when the window is activated. The controls then start without it.
    other_ = new QLineEdit(window_.get());
    window_->layout()->addWidget(other_);
    source_ = new DataSource(window_.get());
    // The table is already open here, so a control bound later shows record 1 immediately, even
    // before the window is shown.
    source_->setDataSet(t_.get());
    shown_.clear();
    // Refusals are collected instead of being put before the user, so a test can count them and no
    // dialog holds it up.
    source_->showRefusal = [this](const QString& message) { shown_ << message; };
}

void DbControlsTest::newRecordShowsNoChoice()
{
    // A new record's empty field shows no item of the list, in an open and in a closed list.
    auto* open = new DbComboBox(window_.get());
    auto* closed = new DbComboBox(window_.get());
    for (DbComboBox* c : {open, closed}) {
        window_->layout()->addWidget(c);
        c->addItems({QStringLiteral("研发部"), QStringLiteral("销售部")});
        // Filling an empty combo box selects its first item, which is also the value of record 1.
        // Without this the check below could pass with nothing read from the field.
        c->setCurrentIndex(-1);
        c->bind(source_, QStringLiteral("dept"));
    }
    // Switched after binding, so the change of style also has to keep the choice shown.
    closed->setDropDownList(true);
    showActive();
    QCOMPARE(open->currentText(), QStringLiteral("研发部"));
    t_->append();
    QCOMPARE(open->currentText(), QString());
    QCOMPARE(closed->currentText(), QString());
    // Cancelling drops the new record and returns to record 1, whose department must be chosen
    // again from no choice at all.
    t_->cancel();
    QCOMPARE(closed->currentText(), QStringLiteral("研发部"));
}

// The order counts: the controls and source_ refer to the table, the table to the connection, and
// the connection holds the file open inside the directory that is removed last.
void DbControlsTest::cleanup()
{
    window_.reset();
    t_.reset();
    db_.reset();
    dir_.reset();
}

void DbControlsTest::showsDisplayTextWithoutFocus()
{
    f("pay")->setDisplayFormat(QStringLiteral("#,##0.00"));
    auto* pay = add<DbEdit>("pay");
    showActive();
    QCOMPARE(pay->text(), QStringLiteral("1,000.50"));
    pay->setFocus();
    // With the focus the control shows the plain value to edit, without the grouping and the fixed
    // decimals of the display format.
    QCOMPARE(pay->text(), QStringLiteral("1000.5"));
    other_->setFocus();
    // Waits, since the display text may come back only after some events are handled.
    QTRY_COMPARE(pay->text(), QStringLiteral("1,000.50"));
    t_->next();
    QCOMPARE(pay->text(), QStringLiteral("2,000.00"));
}

// The user's first change puts the record in the edit state at once (AfterEdit runs once); a
// handler's refusal shows the field again.
void DbControlsTest::firstChangeStartsTheEdit()
{
    int afterEdit = 0;
    // Handlers stay on t_ for the rest of the test only; init() makes a new table for the next
    // one.
    t_->afterEdit.add(this, [&](DataSet&) { ++afterEdit; });
    auto* name = add<DbEdit>("name");
    showActive();
    name->setFocus();
    // Two keys, one edit: "a" starts it and "b" finds the record already in the edit state, so the
    // count stays at 1. The text lands after 张三, so the cursor has to be at the end once the
    // control has the focus.
    typeText(name, QStringLiteral("ab"));
    QCOMPARE(t_->state(), DataSet::State::Edit);
    QCOMPARE(afterEdit, 1);
    QCOMPARE(name->text(), QStringLiteral("张三ab"));
    t_->cancel();
    // The control still has the focus here; a cancel replaces its text all the same.
    QCOMPARE(name->text(), QStringLiteral("张三"));

    bool refuse = true;
    // Added only now, so that the edit above could go through. Throwing Abort here stops the edit
    // before afterEdit is reached, which is why the count below is still 1.
    t_->beforeEdit.add(this, [&](DataSet&) {
        if (refuse)
            throw Abort();
    });
    typeText(name, QStringLiteral("x"));
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(name->text(), QStringLiteral("张三"));
    QCOMPARE(afterEdit, 1);
    QVERIFY(shown_.isEmpty()); // a handler's refusal is silent
}

void DbControlsTest::writesOnFocusOutAndBeforePost()
{
    auto* name = add<DbEdit>("name");
    auto* memo = add<DbMemo>("note");
    showActive();
    name->setFocus();
    typeText(name, QStringLiteral("丰"));
    QCOMPARE(f("name")->asString(), QStringLiteral("张三")); // not yet
    // Leaving the control writes its text to the field at once, with no wait. The record stays in
    // the edit state and the file is not touched until the post.
    other_->setFocus();
    QCOMPARE(f("name")->asString(), QStringLiteral("张三丰"));

    // Still in the memo when the record is posted: its text goes first.
    memo->setFocus();
    // Moves to the end of the text first, so that the "!" is added after 第一行 and not somewhere
    // inside it.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    typeText(memo, QStringLiteral("!"));
    t_->post();
    // Both fields are read together: one post must carry the name written on leaving its control
    // and the memo text written just before the post.
    QCOMPARE(fileValue(QStringLiteral("select name & '|' & note from emp where id = 1")).toString(),
             QStringLiteral("张三丰|第一行!"));
    QVERIFY(!memo->link()->isModified());
    QVERIFY(shown_.isEmpty());
}

// A switch to another dataset, a reopen, a dataset without the field, none.
void DbControlsTest::followsTheDataSet()
{
    auto* name = add<DbEdit>("name");
    auto* age = add<DbEdit>("age");
    // A local table, so source_ must be moved off it before the function ends, which the switch
    // back to t_ does.
    Table dept(db_.get());
    // Has a name but no age: after the switch one control finds its field and the other does not.
    db_->execute(QStringLiteral("create table staff (name varchar(10))"));
    db_->execute(QStringLiteral("insert into staff values ('王五')"));
    dept.setTableName(QStringLiteral("staff"));
    dept.open();
    // A control shows the new dataset's field once per switch.
    int shows = 0;
    FieldLink::Control counted;
    // A bare link that only counts its shows, so that a second, needless show per switch is
    // noticed although the text would look the same.
    counted.show = [&shows](const Field*, bool) { ++shows; };
    QWidget watched;
    new FieldLink(&watched, counted, source_, QStringLiteral("name"));
    // Making the link may already have shown the field; only the switch is to be counted.
    shows = 0;
    source_->setDataSet(&dept);
    QCOMPARE(shows, 1);
    QCOMPARE(name->text(), QStringLiteral("王五"));
    QVERIFY(name->isEnabled());
    // With no such field the control is emptied and disabled, and it comes back by itself when a
    // dataset with the field returns.
    QCOMPARE(age->text(), QString());
    QVERIFY(!age->isEnabled());

    source_->setDataSet(t_.get());
    QCOMPARE(age->text(), QStringLiteral("30"));
    QVERIFY(age->isEnabled());
    t_->close();
    QCOMPARE(name->text(), QString());
    QVERIFY(!name->isEnabled());
    t_->open(); // new fields: found again by name
    t_->last();
    QCOMPARE(name->text(), QStringLiteral("李四"));
    // setText() does not emit textEdited, the signal for a user's change, so the test emits it by
    // hand. That alone must start the edit.
    name->setText(QStringLiteral("x"));
    Q_EMIT name->textEdited(name->text());
    QCOMPARE(t_->state(), DataSet::State::Edit);
    // Taken away in the middle of an edit, with "x" not yet written: the control must still end up
    // empty and disabled.
    source_->setDataSet(nullptr);
    QCOMPARE(name->text(), QString());
    QVERIFY(!name->isEnabled());
}

// A record shown again with the same text still puts a control nobody is in back at the start of
// its text, with no selection and nothing to undo.
void DbControlsTest::shownAgainDropsWhatWasLeft_data()
{
    // Picks the case of the switch in the test, that is, which trace is left in the control before
    // the record is shown again.
    QTest::addColumn<int>("left");
    QTest::newRow("selection") << 0;
    QTest::newRow("cursor moved") << 1;
    QTest::newRow("undo step") << 2;
    QTest::newRow("marked modified") << 3;
}

void DbControlsTest::shownAgainDropsWhatWasLeft()
{
    QFETCH(int, left);
    auto* name = add<DbEdit>("name");
    // The window is not shown in this test, so the control cannot have the focus.
    QCOMPARE(name->text(), QStringLiteral("张三"));
    switch (left) {
    case 0:
        name->setSelection(0, 1);
        break;
    case 1:
        name->setCursorPosition(2);
        break;
    case 2: {
        const QSignalBlocker quiet(name); // an undo step the link never heard of
        // Replacing the text with itself leaves the same text but adds an undo step. The cursor
        // and the modified mark are then put back, so the undo step is the only trace left.
        name->selectAll();
        name->insert(QStringLiteral("张三"));
        name->setCursorPosition(0);
        name->setModified(false);
        QVERIFY(name->isUndoAvailable());
        break;
    }
    case 3:
        name->setModified(true);
        break;
    }
    // Makes the controls show the current record again without any move or change of value.
    Q_EMIT source_->dataChange();
    QCOMPARE(name->text(), QStringLiteral("张三"));
    QCOMPARE(name->cursorPosition(), 0);
    QVERIFY(!name->hasSelectedText());
    QVERIFY(!name->isUndoAvailable());
    QVERIFY(!name->isModified());
    // Tidying the control must not pass for a user's change, which would put the record in the
    // edit state.
    QCOMPARE(t_->state(), DataSet::State::Browse);
}

void DbControlsTest::refusedValueStaysInTheControl_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // Each row is text that can be typed in full but not stored: a number in Chinese characters,
    // 30 February, and seven characters for a varchar(6). The control itself must not cut or block
    // it, as the test compares the whole text afterwards.
    QTest::newRow("not a number") << "age"
                                  << "三十";
    QTest::newRow("not a date") << "born"
                                << "2024-02-30";
    QTest::newRow("too long") << "name"
                              << "一二三四五六七";
}

// The refusal is said, the control keeps the text and the focus, the record keeps its value;
// before a post the refusal stops the post.
void DbControlsTest::refusedValueStaysInTheControl()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    auto* edit = add<DbEdit>(field.toUtf8().constData());
    showActive();
    // Compared again after the refusal. For born it is null, so a refused date must not leave any
    // value behind.
    const QVariant before = t_->fieldByName(field)->value();
    edit->setFocus();
    edit->selectAll();
    typeText(edit, typed);
    // Leaving the control tries the write, which the field refuses.
    other_->setFocus();
    // Exactly one message, although the focus goes away and comes back. Both checks wait, as the
    // return of the focus may need events to be handled.
    QTRY_COMPARE(shown_.size(), 1);
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), typed);
    QCOMPARE(t_->fieldByName(field)->value(), before);

    // The post first asks the control for its text, so the same refusal now comes out as an
    // exception and the record stays in the edit state.
    QVERIFY_THROWS_EXCEPTION(DbError, t_->post());
    QCOMPARE(t_->state(), DataSet::State::Edit);
    QCOMPARE(edit->text(), typed);
    // Finds record 1 with its old name and age, whichever field the row was about.
    QCOMPARE(fileValue(QStringLiteral("select count(*) from emp where name = '张三' and age = 30")).toInt(), 1);

    // Corrected, it goes through.
    edit->clear();
    Q_EMIT edit->textEdited(QString());
    t_->post();
    QVERIFY(t_->fieldByName(field)->asString().isEmpty());
}

void DbControlsTest::eachKindWritesAndShows_data()
{
    // Chooses the branch that builds the control. "codes" is a combo box whose items carry a value
    // apart from their text.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shownFirst"); // what the control shows on the first record
    QTest::addColumn<QString>("stored");     // the file's value after the user's choice
    QTest::newRow("edit") << "edit"
                          << "age"
                          << "30"
                          << "41";
    QTest::newRow("combo by text") << "combo"
                                   << "dept"
                                   << "研发部"
                                   << "财务部";
    QTest::newRow("combo by value") << "codes"
                                    << "age"
                                    << "30"
                                    << "50";
    QTest::newRow("radio") << "radio"
                           << "dept"
                           << "研发部"
                           << "财务部";
    QTest::newRow("check") << "check"
                           << "active"
                           << "1"
                           << "0";
    QTest::newRow("memo") << "memo"
                          << "note"
                          << "第一行"
                          << "第一行\n第二行";
}

void DbControlsTest::eachKindWritesAndShows()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, shownFirst);
    QFETCH(QString, stored);
    const QByteArray name = field.toUtf8();
    // These two hide the kind of control, so the steps from showActive() on are the same for each
    // row.
    std::function<QString()> shown;
    std::function<void()> choose; // what the user does
    if (kind == "edit") {
        auto* c = add<DbEdit>(name);
        shown = [c] { return c->text(); };
        choose = [c] {
            c->setFocus();
            c->selectAll();
            typeText(c, QStringLiteral("41"));
        };
    } else if (kind == "combo" || kind == "codes") {
        auto* c = new DbComboBox(window_.get());
        window_->layout()->addWidget(c);
        if (kind == "combo") {
            c->addItems({QStringLiteral("研发部"), QStringLiteral("销售部"), QStringLiteral("财务部")});
        } else {
            // The value goes to the field and the text to the user: 30 in the record shows as 三十,
            // while heldValue() gives 30.
            c->addItem(QStringLiteral("三十"), 30);
            c->addItem(QStringLiteral("五十"), 50);
            c->setDropDownList(true);
        }
        c->bind(source_, field);
        shown = [c] { return c->heldValue().toString(); };
        choose = [c] {
            c->setFocus();
            // From 研发部 two steps down reach 财务部, the third item. In the list of two values the
            // first step reaches 50 and the second has nowhere to go.
            QTest::keyClick(c, Qt::Key_Down); // the last item, chosen with the keyboard
            QTest::keyClick(c, Qt::Key_Down);
        };
    } else if (kind == "radio") {
        auto* c = new DbRadioGroup(window_.get());
        window_->layout()->addWidget(c);
        // Three items in two columns, so the choice has to follow the order of the items and not
        // their place on the screen.
        c->setColumns(2);
        c->setItems({QStringLiteral("研发部"), QStringLiteral("销售部"), QStringLiteral("财务部")});
        c->bind(source_, field);
        shown = [c] { return c->itemIndex() < 0 ? QString() : c->items().at(c->itemIndex()); };
        choose = [c] {
            auto* b = c->findChildren<QRadioButton*>().at(2);
            // Clicks near the left edge, on the indicator: the layout may stretch the button, and
            // a click in the middle of a wide one can miss the part that reacts.
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
        };
    } else if (kind == "check") {
        auto* c = add<DbCheckBox>(name);
        shown = [c] { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
        choose = [c] { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(4, c->height() / 2)); };
    } else {
        auto* c = add<DbMemo>(name);
        shown = [c] { return c->toPlainText(); };
        choose = [c] {
            c->setFocus();
            QTest::keyClick(c, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(c, Qt::Key_Return);
            typeText(c, QStringLiteral("第二行"));
        };
    }
    showActive();
    QCOMPARE(shown(), shownFirst);
    choose();
    QCOMPARE(t_->state(), DataSet::State::Edit);
    // Posted with no focus change in between, so each kind of control must hand over its value
    // before the post.
    t_->post();
    // Both %1 are replaced by the field's name. A null reads as empty text, and & '' turns numbers
    // into text, so one comparison serves all the types. A true bit comes as -1 and is turned into
    // 1, the way the check box row writes it.
    QCOMPARE(fileValue(QStringLiteral("select iif(isnull(%1), '', %1 & '') from emp where id = 1").arg(field))
                 .toString()
                 .replace(QStringLiteral("-1"), QStringLiteral("1")),
             stored);
    t_->next();
    // Shows that the control follows the move, so that the last check is not met by text merely
    // left standing. The check box is excepted: record 2 holds 0, the same as the value just
    // stored.
    QVERIFY(shown() != stored || kind == "check");
    t_->first();
    QCOMPARE(shown(), stored);
}

void DbControlsTest::readOnlyControlsNeverEdit_data()
{
    QTest::addColumn<bool>("fieldReadOnly"); // else the control's own mark
    QTest::newRow("control") << false;
    QTest::newRow("field") << true;
}

void DbControlsTest::readOnlyControlsNeverEdit()
{
    QFETCH(bool, fieldReadOnly);
    int beforeEdit = 0;
    // Counts attempts as well as edits: a read-only control must not even ask for the edit.
    t_->beforeEdit.add(this, [&](DataSet&) { ++beforeEdit; });
    if (fieldReadOnly)
        f("name")->setReadOnly(true);
    auto* name = add<DbEdit>("name");
    auto* check = add<DbCheckBox>("active");
    if (!fieldReadOnly) {
        name->link()->setReadOnly(true);
        check->link()->setReadOnly(true);
    } else {
        // Unlike name, this field is marked after its control was bound, so the link is reset to
        // take the mark up.
        f("active")->setReadOnly(true);
        check->link()->reset();
    }
    showActive();
    QVERIFY(name->isReadOnly());
    name->setFocus();
    typeText(name, QStringLiteral("x"));
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    name->link()->userChanged(); // even when told of a change
    // click() toggles a check box in code, so the box has to be set back to the field's value for
    // isChecked() to hold below.
    check->click();              // or clicked by code
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(beforeEdit, 0);
    QCOMPARE(name->text(), QStringLiteral("张三"));
    QVERIFY(check->isChecked());
}

// The buttons shown can be chosen (query mode: the moves alone); each is enabled where it acts.
void DbControlsTest::navigatorButtons()
{
    QStringList errors;
    // The navigator hands each command to this function instead of running it itself. A DbError is
    // noted here, and the list must be empty at the end.
    DbNavigator nav([&](const std::function<void()>& command) {
        try {
            command();
        } catch (const DbError& e) {
            errors << e.message();
        }
    });
    // Answers the question before a delete, which would otherwise wait for a user.
    nav.confirmDelete = [] { return true; };
    nav.setDataSource(source_);
    // isVisible() is false for the buttons of a window not shown, so this must come before the
    // checks on them.
    nav.show();
    nav.setVisibleButtons(DbNavigator::Moves);
    QVERIFY(nav.lastButton->isVisible());
    QVERIFY(!nav.insertButton->isVisible() && !nav.deleteButton->isVisible() && !nav.postButton->isVisible());
    nav.setVisibleButtons(DbNavigator::All);
    QVERIFY(nav.refreshButton->isVisible() && nav.deleteButton->isVisible());

    QVERIFY(!nav.firstButton->isEnabled());
    QVERIFY(nav.nextButton->isEnabled());
    QVERIFY(!nav.postButton->isEnabled());
    // click() does nothing on a disabled button, so the change of state also proves that the
    // button was enabled.
    nav.editButton->click();
    QCOMPARE(t_->state(), DataSet::State::Edit);
    QVERIFY(nav.postButton->isEnabled() && nav.cancelButton->isEnabled() && !nav.editButton->isEnabled());
    nav.cancelButton->click();
    nav.lastButton->click();
    // Record numbers start at 1, so 2 is the last of the two records.
    QCOMPARE(t_->recNo(), 2);
    QVERIFY(!nav.nextButton->isEnabled());
    nav.deleteButton->click();
    // A delete reaches the file at once, with no post after it.
    QCOMPARE(fileValue(QStringLiteral("select count(*) from emp")).toInt(), 1);

    // Another dataset: the buttons act on it.
    Table other(db_.get());
    // A second table over the same emp, now with one record. Only the states tell the two datasets
    // apart, hence both are checked after the insert.
    other.setTableName(QStringLiteral("emp"));
    other.open();
    source_->setDataSet(&other);
    nav.insertButton->click();
    QCOMPARE(other.state(), DataSet::State::Insert);
    QCOMPARE(t_->state(), DataSet::State::Browse);
    nav.cancelButton->click();
    QVERIFY(errors.isEmpty());
}

void DbControlsTest::picturesAndBlobs()
{
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    t_->edit();
    f("pic")->setAsBytes(png);
    t_->post();
    t_->next();
    t_->edit();
    // 17 bytes that no picture format accepts; the size text for this record is checked against
    // that number below.
    f("pic")->setAsBytes(QByteArray("no picture at all"));
    t_->post();
    // Back to the picture before the controls are bound, so their first show is of record 1.
    t_->first();

    auto* picture = add<PictureBox>("pic");
    auto* blob = add<BinaryObjectView>("pic");
    QCOMPARE(picture->picture().size(), QSize(8, 4));
    QCOMPARE(blob->sizeText(), QStringLiteral("%1 字节").arg(png.size()));
    const QString copy = blob->writeCopy();
    QVERIFY(copy.endsWith(QStringLiteral(".png")));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The copy must be the field's bytes as they are, not the picture encoded anew.
    QCOMPARE(file.readAll(), png);
    // The window is not shown in this test, so isVisible() would be false for any button;
    // isVisibleTo() asks whether it would appear with the window.
    QVERIFY(!blob->openButton->isVisibleTo(window_.get())); // nothing to open it with

    t_->next(); // undecodable: nothing shown
    QVERIFY(picture->picture().isNull());
    QCOMPARE(blob->sizeText(), QStringLiteral("17 字节"));
    t_->edit();
    // Cleared by code and not posted: the controls follow the field at once, even in the middle of
    // an edit.
    f("pic")->clear();
    QVERIFY(picture->picture().isNull());
    QCOMPARE(blob->sizeText(), QStringLiteral("(空)"));
    QVERIFY(!blob->saveButton->isEnabled());
    QCOMPARE(t_->state(), DataSet::State::Edit);
    // A change that came from the field is not the user's, so neither link may hold anything to
    // write back.
    QVERIFY(!picture->link()->isModified() && !blob->link()->isModified());
}

void DbControlsTest::editsOfOneSizeKeepTheirOwnLimits()
{
    // Edits of one size share the rule: taking the limit off one, or giving it another, leaves
    // the others limited, and each says its own refusal.
    auto* a = add<DbEdit>("name");
    auto* b = add<DbEdit>("dept");
    auto* c = add<DbEdit>("dept");
    for (DbEdit* e : {a, b, c})
        e->setLimit(3);
    // A limit of 0 means none. The name field itself holds six characters, so the six typed below
    // still fit when the control is left.
    a->setLimit(0);
    c->setLimit(5);
    showActive();
    // Gives the characters kept and the keys refused. Keys arrive one by one, so each one over the
    // limit is a refusal of its own: six typed against a limit of 3 give 3 and 3, against 5 they
    // give 5 and 1.
    const auto typed = [](DbEdit* e, int count) {
        e->setFocus();
        e->setText(QString());
        QSignalSpy refused(e, &QLineEdit::inputRejected);
        typeText(e, QString(count, QChar(u'甲')));
        return std::pair{int(e->text().size()), int(refused.size())};
    };
    QCOMPARE(typed(a, 6), std::pair(6, 0));
    QCOMPARE(typed(b, 6), std::pair(3, 3));
    QCOMPARE(typed(c, 6), std::pair(5, 1));
    // Typing started an edit, and leaving a control wrote its text to the record; none of it is
    // meant for the file.
    t_->cancel();
}

// Makes the main function with a QApplication, which the widgets need before any of them is
// created.
QTEST_MAIN(DbControlsTest)
#include "DbControlsTest.moc"
