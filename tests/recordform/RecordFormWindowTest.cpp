// The record form window on a library: its row filter, opening on its own query and on the table
// window's dataset (one dataset, two listeners), refused posts, closing and field rights.

#include "FormFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"
#include "platform/db/Query.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "recordform/FormControls.h"
#include "recordform/FormRowFilter.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/RecordedMessages.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace zel;
using zel::form::Answer;

// Runs the record form window on a sample library and compares three places after each action: the
// form's controls, the dataset behind them and the row stored in the library. Most tests build a
// fixture, open a form on its own query or on a dataset handed to it, trigger its actions and read
// the stored value back. Two tests make single controls without a form, and one calls the row
// filter function alone. A form that is closed gets its askQuestion hook replaced first, so the
// answer comes from the test and no question box waits for a user.
class RecordFormWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data: the data slot fills the
    // table, and the test slot runs once for each row, starting again from a fresh fixture where
    // it makes one.
    void rowFilter_data();
    void rowFilter();
    void standaloneShowsTheFirstRecord();
    void failingQueryOpensNothing();
    void editOnTheGridsDataSet();
    void closingWithARefusedPost_data();
    void closingWithARefusedPost();
    void fieldRights_data();
    void fieldRights();
    void controlColours();
    void titleRules_data();
    void titleRules();
    void dictionaryListsOfTheRecord();
    void buildRunsNoStatementPerField();
    void personnelFormStartsANewRecord();
    void textEditKeepsTheFieldSize_data();
    void textEditKeepsTheFieldSize();
    void twoComputersEditDifferentFields();
    void pageOfManyFieldsPansByTouch();
    void tabOrderOverThePages_data();
    void tabOrderOverThePages();
};

namespace {

// The form's edit of a field.
QLineEdit* fieldEdit(TfrmMdiChildNew& form, const QString& field)
{
    // PlannedElements and ElementWidgets are read by the same index, so the lookup relies on the
    // two lists staying parallel. The kind is compared as well because a field can also have a
    // label.
    for (qsizetype i = 0; i < form.PlannedElements.size(); ++i)
        if (form.PlannedElements[i].field == field && form.PlannedElements[i].kind == zel::form::ElementKind::DataEdit)
            return qobject_cast<QLineEdit*>(form.ElementWidgets[i].data());
    // Null means no edit is planned for the field. The cast in the loop also gives null when the
    // widget found is not a QLineEdit, so callers test the result before using it as a focus or
    // typing target.
    return nullptr;
}

// The sample library's 设备 rows, open behind a data source.
struct DeviceRecords {
    // The order of the members matters: the query is built on the library's connection, and
    // destruction runs in reverse, so the source goes first, then the query, then the library.
    FormFixture lib;
    zel::db::Query records{&lib.db()};
    DataSource source;
    DeviceRecords()
    {
        // The query is opened before the source gets it, so a control made on the source finds a
        // current record, the first one, to show.
        records.setSql(QStringLiteral("select * from 设备"));
        records.open();
        source.setDataSet(&records);
    }
};

// Types text as key presses (QTest::keyClicks takes ASCII only).
void typeText(QWidget* w, const QString& text)
{
    // Sends one key event per QChar, with the character as the event's text and no real key code.
    // A character outside the BMP would arrive as two halves, so the callers type BMP characters
    // only.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Each row gives a filter, an optional department field with its group value, and the exact text
// expected, letter case and spacing included.
void RecordFormWindowTest::rowFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two IS NULL") << "a IS NULL and b is null"
                                 << ""
                                 << ""
                                 << "a = NULL and b = null";
    // Three rules in one filter: NOW as a word becomes the date, IS NOT becomes <>, and the
    // letters NOW inside 'KNOWN' are left alone.
    QTest::newRow("IS NOT and NOW, KNOWN stays") << "d<NOW and c IS NOT NULL and e='KNOWN'"
                                                 << ""
                                                 << ""
                                                 << "d<2024-05-06 and c <> NULL and e='KNOWN'";
    // The parentheses keep the meaning: "and" binds tighter than "or", so without them x=1 would
    // let in rows of other departments.
    QTest::newRow("department joined to a filter") << "x=1 or y=2"
                                                   << "部门"
                                                   << "设备科"
                                                   << "(x=1 or y=2) and [部门]='设备科'";
    // A filter of blanks counts as no filter, so the result has no empty parentheses and no
    // leading "and".
    QTest::newRow("department alone") << "  "
                                      << "部门"
                                      << "设备科"
                                      << "[部门]='设备科'";
    // The quote is doubled so that it does not end the SQL literal early, and the word IS inside
    // the value is not rewritten.
    QTest::newRow("a quote in the group") << ""
                                          << "部门"
                                          << "O'Neil IS"
                                          << "[部门]='O''Neil IS'";
}

void RecordFormWindowTest::rowFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, dept);
    QFETCH(QString, group);
    QFETCH(QString, expected);
    // The day is passed in, which makes the NOW row give 2024-05-06 whatever day the test runs.
    QCOMPARE(FormRowFilter(filter, dept, group, QDate(2024, 5, 6)), expected);
}

void RecordFormWindowTest::standaloneShowsTheFirstRecord()
{
    FormFixture lib;
    // Leaves two of the sample's three rows, so the record count below shows whether the filter
    // reached the query.
    lib.app.appRowFilter = QStringLiteral("数量 > 1");
    // With a null dataset the form opens its own Query1, which the pointer comparison below
    // confirms.
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    zel::db::DataSet* ds = form.dataSet();
    QCOMPARE(ds, static_cast<zel::db::DataSet*>(form.Query1));
    QCOMPARE(ds->recordCount(), 2);
    QCOMPARE(ds->recNo(), 1);
    QCOMPARE(ds->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("A1"));
    QCOMPARE(form.StatusBar->currentMessage(), QStringLiteral("记录数:2"));
    QCOMPARE(form.windowTitle(), QStringLiteral("设备登记"));
    // A form of one page makes no further panel: its only page is SizerPanel1 itself.
    QCOMPARE(form.PagePanels.size(), 1);
    QCOMPARE(form.PagePanels[0], form.SizerPanel1);
}

void RecordFormWindowTest::failingQueryOpensNothing()
{
    FormFixture lib;
    // The second name is not a column of the table, so the form's query cannot open.
    lib.app.fieldList = QStringLiteral("编号, 没有的字段");
    bool shown = false;
    // ShowMdiChildNew may run a modal loop that would keep the test from going on. The timer fires
    // inside such a loop, notes the window and closes it, so an unexpected form ends in a failed
    // check and not in a hang.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    watch.start(5);
    ShowMdiChildNew(lib.app, QStringLiteral("设备"), true, QStringLiteral("设备登记"), nullptr, QString(), QString());
    QVERIFY(!shown);
    // The failure is reported exactly once, under the program's caption. The wording of the text
    // is left open; it only has to be there.
    QCOMPARE(testsupport::messages.size(), 1);
    QCOMPARE(testsupport::messages[0].caption, QStringLiteral("系统提示"));
    QVERIFY(!testsupport::messages[0].text.isEmpty());
}

// The table window's grid and the form listen to one dataset. The test follows an edit through a
// refused save and an accepted one, watching the grid's model all the way.
void RecordFormWindowTest::editOnTheGridsDataSet()
{
    FormFixture lib;
    zel::db::Query grid(&lib.db());
    grid.setSql(QStringLiteral("select * from 设备"));
    grid.open();
    zel::ui::DataGrid view;
    view.setDataSet(&grid);
    // Checks the model's consistency each time it signals a change, and reports a violation as a
    // failure of this test.
    QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Set up before the form exists, so a reset caused by opening the form would be counted as
    // well as one caused by saving.
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    // The bookmark is taken on the second row and the dataset is then moved back to the first.
    // Finding A2 current later therefore proves that the form itself went to the bookmark.
    grid.setRecNo(2);
    const zel::db::Bookmark second = grid.bookmark();
    grid.first();

    TfrmMdiChildNew form(lib.app, FormOpening{QStringLiteral("edit"), &grid, second, QStringLiteral("设备登记")});
    QCOMPARE(form.Query1->recordCount(), 0); // field definitions only
    form.show();
    // The form works on the very dataset it was given, not on a copy, and opening with "edit" has
    // already put it into the Edit state.
    QCOMPARE(form.dataSet(), static_cast<zel::db::DataSet*>(&grid));
    QCOMPARE(grid.state(), zel::db::DataSet::State::Edit);
    QCOMPARE(grid.fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("A2"));

    // A refused post changes neither window.
    grid.beforePost = [](zel::db::DataSet&) { throw zel::db::Abort(); };
    // Set on the shared dataset, as typing in the form would leave it: a pending value that only a
    // post writes to the library.
    grid.fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("刨床"));
    form.btnSave->trigger();
    // The refusal keeps the record in Edit with the new name still pending, while the library
    // keeps 铣床.
    QCOMPARE(grid.state(), zel::db::DataSet::State::Edit);
    QCOMPARE(lib.stored(QStringLiteral("A2")), QStringLiteral("铣床"));

    // An accepted post is in the grid's row at once, without a reset.
    grid.beforePost = nullptr;
    // The name is not set again: this save posts the value that the refused one left pending.
    form.btnSave->trigger();
    QCOMPARE(grid.state(), zel::db::DataSet::State::Browse);
    QCOMPARE(lib.stored(QStringLiteral("A2")), QStringLiteral("刨床"));
    const int nameColumn = grid.fieldByName(QStringLiteral("名称"))->index();
    // Model rows count from 0 and record numbers from 1, so row 1 is record 2, the one edited.
    QCOMPARE(view.model()->index(1, nameColumn).data().toString(), QStringLiteral("刨床"));
    QCOMPARE(resets.count(), 0);
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.close();
}

// One row for each answer to the closing question, with Yes taken twice: once with the post
// refused and once with it accepted. The edit in hand is always 铣床 changed to 刨床.
void RecordFormWindowTest::closingWithARefusedPost_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("open");      // the window stays open
    QTest::addColumn<bool>("editing");   // the record is still being entered
    QTest::addColumn<QString>("stored"); // the library's value afterwards
    // A refused post must stop the close as well, or the entered text would be lost with the
    // window.
    QTest::newRow("yes, post refused") << int(Answer::Yes) << true << true << true << "铣床";
    QTest::newRow("yes, posted") << int(Answer::Yes) << false << false << false << "刨床";
    // No gives up the edit: the window closes, the dataset leaves Edit and the library keeps its
    // old value.
    QTest::newRow("no cancels") << int(Answer::No) << false << false << false << "铣床";
    QTest::newRow("cancel keeps editing") << int(Answer::Cancel) << false << true << true << "铣床";
}

void RecordFormWindowTest::closingWithARefusedPost()
{
    QFETCH(int, answer);
    QFETCH(bool, refuse);
    QFETCH(bool, open);
    QFETCH(bool, editing);
    QFETCH(QString, stored);

    FormFixture lib;
    zel::db::Query grid(&lib.db());
    grid.setSql(QStringLiteral("select * from 设备"));
    grid.open();
    grid.setRecNo(2);
    // Opening with "edit" puts the second record into the Edit state, which is what makes the
    // close ask its question.
    TfrmMdiChildNew form(lib.app,
                         FormOpening{QStringLiteral("edit"), &grid, grid.bookmark(), QStringLiteral("设备登记")});
    form.show();
    if (refuse)
        grid.beforePost = [](zel::db::DataSet&) { throw zel::db::Abort(); };
    QStringList asked;
    // Collects every question asked, so the comparison after the close proves both the wording and
    // that it was asked just once. The int from the data table is cast back to Answer here.
    form.askQuestion = [&](const QString& text, bool) {
        asked << text;
        return Answer(answer);
    };
    grid.fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("刨床"));
    form.close();
    QCOMPARE(asked, QStringList{QStringLiteral("正在编辑当前的数据记录，要保存退出吗?")});
    QCOMPARE(form.isVisible(), open);
    QCOMPARE(grid.state() == zel::db::DataSet::State::Edit, editing);
    QCOMPARE(lib.stored(QStringLiteral("A2")), stored);
    // Clears up the rows whose window stayed open. The refusing hook goes first and the answer
    // becomes No, so this second close can end the edit. It has to follow the checks, since it
    // changes what they look at.
    grid.beforePost = nullptr;
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.close();
}

void RecordFormWindowTest::fieldRights_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("editable");
    QTest::newRow("readable and writable") << true << false << true;
    QTest::newRow("write denied") << true << true << false;
    // Not marked read-only, yet not editable: an element that is not bound to its field gives no
    // way to enter a value.
    QTest::newRow("read denied") << false << false << false;
}

void RecordFormWindowTest::fieldRights()
{
    QFETCH(bool, bound);
    QFETCH(bool, readOnly);
    QFETCH(bool, editable);
    // No form is needed here: the control is made straight from a layout element, so the two
    // rights flags are the only things that vary.
    DeviceRecords devices;
    DataSource& source = devices.source;
    QWidget surface;
    zel::form::LayoutElement e;
    e.kind = zel::form::ElementKind::DataEdit;
    e.name = QStringLiteral("DBEdit0");
    e.field = QStringLiteral("名称");
    e.bound = bound;
    e.readOnly = readOnly;
    QWidget* w = CreateElementControl(e, &source, &surface);
    auto* edit = qobject_cast<QLineEdit*>(w);
    QVERIFY(edit);
    // A control counts as editable only when it is both enabled and not read-only, so either way
    // of blocking input satisfies the denied rows.
    QCOMPARE(!edit->isReadOnly() && edit->isEnabled(), editable);
    QCOMPARE(edit->text().isEmpty(), !bound); // the first record's 名称 unless unreadable
}

// Edits and labels of several colours made in turns, on pages of two palettes: each control shows
// its own colours on the palette of its page.
void RecordFormWindowTest::controlColours()
{
    DeviceRecords devices;
    DataSource& source = devices.source;
    QWidget plain;
    QWidget tinted;
    // The two pages differ in the Button colour alone. The elements never set that role, so a
    // control can only have it from its page.
    QPalette tint = tinted.palette();
    tint.setColor(QPalette::Button, QColor(0x40, 0x50, 0x60));
    tinted.setPalette(tint);
    // The first and last backgrounds are equal but their text colours differ. A palette reused by
    // background alone would give the sixth edit the first one's text colour.
    const qint64 backs[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0x0000FF};
    const qint64 texts[] = {0x000000, 0x808080, 0x000000, 0x123456, 0x000000, 0x808080};
    // The plain page comes up again after the tinted one, so a palette kept from the other page
    // would show in the Button check.
    for (QWidget* surface : {&plain, &tinted, &plain}) {
        const QColor button = surface->palette().color(QPalette::Button);
        for (int i = 0; i < 6; ++i) {
            zel::form::LayoutElement edit;
            edit.kind = zel::form::ElementKind::DataEdit;
            edit.field = QStringLiteral("名称");
            edit.backColor = backs[i];
            edit.font.color = texts[i];
            const QWidget* e = CreateElementControl(edit, &source, surface);
            QVERIFY(e);
            QCOMPARE(e->palette().color(QPalette::Base), zel::text::colorFromDelphi(backs[i]));
            QCOMPARE(e->palette().color(QPalette::Text), zel::text::colorFromDelphi(texts[i]));
            QCOMPARE(e->palette().color(QPalette::Button), button);
            zel::form::LayoutElement label;
            label.kind = zel::form::ElementKind::FieldLabel;
            label.caption = QStringLiteral("名称");
            // The label takes the next text colour in the list, wrapping from the sixth to the
            // first. For i = 0 the edit has 0x000000 and the label 0x808080, so the two never
            // share a setting by accident.
            label.font.color = texts[(i + 1) % 6];
            const QWidget* l = CreateElementControl(label, &source, surface);
            QVERIFY(l);
            QCOMPARE(l->palette().color(QPalette::WindowText), zel::text::colorFromDelphi(texts[(i + 1) % 6]));
            QCOMPARE(l->palette().color(QPalette::Button), button);
        }
    }
}

// The fz button needs both the title and the level: 拟入党信息表 at level 2 lacks it, and so does
// another title at level 0. The other button depends on the title, which also chooses its caption.
void RecordFormWindowTest::titleRules_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("fz");
    QTest::addColumn<QString>("ajsb"); // the caption when shown, empty when hidden
    QTest::newRow("拟入党信息表, administrator") << "拟入党信息表" << 0 << true << "";
    QTest::newRow("拟入党信息表, ordinary user") << "拟入党信息表" << 2 << false << "";
    QTest::newRow("信息上报") << "信息上报" << 2 << false << "案件上报";
    QTest::newRow("信息分类") << "信息分类" << 2 << false << "案件下发";
    QTest::newRow("another title") << "设备登记" << 0 << false << "";
}

void RecordFormWindowTest::titleRules()
{
    QFETCH(QString, title);
    QFETCH(int, level);
    QFETCH(bool, fz);
    QFETCH(QString, ajsb);
    FormFixture lib;
    // Set before the form is made, so the level counts whether the form reads it when built or
    // when shown.
    session().UserLevel = level;
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, title});
    form.show();
    QCOMPARE(form.btnFz->isVisible(), fz);
    QCOMPARE(form.btnAjsb->isVisible(), !ajsb.isEmpty());
    if (!ajsb.isEmpty())
        QCOMPARE(form.btnAjsb->text(), ajsb);
    // The buttons shown stand on the tool bar after 打印, in their order, each with its tool button
    // (once the bar is laid out).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<QAction*> bar = form.ToolBar4->actions();
    QList<QAction*> shown;
    // Collects the visible actions between 打印 and the next separator. Hidden ones are skipped, so
    // the list holds what the user sees, in bar order.
    for (qsizetype i = bar.indexOf(form.btnPrint) + 1; i < bar.size() && !bar[i]->isSeparator(); ++i)
        if (bar[i]->isVisible()) {
            shown << bar[i];
            QWidget* button = form.ToolBar4->widgetForAction(bar[i]);
            // A visible action is not enough: a tool bar hides the button of an action it has no
            // room for, so the button itself is tested too.
            QVERIFY(button && button->isVisible());
        }
    QList<QAction*> expected;
    if (fz)
        expected << form.btnFz;
    if (!ajsb.isEmpty())
        expected << form.btnAjsb;
    QCOMPARE(shown, expected);
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.close();
}

void RecordFormWindowTest::dictionaryListsOfTheRecord()
{
    FormFixture lib;
    // IsNull set to true puts the field in the required lists, and isUnique puts it in the unique
    // list. The rows are inserted before the form is made because the context is already read
    // without showing it.
    lib.db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, IsNull, isUnique) values "
                                    "('设备登记', '编号', '设备编号', true, true)"));
    // Flagged like the first row but naming a field the table does not have. The lists below hold
    // one entry each, so such a row must be left out.
    lib.db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, IsNull) values "
                                    "('设备登记', '别的字段', '不在表中', true)"));
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    QCOMPARE(form.context().requiredFieldNames, QStringList{QStringLiteral("编号")});
    QCOMPARE(form.context().requiredFieldCaptions, QStringList{QStringLiteral("设备编号")});
    QCOMPARE(form.context().uniqueFields, QStringList{QStringLiteral("编号")});
    // The combo box offers the dictionary's caption in place of the field name 编号.
    QCOMPARE(form.FieldComboBox()->itemText(0), QStringLiteral("设备编号"));
}

// The dictionary is read once per form, whatever the number of fields: a form of thirty fields,
// its grid view included, runs the statements of a form of three.
void RecordFormWindowTest::buildRunsNoStatementPerField()
{
    FormLibrary lib;
    zel::db::Connection& db = lib.db();
    // Makes a table of the given number of varchar columns, c1 onwards, with one record and a
    // dictionary row for each column. With 3 fields, c1 and c3 get the application's row and c2 a
    // public one without a table name.
    auto application = [&db](const QString& table, int fields) {
        QStringList columns;
        for (int i = 1; i <= fields; ++i)
            columns << QStringLiteral("c%1 varchar(20)").arg(i);
        db.execute(QStringLiteral("create table %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
        db.execute(QStringLiteral("insert into %1 (c1) values ('值')").arg(table));
        // Every other field has the application's row (a value list, a grid title), the others a
        // public row.
        for (int i = 1; i <= fields; ++i) {
            const QString field = QStringLiteral("c%1").arg(i);
            if (i % 2)
                db.execute(QStringLiteral(
                               "insert into usys_dict (TableName, EField, CField, GridTitleCaption, isDefine, "
                               "Range) values (:t, :f, :c, :g, 1, :r)"),
                           {{QStringLiteral("t"), table},
                            {QStringLiteral("f"), field},
                            {QStringLiteral("c"), QStringLiteral("字段%1").arg(i)},
                            {QStringLiteral("g"), QStringLiteral("标题%1").arg(i)},
                            {QStringLiteral("r"), QStringLiteral("甲\r\n乙")}});
            else
                db.execute(QStringLiteral(
                               "insert into usys_dict (EField, CField, isDefine, Range) values (:f, :c, 1, :r)"),
                           {{QStringLiteral("f"), field},
                            {QStringLiteral("c"), QStringLiteral("公共%1").arg(i)},
                            {QStringLiteral("r"), QStringLiteral("丙")}});
        }
    };
    application(QStringLiteral("窄表"), 3);
    application(QStringLiteral("宽表"), 30);
    // Opens a form on the table and returns how many statements the connection ran for it.
    auto statementsToOpen = [&db, &lib](const QString& table) {
        lib.openApplication(table, 1, table);
        // Read after openApplication, so the statements that set up the application are not
        // counted.
        const qint64 before = db.statementsRun();
        FormOpening opening;
        opening.caption = table;
        TfrmMdiChildNew form(lib.app, opening);
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
        form.show();
        const zel::ui::DataGrid* grid = form.gridView();
        // QCOMPARE leaves its function with a bare return, which a lambda returning a number
        // cannot have. The checks therefore sit in an inner lambda of their own, and a failure
        // there still lets the count be returned.
        [&] {
            QCOMPARE(grid->gridColumnCount(), table == QStringLiteral("宽表") ? 30 : 3);
            QCOMPARE(grid->gridColumn(0).title, QStringLiteral("标题1"));
            QCOMPARE(grid->gridColumn(1).title, QStringLiteral("c2")); // a public row gives no title
        }();
        // Worked out while the form still exists, so statements run by its destruction stay out of
        // the count.
        return db.statementsRun() - before;
    };
    statementsToOpen(QStringLiteral("窄表")); // what a first form does once
    const qint64 narrow = statementsToOpen(QStringLiteral("窄表"));
    // The counts must be equal, not just close: a single extra statement per field would add 27
    // for the wide table.
    QCOMPARE(statementsToOpen(QStringLiteral("宽表")), narrow);
}

void RecordFormWindowTest::personnelFormStartsANewRecord()
{
    // The personnel form opens on a new record, entered after the move to the first one: the
    // move posts nothing, and closing without saving leaves the table as it was.
    FormFixture lib;
    lib.app.title = QStringLiteral("人事档案登记");
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, lib.app.title});
    form.show();
    // Insert shows that the form did not stay on the first record of its query.
    QCOMPARE(form.dataSet()->state(), zel::db::DataSet::State::Insert);
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.close();
    // Still the sample's three rows: neither the move nor the close has posted the empty new
    // record.
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 设备")).toInt(), 3);
}

// The test functions below are declared in the class above, which is all that main and the moc
// file need, so they run like the others although they are defined after this line.
QTEST_MAIN(RecordFormWindowTest)
#include "RecordFormWindowTest.moc"

void RecordFormWindowTest::textEditKeepsTheFieldSize_data()
{
    // 车床 takes 2 of the 20 characters, which leaves room for 18: a paste of 18 makes exactly 20,
    // and one of 19 would make 21.
    QTest::addColumn<QString>("pasted"); // after "车床" in 名称 (字符 20)
    QTest::addColumn<bool>("taken");
    QTest::newRow("a paste that fills the field") << QString(18, QChar(u'甲')) << true;
    QTest::newRow("a longer paste is refused whole") << QString(19, QChar(u'甲')) << false;
    // Each of these characters takes two QChars, so the full text is 38 QChars long but still 20
    // characters. A limit counted in QChars would refuse it.
    QTest::newRow("characters beyond the BMP count once") << QStringLiteral("\U00020000").repeated(18) << true;
}

void RecordFormWindowTest::textEditKeepsTheFieldSize()
{
    QFETCH(QString, pasted);
    QFETCH(bool, taken);
    FormFixture lib;
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    QLineEdit* edit = fieldEdit(form, QStringLiteral("名称"));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("车床"));
    edit->setFocus();
    // Puts the caret after 车床 with nothing selected, so the paste is added to the text and does
    // not replace it.
    edit->end(false);
    QSignalSpy refused(edit, &QLineEdit::inputRejected);
    QApplication::clipboard()->setText(pasted);
    edit->paste();
    const QString afterPaste = taken ? QStringLiteral("车床") + pasted : QStringLiteral("车床");
    QCOMPARE(edit->text(), afterPaste);
    // The edit signals a rejection exactly when the paste is refused.
    QCOMPARE(refused.isEmpty(), taken);
    // Typing stops at the size.
    typeText(edit, QString(20, QChar(u'乙')));
    // Counted with textLength and not with size(), which would give 38 for the row beyond the BMP.
    QCOMPARE(zel::db::textLength(edit->text()), 20);
    QVERIFY(edit->text().startsWith(afterPaste));
    QVERIFY(!refused.isEmpty());
    form.btnSave->trigger();
    QVERIFY(testsupport::messages.isEmpty());
    // The save went through without a message and the library holds the whole text, so the edit's
    // limit agrees with what the column takes.
    QCOMPARE(lib.stored(QStringLiteral("A1")), edit->text());
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.close();
}

// Another computer's form saves one field of the record shown (and the record's QR code, which
// every save computes), this one another: the save merges both and the form shows the record as
// stored. A change of the same field is refused.
void RecordFormWindowTest::twoComputersEditDifferentFields()
{
    FormFixture lib;
    // Added before the form opens, so the form's query includes the QR code column and its save
    // fills it.
    lib.db().execute(QStringLiteral("alter table 设备 add column 二维码 image"));
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.show();
    // A second connection to the same library file plays the other computer. It shares no dataset
    // with the form, so the form learns of its changes only through the library.
    zel::db::Connection other;
    other.openFile(lib.path);
    zel::db::Query theirs(&other);
    theirs.setSql(QStringLiteral("select * from 设备 where 编号='A1'"));
    theirs.open();
    // Posted after the form has read the record, so from here on the form holds an outdated 数量 and
    // QR code.
    theirs.edit();
    theirs.fieldByName(QStringLiteral("数量"))->setAsInteger(9);
    // Both sides write this column, yet the form's save below must not be refused because of it.
    theirs.fieldByName(QStringLiteral("二维码"))->setAsBytes(QRCodeBitmapData(QStringLiteral("A1"), 2, 3, 0, 0xFFFFFF));
    theirs.post();

    QLineEdit* name = fieldEdit(form, QStringLiteral("名称"));
    QVERIFY(name);
    name->setFocus();
    // The typed text replaces the selection; without it 刨床 would be added to 车床.
    name->selectAll();
    typeText(name, QStringLiteral("刨床"));
    form.btnSave->trigger();
    // value(0) gives a default message for an empty list, where [0] would be out of range; the
    // list is empty whenever the check passes.
    QVERIFY2(testsupport::messages.isEmpty(), qPrintable(testsupport::messages.value(0).text));
    zel::db::DataSet* ds = form.dataSet();
    QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
    QCOMPARE(lib.stored(QStringLiteral("A1")), QStringLiteral("刨床"));
    // The other computer's 9 survives: the form's save did not write back the older number it had
    // read.
    QCOMPARE(lib.db().scalar(QStringLiteral("select 数量 from 设备 where 编号='A1'")).toInt(), 9);
    // The merged number is also in the form's dataset and in its control, so the save read the
    // record again.
    QCOMPARE(ds->fieldByName(QStringLiteral("数量"))->asInteger(), 9);
    QCOMPARE(fieldEdit(form, QStringLiteral("数量"))->text(), QStringLiteral("9"));

    // Both change 名称: the later save is refused whole and shows the stored record.
    theirs.refreshRecord();
    theirs.edit();
    theirs.fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("镗床"));
    theirs.post();
    name->selectAll();
    typeText(name, QStringLiteral("磨床"));
    // The form still starts from 刨床 while the library now holds 镗床, so the same field was changed
    // on both sides.
    form.btnSave->trigger();
    QCOMPARE(testsupport::messages.size(), 1);
    QVERIFY(testsupport::messages[0].text.startsWith(QStringLiteral("这条记录已被其他用户修改")));
    QCOMPARE(lib.stored(QStringLiteral("A1")), QStringLiteral("镗床"));
    // The typed 磨床 is dropped and the stored name takes its place, so a later save starts from the
    // current record.
    QCOMPARE(name->text(), QStringLiteral("镗床"));
    form.close();
}

// A page of many fields pans under two fingers like any scroll area once the form is shown, and
// again after its controls are made anew on the shown form.
void RecordFormWindowTest::pageOfManyFieldsPansByTouch()
{
    FormLibrary lib;
    QStringList columns;
    // Sixty fields in a window of 500 by 400 make the page far taller than its view, which gives
    // the pan something to scroll.
    for (int i = 1; i <= 60; ++i)
        columns << QStringLiteral("c%1 varchar(20)").arg(i);
    lib.db().execute(QStringLiteral("create table 长表 (%1)").arg(columns.join(QStringLiteral(", "))));
    lib.db().execute(QStringLiteral("insert into 长表 (c1) values ('值')"));
    lib.openApplication(QStringLiteral("长表"), 1, QStringLiteral("长表"));
    FormOpening opening;
    opening.caption = QStringLiteral("长表");
    TfrmMdiChildNew form(lib.app, opening);
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.resize(500, 400);
    form.show();
    // Touch events are sent to the page's viewport, so the window has to be on screen and laid out
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The test owns the device it makes; the device leaves Qt's list when deleted.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    // Drags two fingers upwards by the given distance and returns the scroll position reached. It
    // looks up the page on each call, as rebuilding the controls may have replaced it.
    auto panUp = [&form, touch = device.get()](int by) {
        TSizerPanel* page = form.PagePanels.value(0);
        QWidget* w = page->viewport();
        const QPoint a(40, 60), b(100, 60), up(0, by);
        // Each touchEvent statement sends one event when its temporary object ends, so both
        // fingers have to be chained in one statement to count as touching together.
        QTest::touchEvent(w, touch).press(0, a, w).press(1, b, w);
        // Ten equal steps: for by = 100 both fingers go up 10 pixels a time, from y = 60 to y =
        // -40, keeping 60 pixels between them.
        for (int step = 1; step <= 10; ++step)
            QTest::touchEvent(w, touch).move(0, a - up * step / 10, w).move(1, b - up * step / 10, w);
        QTest::touchEvent(w, touch).release(0, a - up, w).release(1, b - up, w);
        QCoreApplication::processEvents();
        return page->verticalScrollBar()->value();
    };
    // Makes sure there is room for the whole pan; a shorter range would stop the scrolling early
    // and make the next check meaningless.
    QVERIFY(form.PagePanels.value(0)->verticalScrollBar()->maximum() > 100);
    // The pan starts once the fingers have moved a little; the page follows them from there.
    QVERIFY(panUp(100) >= 80);

    // Back to the top, or the position left by the first pan would satisfy the second check on its
    // own.
    form.PagePanels.value(0)->verticalScrollBar()->setValue(0);
    form.RebuildFormControls();
    QVERIFY(panUp(100) >= 80);
}

void RecordFormWindowTest::tabOrderOverThePages_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("tabOrder"); // after the record navigator's buttons
    QTest::addColumn<QStringList>("captions");
    // The page caption setting holds two names in this row too, but with one page neither of them
    // is used.
    QTest::newRow("one page, no tabs") << 1 << QStringList{"SizerPanel1", "DBEdit0", "DBEdit1"}
                                       << QStringList{"基本信息"};
    // The tab widget and its tab bar, under Qt's own object name for it, come before the page, and
    // the first page is now SizerPanel_1.
    QTest::newRow("two pages") << 2
                               << QStringList{"PageControl2", "qt_tabwidget_tabbar", "SizerPanel_1", "DBEdit0",
                                              "DBEdit1"}
                               << QStringList{"甲页", "乙页"};
}

// The Tab key walks the shown parts in the order they stand: the record navigator, the page tabs
// when the form has pages, then the fields. The saved layout names each page by its tab, the one
// page "基本信息", and closing keeps the tabs' look (plain tabs on top) whether or not there are tabs.
void RecordFormWindowTest::tabOrderOverThePages()
{
    QFETCH(int, pages);
    QFETCH(QStringList, tabOrder);
    QFETCH(QStringList, captions);
    FormFixture lib;
    lib.app.pageCount = pages;
    lib.app.pageCaption = QStringLiteral("甲页\r\n乙页");
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    QStringList order;
    QWidget* w = &form;
    // The focus chain is a ring, so the walk starts at the form and ends on coming back to it; the
    // form itself is not listed.
    do {
        w = w->nextInFocusChain();
        // Keeps what the Tab key can stop at: shown within the form, enabled and accepting focus
        // by Tab. Widgets on a page that is not in front fail isVisibleTo and drop out.
        if (w != &form && w->isVisibleTo(&form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            order << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    } while (w != &form);
    QCOMPARE(order, QStringList({"nbFirst", "nbPrior", "nbNext", "nbLast", "nbDelete"}) + tabOrder);
    QStringList saved;
    for (const zel::form::LayoutPage& page : form.CurrentLayout().pages)
        saved << page.caption;
    QCOMPARE(saved, captions);

    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    // The view settings are read only after the form has closed, since closing is what saves them.
    QVERIFY(form.close());
    const zel::text::IniFile view(settings::viewFilePath());
    // The tabs' look is stored under the form's caption, and both data rows expect the same
    // values, so a form without tabs writes them as well.
    QCOMPARE(view.readString(form.AppCaption, QString::fromLatin1(settings::TabStyleKey), QString()),
             QStringLiteral("0"));
    QCOMPARE(view.readString(form.AppCaption, QString::fromLatin1(settings::TabPositionKey), QString()),
             QStringLiteral("0"));
}
