// The lookup combos of the record form on a library: narrowing by pinyin initials, filling the
// record from the lookup table (the user's department only), the record picker of "更多选择...",
// coded entries "code|name", free text after a lookup, and cascades to a combo and an edit.

#include "FormFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/OrgTree.h"
#include "library/records/RecordRules.h"
#include "library/store/SystemTables.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "recordform/FormLookups.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/RecordedMessages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QListWidget>
#include <QTest>

using namespace zel;
using zel::db::DataSet;
using zel::ui::DbComboBox;
using zel::ui::DbEdit;

namespace {

// 设备 (the application 设备登记) with the lookups
//   类别   coded, from 类别表 "代码,类名"; cascades 型号名 into the combo 型号
//   供应商 from 供应商表; cascades 地址 into the edit 产地
//   品牌   from 品牌表, which has one row
// and a department tree 机构名称 ─ 财务处 (11), 装备处 (12) with the user zhang in 财务处.
class LookupFixture : public FormLibrary {
public:
    // Tables, dictionary rows, departments and the user are all written before openApplication()
    // at the end, so the application is opened on a complete library. A new table or usys_dict row
    // belongs above that call. UserLevel is not set here; a test that depends on it sets it
    // itself.
    LookupFixture()
    {
        CreateOrgTables();
        session().LoggedInUser = QStringLiteral("zhang");
        session().CurrentUserGroup = QStringLiteral("财务处");
        // 联系人 and 电话 also exist in 供应商表, so a supplier lookup can fill them by name. 产地 has no
        // column of that name there and gets its value through the cascade from 地址. ID exists in
        // both tables too, as a counter in 供应商表, which lets a test check that it is not copied.
        sql("create table 设备 (类别 char(6), 编号 char(10), 类名 char(10), 型号 char(10), 供应商 char(20), "
            "联系人 char(10), 电话 char(20), 产地 char(20), 品牌 char(10), ID integer)");
        // One record with just a category and a number: its other fields start out null, so
        // whatever a test finds in them was put there after the form opened.
        sql("insert into 设备 (类别, 编号) values ('A01', 'E1')");
        // A01 stands twice with different models and B02 once. The combo must therefore merge the
        // A01 rows into one entry, while the cascade finds two models for A01 and a single one for
        // B02.
        sql("create table 类别表 (代码 char(6), 类名 char(10), 型号名 char(10))");
        for (const char* row : {"'A01','机床','M1'", "'A01','机床','M2'", "'B02','量具','K9'"})
            sql(QStringLiteral("insert into 类别表 values (%1)").arg(QString::fromUtf8(row)));
        // The pinyin initials are DFJX, DFQC and NFWJ: "d" and "df" match the first two suppliers,
        // and the third letter tells them apart. The first two belong to 财务处, the department of
        // zhang, and the last to 装备处.
        sql("create table 供应商表 (ID counter, 供应商 char(20), 联系人 char(10), 电话 char(20), 地址 char(20), "
            "表名 char(10), 部门 char(16), 二级部门 char(16))");
        for (const char* row : {"'东方机械','王东','111','沈阳','东表','机构名称','财务处'",
                                "'东风汽车','李风','222','十堰','风表','机构名称','财务处'",
                                "'南方五金','赵南','333','广州','南表','机构名称','装备处'"})
            sql(QStringLiteral("insert into 供应商表 (供应商, 联系人, 电话, 地址, 表名, 部门, 二级部门) values (%1)")
                    .arg(QString::fromUtf8(row)));
        sql("create table 品牌表 (品牌 char(10))");
        sql("insert into 品牌表 values ('一号')");

        // ChildField names the column read from the lookup table and RField the record's field
        // that receives it. Here the 型号名 of the chosen category goes to 型号.
        dict("类别", "IsDefine, FromTable, FromFieldName, ChooseGrid, ChildField, RField",
             "0, '类别表', '代码,类名', true, '型号名', '型号'");
        // A fixed list, one entry per line. X0 belongs to no category, so the list visibly shrinks
        // once a cascade replaces it.
        dict("型号", "IsDefine, Range", "1, 'M1\r\nM2\r\nK9\r\nX0'");
        dict("供应商", "IsDefine, FromTable, FromFieldName, ChildField, RField",
             "0, '供应商表', '供应商', '地址', '产地'");
        dict("品牌", "IsDefine, FromTable, FromFieldName, ChooseGrid", "0, '品牌表', '品牌', true");

        // The pid of zhang below is the child number '11' of 财务处. The two usys_orginfo rows name
        // the columns 部门 and 二级部门, which 供应商表 carries for the department of each supplier.
        sql("insert into usys_org (Parent, child, NAME) values ('1', '11', '财务处')");
        sql("insert into usys_org (Parent, child, NAME) values ('1', '12', '装备处')");
        sql("insert into usys_orginfo (字段名称) values ('部门')");
        sql("insert into usys_orginfo (字段名称) values ('二级部门')");
        sql("insert into usys_users (uid, ulevel, pid) values ('zhang', '2', '11')");

        openApplication(QStringLiteral("设备登记"), 7, QStringLiteral("设备"));
    }

    void sql(const QString& statement) { db().execute(statement); }
    void sql(const char* statement) { db().execute(QString::fromUtf8(statement)); }
    // Columns and values are spliced into the statement as they are: they must agree in order and
    // number, and text values bring their own quotes. TableName is the application 设备登记, not the
    // table 设备.
    void dict(const char* field, const char* columns, const char* values)
    {
        sql(QStringLiteral("insert into usys_dict (TableName, EField, %1) values ('设备登记', '%2', %3)")
                .arg(QString::fromUtf8(columns), QString::fromUtf8(field), QString::fromUtf8(values)));
    }
};

// The record form of the fixture, shown, its records read.
struct Form {
    TfrmMdiChildNew form;
    explicit Form(const zel::AppContext& app)
        : form(app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")})
    {
        form.show();
        // The query may still be loading after show(); without the wait a test could read the
        // record before it is there.
        if (form.Query1->isLoading())
            form.Query1->waitForLoaded();
    }
    ~Form()
    {
        // Several tests end with the record still in edit state. Answering No here keeps close()
        // from depending on somebody to answer a question.
        form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form.close();
    }
    DataSet& ds() { return *form.dataSet(); }
    // Trimmed, so the padding of char columns does not matter in comparisons. An empty result does
    // not tell a null field from an empty one; a test that needs the difference asks isNull().
    QString value(const char* field) { return ds().fieldByName(QString::fromUtf8(field))->asString().trimmed(); }
    void set(const char* field, const QString& v) { ds().fieldByName(QString::fromUtf8(field))->setAsString(v); }
    template <typename T>
    T* control(const char* field)
    {
        // Null when the field has no control or its control is of another type, so the result also
        // serves as a check of the control's type.
        return qobject_cast<T*>(form.Lookups->ControlFieldMap.value(QString::fromUtf8(field)));
    }
    DbComboBox* combo(const char* field) { return control<DbComboBox>(field); }
    // The user picks an entry of the drop-down.
    void choose(const char* field, const QString& entry)
    {
        DbComboBox* c = combo(field);
        // findText() matches the whole text by default, so a coded entry has to be given with its
        // padding, as in "B02   |量具".
        const int i = c->findText(entry);
        // A failure here leaves choose() but not the calling test, which is marked as failed and
        // runs on.
        QVERIFY2(i >= 0, qPrintable(entry));
        c->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the signal is sent by hand after the index is set.
        Q_EMIT c->activated(i);
    }
    static void focus(QWidget* w, QEvent::Type type)
    {
        QFocusEvent event(type, Qt::TabFocusReason);
        // Delivered synchronously and straight to the widget: the handlers have run on return,
        // whether or not the window system gives the window the focus.
        QApplication::sendEvent(w, &event);
    }
};

// Entries come back in display order, so comparing the result checks the order too.
QStringList items(const QComboBox* c)
{
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

QStringList items(const QListWidget* l)
{
    QStringList list;
    // count() includes hidden rows, so a narrowed list passes only if the entries that don't match
    // are really gone from it.
    for (int i = 0; i < l->count(); ++i)
        list << l->item(i)->text();
    return list;
}

} // namespace

// Each test, and each of its data rows, builds its own LookupFixture and then its Form. The order
// matters: the form is destroyed first, while the library it works on still exists.
class FormLookupsTest : public QObject {
    Q_OBJECT

private slots:
    void entriesOfTheCombos();
    void typingNarrows_data();
    void typingNarrows();
    void listedValueFillsTheRecord_data();
    void listedValueFillsTheRecord();
    void recordPicker_data();
    void recordPicker();
    void freeTextClearsWhatTheLookupWrote_data();
    void freeTextClearsWhatTheLookupWrote();
    void codedComboEnterAndExit();
    void cascadeToACombo_data();
    void cascadeToACombo();
    void cascadeToAnEdit();
    void failingLookupsKeepTheRecord();
};

// A list of one value and "更多选择..." shows the value only; coded entries pad the code.
void FormLookupsTest::entriesOfTheCombos()
{
    LookupFixture lib;
    Form f(lib.app);
    QCOMPARE(items(f.combo("品牌")), QStringList{"一号"});
    // Three rows of 类别表 give two entries, as A01 occurs twice. The code is padded to the six
    // characters of its column, hence three blanks before the bar.
    QCOMPARE(items(f.combo("类别")), (QStringList{"更多选择...", "A01   |机床", "B02   |量具"}));
    QCOMPARE(f.combo("类别")->property("moreChoices").toBool(), true);
    QCOMPARE(f.combo("供应商")->property("moreChoices").toBool(), false);
    // The record's coded value shows as its name.
    QCOMPARE(f.value("类别"), QStringLiteral("A01"));
    QCOMPARE(f.combo("类别")->currentText(), QStringLiteral("机床"));
}

void FormLookupsTest::typingNarrows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("listShown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("contact");
    // The last column shows when the record is filled: as soon as one supplier remains it becomes
    // the text and its contact is written, while with two or none left the typed letters stand and
    // the contact stays empty.
    QTest::newRow("two remain") << "d" << QStringList{"东方机械", "东风汽车"} << true << "d"
                                << "";
    QTest::newRow("one remains and is the text") << "n" << QStringList{"南方五金"} << false << "南方五金"
                                                 << "赵南";
    // "df" still leaves both, since 方 and 风 begin with the same letter; it takes the q of the next
    // row to single out 东风汽车.
    QTest::newRow("second letter decides") << "df" << QStringList{"东方机械", "东风汽车"} << true << "df"
                                           << "";
    QTest::newRow("lower and upper case") << "DFQ" << QStringList{"东风汽车"} << false << "东风汽车"
                                          << "李风";
    QTest::newRow("none remains") << "x" << QStringList{} << false << "x"
                                  << "";
}

void FormLookupsTest::typingNarrows()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(bool, listShown);
    QFETCH(QString, text);
    QFETCH(QString, contact);
    LookupFixture lib;
    Form f(lib.app);
    DbComboBox* c = f.combo("供应商");
    // The keys arrive one by one, so "DFQ" passes through two states with two suppliers before the
    // last key leaves one; the list must be hidden again by then.
    QTest::keyClicks(c->lineEdit(), typed);
    QListWidget* list = f.form.Lookups->SearchList;
    // The last remaining supplier is still in the list although the list is hidden, so contents
    // and visibility are checked separately.
    QCOMPARE(items(list), listed);
    QCOMPARE(list->isVisible(), listShown);
    QCOMPARE(c->currentText(), text);
    QCOMPARE(f.value("联系人"), contact);
    if (listShown) {
        // The list opens under the combo, as wide as it.
        QCOMPARE(list->geometry().topLeft(), c->mapTo(&f.form, QPoint(0, c->height())));
        QCOMPARE(list->width(), c->width());
        // Clicking an entry puts it into the field and fills the record.
        f.form.Lookups->ActiveComboField = QStringLiteral("供应商");
        // Row 1 is 东风汽车 in both data rows that show the list. The signal carries just the item;
        // the field it is meant for is named by ActiveComboField, set above.
        Q_EMIT list->itemClicked(list->item(1));
        QVERIFY(!list->isVisible());
        QCOMPARE(f.value("供应商"), QStringLiteral("东风汽车"));
        QCOMPARE(f.value("联系人"), QStringLiteral("李风"));
    }
}

void FormLookupsTest::listedValueFillsTheRecord_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("phone");
    QTest::newRow("administrator, 装备处's supplier") << 0 << "南方五金"
                                                      << "赵南"
                                                      << "333";
    QTest::newRow("user of 财务处, own supplier") << 2 << "东方机械"
                                                  << "王东"
                                                  << "111";
    // The supplier itself is still stored for this user; it is the contact and phone of the other
    // department's row that stay empty.
    QTest::newRow("user of 财务处, 装备处's supplier") << 2 << "南方五金"
                                                       << ""
                                                       << "";
}

void FormLookupsTest::listedValueFillsTheRecord()
{
    QFETCH(int, level);
    QFETCH(QString, supplier);
    QFETCH(QString, contact);
    QFETCH(QString, phone);
    LookupFixture lib;
    Form f(lib.app);
    // Set after the form has opened, so the department restriction has to be worked out when the
    // entry is picked, not when the combo is filled.
    session().UserLevel = level;
    f.form.Rules->context().rightUpdate = true; // the user may change records
    f.choose("供应商", supplier);
    // Nothing called edit() before: picking the entry takes the record from Browse to Edit by
    // itself.
    QCOMPARE(f.ds().state(), DataSet::State::Edit);
    QCOMPARE(f.value("供应商"), supplier);
    QCOMPARE(f.value("联系人"), contact);
    QCOMPARE(f.value("电话"), phone);
    // The lookup's auto-increment column is no value of the record.
    QVERIFY(f.ds().fieldByName(QStringLiteral("ID"))->isNull());
}

void FormLookupsTest::recordPicker_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("closed without a choice") << false;
    QTest::newRow("a row chosen") << true;
}

void FormLookupsTest::recordPicker()
{
    QFETCH(bool, chosen);
    LookupFixture lib;
    // Gives 类名 a value before the form opens, so that the check below can show that picking a row
    // does not overwrite it.
    lib.sql("update 设备 set 类名='旧名'");
    Form f(lib.app);
    // A category added after the form opened is not among the entries yet.
    lib.sql("insert into 类别表 values ('C03', '刀具', 'T1')");
    QString pickedTable;
    bool located = false;
    // Takes the place of the picker dialog: it moves the query to the wanted row and returns
    // whether the user chose it. Finding C03 also proves that the query reads the table as it is
    // now, not as it was when the form opened.
    f.form.Lookups->pickRecord = [&](const QString& table, const QString&, zel::db::Query* q) {
        pickedTable = table;
        located = q->locate(QStringLiteral("代码"), {QStringLiteral("C03")});
        return chosen;
    };
    f.choose("类别", QStringLiteral("更多选择..."));
    QCOMPARE(pickedTable, QStringLiteral("类别表"));
    QVERIFY(located);
    DbComboBox* c = f.combo("类别");
    if (!chosen) {
        // The query was moved to C03 in this case as well; the false return value alone must keep
        // the record untouched. The three entries are "更多选择..." and the two categories.
        QCOMPARE(f.ds().state(), DataSet::State::Browse);
        QCOMPARE(f.value("类别"), QStringLiteral("A01"));
        QCOMPARE(items(c).size(), 3);
        return;
    }
    QCOMPARE(f.value("类别"), QStringLiteral("C03"));
    // The entry added for the picked row holds the bare code, so the combo shows C03 and not 刀具.
    QCOMPARE(c->currentText(), QStringLiteral("C03"));
    QCOMPARE(items(c).last(), QStringLiteral("C03"));
    QCOMPARE(f.value("类名"), QStringLiteral("旧名")); // not empty: kept
    // C03 has the single model T1, yet 型号 stays empty here, whereas choosing B02 from the
    // drop-down fills in K9 (see cascadeToACombo).
    QCOMPARE(f.value("型号"), QStringLiteral(""));     // the record has no 型号名
    QVERIFY(!f.value("类别").contains(QStringLiteral("更多")));
}

void FormLookupsTest::freeTextClearsWhatTheLookupWrote_data()
{
    QTest::addColumn<bool>("picked");
    QTest::addColumn<bool>("phoneChanged");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("phone");
    QTest::newRow("no lookup before") << false << false << "自填"
                                      << "";
    // The contact ends up empty even though the user's own 自填 stood there before the choice.
    QTest::newRow("after a lookup") << true << false << ""
                                    << "";
    // 999 differs from the 111 of 东方机械, so it counts as the user's value and survives.
    QTest::newRow("after a lookup, phone changed by the user") << true << true << ""
                                                               << "999";
}

void FormLookupsTest::freeTextClearsWhatTheLookupWrote()
{
    QFETCH(bool, picked);
    QFETCH(bool, phoneChanged);
    QFETCH(QString, contact);
    QFETCH(QString, phone);
    LookupFixture lib;
    Form f(lib.app);
    f.ds().append();
    f.set("联系人", QStringLiteral("自填"));
    if (picked)
        f.choose("供应商", QStringLiteral("东方机械"));
    if (phoneChanged)
        f.set("电话", QStringLiteral("999"));
    // "x" matches the initials of no supplier, so it stays as free text and does not turn into a
    // new lookup.
    QTest::keyClicks(f.combo("供应商")->lineEdit(), QStringLiteral("x"));
    QCOMPARE(f.value("联系人"), contact);
    QCOMPARE(f.value("电话"), phone);

    // Once the record is posted, a new one forgets what the lookup wrote before.
    f.ds().post();
    f.ds().append();
    // Deliberately the very contact of 东方机械: if the memory of the earlier lookup outlived the
    // post, this value would pass for the lookup's and be cleared by the next key.
    f.set("联系人", QStringLiteral("王东"));
    QTest::keyClicks(f.combo("供应商")->lineEdit(), QStringLiteral("y"));
    QCOMPARE(f.value("联系人"), QStringLiteral("王东"));
}

// The first generated control is a coded combo: it opens on entering and keeps the code on
// leaving, showing the name.
void FormLookupsTest::codedComboEnterAndExit()
{
    LookupFixture lib;
    Form f(lib.app);
    DbComboBox* c = f.combo("类别");
    QCOMPARE(f.form.ElementOf(c)->number, 0);
    Form::focus(c, QEvent::FocusIn);
    QVERIFY(c->view()->isVisible());
    const QFontMetrics metrics(c->view()->font());
    // The drop-down is as wide as the wider of the two texts plus 2 pixels. It is computed from
    // the view's font because the widths differ between systems.
    QCOMPARE(c->view()->minimumWidth(),
             metrics.horizontalAdvance(QStringLiteral("更多选择..."))
                     > metrics.horizontalAdvance(QStringLiteral("B02   |量具"))
                 ? metrics.horizontalAdvance(QStringLiteral("更多选择...")) + 2
                 : metrics.horizontalAdvance(QStringLiteral("B02   |量具")) + 2);
    c->hidePopup();
    f.choose("类别", QStringLiteral("B02   |量具"));
    QCOMPARE(f.value("类别"), QStringLiteral("B02"));
    // The same name as typed text, not chosen, is cut at "|" on leaving.
    c->setEditText(QStringLiteral("X9 |其他"));
    // setEditText() leaves the line edit unmodified, as for any text set by the program. The flag
    // and userChanged() make the text count as typed, so that leaving the combo has something to
    // process.
    c->lineEdit()->setModified(true);
    c->link()->userChanged();
    Form::focus(c, QEvent::FocusOut);
    // "X9 |其他" is split at the bar: the code goes to the field and the name stays on display. X9
    // is not in 类别表, so a typed code need not be a listed one.
    QCOMPARE(f.value("类别"), QStringLiteral("X9"));
    QCOMPARE(c->currentText(), QStringLiteral("其他"));
    // Posting while the combo shows 其他 must not write that name over the code.
    f.ds().post();
    QCOMPARE(f.value("类别"), QStringLiteral("X9"));
}

void FormLookupsTest::cascadeToACombo_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    // With two models the field is left empty for the user to choose; a single one is filled in at
    // once.
    QTest::newRow("two models") << "A01   |机床" << QStringList{"M1", "M2"} << ""
                                << "机床";
    QTest::newRow("one model fills the field") << "B02   |量具" << QStringList{"K9"} << "K9"
                                               << "量具";
}

// The cascade and the lookup of a two-column lookup key on its first column.
void FormLookupsTest::cascadeToACombo()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, models);
    QFETCH(QString, model);
    QFETCH(QString, name);
    LookupFixture lib;
    Form f(lib.app);
    // Before any choice the combo shows the fixed list of the dictionary, including X0; the
    // cascade then replaces it rather than adding to it.
    QCOMPARE(items(f.combo("型号")), (QStringList{"M1", "M2", "K9", "X0"}));
    f.choose("类别", entry);
    QStringList got = items(f.combo("型号"));
    // Sorted because the order of the cascaded models is not part of what is tested.
    got.sort();
    QCOMPARE(got, models);
    QCOMPARE(f.value("型号"), model);
    // 类名 was null in the fixture's record, so it takes the category's name; both A01 rows agree on
    // it.
    QCOMPARE(f.value("类名"), name);
}

void FormLookupsTest::cascadeToAnEdit()
{
    LookupFixture lib;
    Form f(lib.app);
    // 产地 has no dictionary row and must be a plain edit; a control of another type would give null
    // here.
    QVERIFY(f.control<DbEdit>("产地"));
    f.choose("供应商", QStringLiteral("东风汽车"));
    QCOMPARE(f.value("产地"), QStringLiteral("十堰"));
    // The field and the visible text are checked apart, as a value could reach the record without
    // the edit following.
    QCOMPARE(f.control<DbEdit>("产地")->text(), QStringLiteral("十堰"));
}

// A lookup table that is gone leaves the record as it was, and says nothing.
void FormLookupsTest::failingLookupsKeepTheRecord()
{
    LookupFixture lib;
    Form f(lib.app);
    // Dropped after the form has opened: the combos already hold their entries, so choosing still
    // works and it is the lookups behind the choice that fail.
    lib.sql("drop table 供应商表");
    lib.sql("drop table 类别表");
    f.ds().edit();
    f.set("联系人", QStringLiteral("王东"));
    f.choose("供应商", QStringLiteral("南方五金"));
    f.choose("类别", QStringLiteral("B02   |量具"));
    // Even a picker that reports a choice must change nothing when its table is gone: 类别 keeps B02
    // from the step before and does not take the text "更多选择...".
    f.form.Lookups->pickRecord = [](const QString&, const QString&, zel::db::Query*) { return true; };
    f.choose("类别", QStringLiteral("更多选择..."));
    QCOMPARE(f.value("联系人"), QStringLiteral("王东"));
    QCOMPARE(f.value("类别"), QStringLiteral("B02"));
    // Four entries are the untouched fixed list of 型号; a failed cascade must not empty it.
    QCOMPARE(items(f.combo("型号")).size(), 4);
    QVERIFY(testsupport::messages.isEmpty());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the class would have no meta-object and the test would not link.
QTEST_MAIN(FormLookupsTest)
#include "FormLookupsTest.moc"
