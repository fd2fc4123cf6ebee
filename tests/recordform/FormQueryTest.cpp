// The record form's query panel, fuzzy find and pinyin filter on a small staff table: the
// panel's layout (rows, columns, kinds, labels, the 50-slot stop, the height), its terms per
// dialect (quotes and wildcards find themselves, exact and range numbers, dates), number editors
// while typing and at "查询", the fuzzy find over every field, "取消" and closing giving the
// dataset its own statement back, the pinyin filter within the department condition, and the
// query date editors.

#include "FormFixture.h"

#include "library/core/Session.h"
#include "library/query/FindRules.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "recordform/FormQuery.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using zel::FindField;
using zel::db::FieldType;

namespace {

// The same constant is the application's title in openApplication() and the form's caption in
// opening(), so the two cannot drift apart.
const QString App = QStringLiteral("人员档案");

// The rows are picked so that a near miss shows: 50%折 and 500折 differ just where a wildcard would
// match, 张国 and 王伟 share age 30, and 赵刚 has the initials of 张国 and 周刚 but sits in another
// department. The expected name lists follow the insertion order, so adding or moving a row
// changes many of them.
struct StaffLibrary : FormLibrary {
    StaffLibrary()
    {
        db().execute(QStringLiteral("create table 人员 (姓名 varchar(20), 部门 varchar(20), 年龄 integer, 工资 float, "
                                    "出生日期 datetime)"));
        const QList<QVariantList> rows = {{"张国", "设备科", 30, 3000.5, "1990-05-01"},
                                          {"赵刚", "办公室", 40, 4000.0, "1980-01-15"},
                                          {"周刚", "设备科", 25, 2500.0, "1995-12-31"},
                                          {"王伟", "设备科", 30, 3100.0, "1990-05-02"},
                                          {"O'Brien", "办公室", 50, 5000.0, "1970-03-03"},
                                          {"50%折", "设备科", 35, 3500.0, "1985-07-07"},
                                          {"500折", "设备科", 36, 3600.0, "1984-07-07"}};
        for (const QVariantList& r : rows)
            db().execute(QStringLiteral("insert into 人员 values (:a, :b, :c, :d, :e)"),
                         {{"a", r[0]}, {"b", r[1]}, {"c", r[2]}, {"d", r[3]}, {"e", r[4]}});
        openApplication(App, 9, QStringLiteral("人员"));
        // The dialect flags belong to the session, not to this fixture, so each library starts
        // from known values. A test that wants Jet has to set it after this constructor.
        session().JetSqlMode = false;
        session().OracleMode = false;
    }
    ~StaffLibrary()
    {
        // QCOMPARE and QVERIFY return from the test at the first failure, so the session is put
        // back here rather than at the end of a test; panelTerms() switches Jet on and
        // pinyinFilterKeepsDepartment() raises the user level.
        session().JetSqlMode = false;
        session().UserLevel = 0;
    }
};

// With a caller the form opens in "edit" mode on the caller's current record; without one the mode
// is empty and there is no start record.
FormOpening opening(zel::db::DataSet* caller)
{
    FormOpening o;
    o.mode = caller ? QStringLiteral("edit") : QString();
    o.callerDataSet = caller;
    o.startRecord = caller ? caller->bookmark() : zel::db::NoBookmark;
    o.caption = App;
    return o;
}

struct Form {
    explicit Form(const zel::AppContext& app, zel::db::DataSet* caller = nullptr) : form(app, opening(caller))
    {
        // Answers each question with No, so that no dialog waits for a user while the test runs.
        form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form.resize(900, 600);
        form.show();
        // The records may still be loading after show(); without the wait a test could count rows
        // or read the statement too early.
        if (form.Query1->isLoading())
            form.Query1->waitForLoaded();
    }
    // Runs before the member form is destroyed, so leaving a scope that holds a Form closes it
    // properly first. callerDataSetGetsItsStatementBack() depends on this.
    ~Form() { form.close(); }
    // Dereferences Queries without a check; it is null for the display kind, so this helper suits
    // only the openings made by opening().
    FormQuery& q() { return *form.Queries; }

    // The names the form's dataset shows, in order.
    QStringList names()
    {
        QStringList out;
        zel::db::DataSet* ds = form.dataSet();
        // A closed dataset gives an empty list too, so an empty result alone does not prove that a
        // query ran and found nothing.
        if (!ds || !ds->isActive())
            return out;
        // The walk moves the dataset's cursor and leaves it past the last row.
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->fieldByName(QStringLiteral("姓名"))->asString();
        return out;
    }
    // Slots count editors, not fields: a number or date field takes two. The tests open the panel
    // with mnuQueryClick() before they ask for one.
    QLineEdit* editor(int slot) { return q().QueryEditors.at(slot); }
    void chooseField(const QString& caption)
    {
        // findText() gives -1 for an unknown caption, which clears the selection instead of
        // failing here.
        form.FieldComboBox1()->setCurrentIndex(form.FieldComboBox1()->findText(caption));
    }

    TfrmMdiChildNew form;
};

// Fields written as "S name" (text), "I" (integer), "F" (float), "D" (date), "T" (date-time).
QList<FindField> fieldsOf(const QString& kinds)
{
    QList<FindField> out;
    int n = 0;
    for (const QString& kind : kinds.split(u',', Qt::SkipEmptyParts)) {
        // Anything but the four letters below counts as text, so a mistyped kind silently becomes
        // a string field.
        FieldType t = FieldType::String;
        if (kind == u"I")
            t = FieldType::Integer;
        else if (kind == u"F")
            t = FieldType::Float;
        else if (kind == u"D")
            t = FieldType::Date;
        else if (kind == u"T")
            t = FieldType::DateTime;
        // The name comes from the position: "S,D" gives f0 as text and f1 as a date.
        out << FindField{QStringLiteral("f%1").arg(n++), t};
    }
    return out;
}

// Fixed sizes keep the expected positions independent of the machine's font and style. Each
// character is 10 px wide, so "题f0:" takes 40 px.
zel::form::QueryPanelMetrics fixedMetrics()
{
    zel::form::QueryPanelMetrics m;
    m.editorWidth = 121;
    m.editorHeight = 21;
    m.labelHeight = 13;
    m.textWidth = [](const QString& text) { return int(text.size()) * 10; };
    m.fieldTitle = [](const QString& field) { return QStringLiteral("题") + field; };
    return m;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". Tests that
// need records build their own StaffLibrary, so a changed statement or filter does not carry over
// through the form.
class FormQueryTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void layoutLabelsAndButtons();
    void layoutStopsAtFiftySlots();
    void numberTyping();
    void panelTerms_data();
    void panelTerms();
    void panelRefusesBadNumberAtQuery();
    void fuzzyFind_data();
    void fuzzyFind();
    void fuzzyFindLeavesCalculatedFieldsOut();
    void cancelRestoresOwnStatement();
    void callerDataSetGetsItsStatementBack();
    void pinyinFilterKeepsDepartment();
    void queryDateEditors();
    void twinsHaveNoQuery();
};

// ---- Layout ----

void FormQueryTest::layout_data()
{
    QTest::addColumn<QString>("fields");
    // The tag tells the editor's part: 0 text, 1 and 2 the lower and upper end of a number, 3 and
    // 4 those of a date.
    QTest::addColumn<QStringList>("expected"); // "field tag left top"
    QTest::addColumn<int>("height");
    QTest::newRow("two strings share a row, a third starts one")
        << "S,S,S" << QStringList{"f0 0 140 8", "f1 0 450 8", "f2 0 140 38"} << 77;
    QTest::newRow("number pair") << "I" << QStringList{"f0 1 140 8", "f0 2 450 8"} << 77;
    // A range starts on the left, so its two editors stay on one row: after f0 at 140 the place at
    // 450 remains empty and f1 begins at top 38.
    QTest::newRow("date pair after a string") << "S,D" << QStringList{"f0 0 140 8", "f1 3 140 38", "f1 4 450 38"} << 77;
    QTest::newRow("a string after a number and after a right string")
        << "F,S,S,S" << QStringList{"f0 1 140 8", "f0 2 450 8", "f1 0 140 38", "f2 0 450 38", "f3 0 140 68"}
        << 68 + 4 + 13 + 16; // the last label's bottom (85) + 10 passes 77
    // The height follows the last label: top 98, 4 px offset, 13 px label and 16 more make 131,
    // one row step of 30 above the 101 of the case before.
    QTest::newRow("four rows grow the panel")
        << "I,I,I,I" << QStringList{"f0 1 140 8",  "f0 2 450 8",  "f1 1 140 38", "f1 2 450 38",
                                    "f2 1 140 68", "f2 2 450 68", "f3 1 140 98", "f3 2 450 98"}
        << 98 + 4 + 13 + 16;
}

void FormQueryTest::layout()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, expected);
    QFETCH(int, height);
    const auto plan = PlanQueryPanel(fieldsOf(fields), fixedMetrics());
    QStringList got;
    // One string per item lets QCOMPARE name the first item that differs, with its field, tag and
    // position together.
    for (const auto& item : plan.items)
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(item.cell.field)
                   .arg(item.cell.tag)
                   .arg(item.editor.left())
                   .arg(item.editor.top());
    QCOMPARE(got, expected);
    QCOMPARE(plan.height, height);
}

void FormQueryTest::layoutLabelsAndButtons()
{
    const auto plan = PlanQueryPanel(fieldsOf(QStringLiteral("S,I,T,D")), fixedMetrics());
    // One editor for the text field and two for each of the number, date-time and date fields: 1 +
    // 2 + 2 + 2.
    QCOMPARE(plan.items.size(), 7);
    // Each label ends 10 px before its editor, centred on it; the second editors have their own.
    QStringList labels;
    for (const auto& item : plan.items) {
        labels << item.labelText;
        // For the second editor at 450, "小于等于:" has 5 characters, so its label starts at 450 - 50
        // - 10 = 390.
        QCOMPARE(item.label.left(), item.editor.left() - int(item.labelText.size()) * 10 - 10);
        // The offset of 4 is half the difference between the 21 px editor and the 13 px label.
        QCOMPARE(item.label.top(), item.editor.top() + 4);
    }
    // The upper label depends on the kind: a date-time range says "至:", while numbers and plain
    // dates say "小于等于:".
    QCOMPARE(labels, (QStringList{"题f0:", "题f1:", "小于等于:", "题f2:", "至:", "题f3:", "小于等于:"}));
    // Only the text field has a "浏览" button: 5 px after its editor, 48 wide, as high.
    QCOMPARE(plan.items.at(0).browseButton, QRect(140 + 121 + 5, 8, 48, 21));
    QCOMPARE(plan.items.at(0).browseHint, QStringLiteral("题f0"));
    for (qsizetype i = 1; i < plan.items.size(); ++i)
        QVERIFY(plan.items.at(i).browseButton.isEmpty());
}

void FormQueryTest::layoutStopsAtFiftySlots()
{
    // Splitting at an empty string yields the single characters plus empty ends, which
    // SkipEmptyParts drops; 60 letters thus become 60 text fields.
    QCOMPARE(PlanQueryPanel(fieldsOf(QString(60, u'S').split(QString(), Qt::SkipEmptyParts).join(u',')), fixedMetrics())
                 .items.size(),
             50);
    // A range begun in slot 49 still gets its upper editor in slot 50.
    const QString kinds = QString(49, u'S').split(QString(), Qt::SkipEmptyParts).join(u',') + QStringLiteral(",I,S");
    const auto plan = PlanQueryPanel(fieldsOf(kinds), fixedMetrics());
    // The limit is tested per field, not per editor. 49 text fields leave room for one more field,
    // the number adds two editors and makes 51, and the text field after it gets none; the last
    // tag being 2 shows that.
    QCOMPARE(plan.items.size(), 51);
    QCOMPARE(plan.items.last().cell.tag, 2);
}

// ---- Query panel on the form ----

void FormQueryTest::numberTyping()
{
    // These are not numbers yet, but a user typing "-.5" or "1e5" passes through them, so they
    // must not be refused during typing.
    QVERIFY(NumberBeingTyped(QStringLiteral("-")));
    QVERIFY(NumberBeingTyped(QStringLiteral(".5")));
    QVERIFY(NumberBeingTyped(QStringLiteral("-.")));
    QVERIFY(NumberBeingTyped(QStringLiteral("1e")));
    QVERIFY(!NumberBeingTyped(QStringLiteral("1a")));
    QVERIFY(!NumberBeingTyped(QStringLiteral("--1")));

    StaffLibrary lib;
    Form f(lib.app);
    f.q().mnuQueryClick();
    QVERIFY(f.q().QueryScrollBox->isVisible());
    QLineEdit* low = f.editor(2); // 年龄 from
    QCOMPARE(low->toolTip(), QStringLiteral("年龄"));
    // keyClicks() sends one key at a time, so the intermediate texts "-" and "-." are checked as
    // well, unlike with setText().
    QTest::keyClicks(low, QStringLiteral("-.5"));
    QCOMPARE(low->text(), QStringLiteral("-.5"));
    QVERIFY(testsupport::messages.isEmpty());
    QTest::keyClick(low, Qt::Key_X);
    // A wrong key empties the whole editor instead of dropping just that character, and emptying
    // it must not raise a second message.
    QCOMPARE(low->text(), QString());
    QCOMPARE(testsupport::messages.size(), 1);
    QCOMPARE(testsupport::messageTexts(), QStringList{QStringLiteral("系统提示:输入非法的数值！")});
    QCOMPARE(testsupport::messages.first().icon, zel::MessageIcon::Warning);
}

void FormQueryTest::panelTerms_data()
{
    // Slots of 人员: 0 姓名, 1 部门, 2-3 年龄, 4-5 工资, 6-7 出生日期.
    QTest::addColumn<bool>("jet");
    QTest::addColumn<QStringList>("texts"); // per slot
    QTest::addColumn<QString>("sqlPart");
    QTest::addColumn<QStringList>("names");
    // Stands for a slot left blank, which adds no term to the statement.
    const QString e;
    QTest::newRow("quote finds itself") << false << QStringList{"O'B"} << "like '%O''B%'" << QStringList{"O'Brien"};
    // Only "like" is expected of the statement, as the result is the real proof: an unescaped %
    // would let 500折 match as well.
    QTest::newRow("wildcard finds itself") << false << QStringList{"50%"} << "like" << QStringList{"50%折"};
    // A lower end without an upper one means equality, so the older rows stay out.
    QTest::newRow("exact number") << false << QStringList{e, e, "30"} << "[年龄]=30" << QStringList{"张国", "王伟"};
    // Both ends are included: 500折 is exactly 36.
    QTest::newRow("number range") << false << QStringList{e, e, "30", "36"} << "[年龄]>=30 and [年龄]<=36"
                                  << QStringList{"张国", "王伟", "50%折", "500折"};
    // The number goes into the statement as typed, ".5" and not "0.5". Of the salaries only 2500
    // lies at or below 2600.
    QTest::newRow("decimal lower bound") << false << QStringList{e, e, e, e, ".5", "2600"} << "[工资]>=.5"
                                         << QStringList{"周刚"};
    QTest::newRow("date range") << false << QStringList{e, e, e, e, e, e, "1980-01-01", "1989-12-31"}
                                << "[出生日期]>='1980-01-01' and [出生日期]<='1989-12-31'"
                                << QStringList{"赵刚", "50%折", "500折"};
    QTest::newRow("date range on Jet") << true << QStringList{e, e, e, e, e, e, "1980-01-01", "1989-12-31"}
                                       << "[出生日期]>=#1980-01-01# and [出生日期]<=#1989-12-31#"
                                       << QStringList{"赵刚", "50%折", "500折"};
    QTest::newRow("text and number joined")
        << false << QStringList{e, "设备", "30"} << "[部门] like '%设备%' and [年龄]=30" << QStringList{"张国", "王伟"};
}

void FormQueryTest::panelTerms()
{
    QFETCH(bool, jet);
    QFETCH(QStringList, texts);
    QFETCH(QString, sqlPart);
    QFETCH(QStringList, names);
    StaffLibrary lib;
    // Set after the library, whose constructor switches Jet off, and before the form is built.
    session().JetSqlMode = jet;
    Form f(lib.app);
    f.q().mnuQueryClick();
    // Two text fields with one slot each and three range fields with two.
    QCOMPARE(f.q().QueryEditorCount, 8);
    for (qsizetype i = 0; i < texts.size(); ++i)
        f.editor(int(i))->setText(texts.at(i));
    QTest::mouseClick(f.q().btnRetive, Qt::LeftButton);
    // Checked before the statement, so that a refused input or a database error shows its own text
    // in the failure.
    QVERIFY2(testsupport::messages.isEmpty(), qPrintable(testsupport::messageTexts().join(u'|')));
    QVERIFY2(f.form.Query1->sql().contains(sqlPart), qPrintable(f.form.Query1->sql()));
    QCOMPARE(f.names(), names);
}

void FormQueryTest::panelRefusesBadNumberAtQuery()
{
    StaffLibrary lib;
    Form f(lib.app);
    f.q().mnuQueryClick();
    const QString own = f.form.Query1->sql();
    // A lone "-" is allowed while typing, so the refusal can come only from the button; the single
    // message below confirms that typing raised none.
    QTest::keyClicks(f.editor(2), QStringLiteral("-"));
    QTest::mouseClick(f.q().btnRetive, Qt::LeftButton);
    QCOMPARE(testsupport::messages.size(), 1);
    QCOMPARE(testsupport::messageTexts(), QStringList{QStringLiteral("系统提示:输入非法的数值！")});
    QCOMPARE(testsupport::messages.first().icon, zel::MessageIcon::Warning);
    // The refusal must come before the dataset is touched: same statement, all seven rows.
    QCOMPARE(f.form.Query1->sql(), own);
    QCOMPARE(f.names().size(), 7);
}

// ---- Fuzzy find ----

void FormQueryTest::fuzzyFind_data()
{
    QTest::addColumn<QString>("field"); // caption in FieldComboBox1
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sqlPart");
    QTest::addColumn<QStringList>("names");
    // A whole number is compared by equality in number fields and by "like" in text fields, with
    // the terms joined by "or".
    QTest::newRow("全部, a whole number")
        << "全部"
        << "30"
        << "[姓名] like '%30%' or [部门] like '%30%' or [年龄] =30" << QStringList{"张国", "王伟"};
    // A value that is no number is still looked for in number fields, but with "like", since "=刚"
    // would not be a valid comparison.
    QTest::newRow("全部, a text") << "全部"
                                  << "刚"
                                  << "[年龄] like '%刚%'" << QStringList{"赵刚", "周刚"};
    // Taken as a wildcard, "0%" would find 500折 too; as plain text it finds just 50%折.
    QTest::newRow("one field, a wildcard") << "姓名"
                                           << "0%"
                                           << "[姓名] like" << QStringList{"50%折"};
    QTest::newRow("empty value: whole table") << "姓名"
                                              << ""
                                              << "" << QStringList{};
}

void FormQueryTest::fuzzyFind()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, sqlPart);
    QFETCH(QStringList, names);
    StaffLibrary lib;
    Form f(lib.app);
    const QString own = f.form.Query1->sql();
    f.q().ToolButton7Click();
    QVERIFY(f.q().FindPanel1->isVisible());
    f.chooseField(field);
    f.q().edtValue1->setText(value);
    f.form.Query1->setFilter(QString()); // the pinyin filter is not under test here
    f.form.Query1->setFiltered(false);
    QTest::mouseClick(f.q().btnFind, Qt::LeftButton);
    QVERIFY2(testsupport::messages.isEmpty(), qPrintable(testsupport::messageTexts().join(u'|')));
    // An empty value is no search: the statement stays as it was and there is nothing to cancel.
    // The row's names column is not used here.
    if (value.isEmpty()) {
        QCOMPARE(f.form.Query1->sql(), own);
        QCOMPARE(f.names().size(), 7);
        QVERIFY(!f.q().btnFindCancel->isEnabled());
        return;
    }
    QVERIFY2(f.form.Query1->sql().contains(sqlPart), qPrintable(f.form.Query1->sql()));
    QCOMPARE(f.names(), names);
    QVERIFY(f.q().btnFindCancel->isEnabled());
}

// A form's calculated field is shown like a column but is none: "全部" searches the table's columns
// only, and the field is not offered in the find bar.
void FormQueryTest::fuzzyFindLeavesCalculatedFieldsOut()
{
    StaffLibrary lib;
    Form f(lib.app);
    // The dataset is closed while the field is added and then opened again, so that the new field
    // is part of the open record.
    f.form.Query1->close();
    f.form.Query1->addCalculatedField(QStringLiteral("CalcField0"),
                                      [](zel::db::Field&) { return QStringLiteral("x"); });
    f.form.Query1->open();
    if (f.form.Query1->isLoading())
        f.form.Query1->waitForLoaded();
    // The combos were filled before the field existed; without a refill the next checks would pass
    // for the wrong reason.
    f.form.FillFieldCombos();
    QVERIFY(!f.form.FindFieldNames.contains(QStringLiteral("CalcField0")));
    // The extra entry is "全部", which stands for no single field.
    QCOMPARE(f.form.FieldComboBox1()->count(), f.form.FindFieldNames.size() + 1);
    f.q().ToolButton7Click();
    f.chooseField(QStringLiteral("全部"));
    f.q().edtValue1->setText(QStringLiteral("刚"));
    QTest::mouseClick(f.q().btnFind, Qt::LeftButton);
    QVERIFY2(testsupport::messages.isEmpty(), qPrintable(testsupport::messageTexts().join(u'|')));
    QVERIFY(!f.form.Query1->sql().contains(QStringLiteral("CalcField0")));
    QCOMPARE(f.names(), (QStringList{"赵刚", "周刚"}));
}

void FormQueryTest::cancelRestoresOwnStatement()
{
    StaffLibrary lib;
    Form f(lib.app);
    const QString own = f.form.Query1->sql();
    f.q().mnuQueryClick();
    f.editor(2)->setText(QStringLiteral("30"));
    QTest::mouseClick(f.q().btnRetive, Qt::LeftButton);
    QCOMPARE(f.names().size(), 2);
    QTest::mouseClick(f.q().btnRetiveCancel, Qt::LeftButton);
    QCOMPARE(f.form.Query1->sql(), own);
    QCOMPARE(f.names().size(), 7);
    // The fuzzy find's "取消" as well.
    f.q().edtValue1->setText(QStringLiteral("王"));
    // Switches off row filtering, so that the names below come from the statement alone.
    f.form.Query1->setFiltered(false);
    f.q().btnFindClick();
    QCOMPARE(f.names(), QStringList{"王伟"});
    QTest::mouseClick(f.q().btnFindCancel, Qt::LeftButton);
    QCOMPARE(f.form.Query1->sql(), own);
    QVERIFY(!f.q().btnFindCancel->isEnabled());
}

void FormQueryTest::callerDataSetGetsItsStatementBack()
{
    StaffLibrary lib;
    zel::db::Query caller(&lib.db());
    const QString own = QStringLiteral("select * from 人员 where 部门='设备科'");
    caller.setSql(own);
    caller.open();
    {
        // The block ends the form before the final checks, since its closing is what gives the
        // caller's statement back.
        Form f(lib.app, &caller);
        // Opened from a caller, the panel queries the caller's dataset, not the form's own Query1.
        QCOMPARE(f.q().target(), &caller);
        f.q().mnuQueryClick();
        f.editor(2)->setText(QStringLiteral("30"));
        QTest::mouseClick(f.q().btnRetive, Qt::LeftButton);
        // The caller's own condition stays: 赵刚 of 办公室 is 40 anyway, 张国 and 王伟 are 设备科.
        QVERIFY2(caller.sql().contains(QStringLiteral("where (部门='设备科')")), qPrintable(caller.sql()));
        // Each condition has its own parentheses, so an "or" inside one could not widen the other.
        QVERIFY(caller.sql().contains(QStringLiteral("and ([年龄]=30)")));
        QCOMPARE(caller.recordCount(), 2);
        QCOMPARE(f.form.Query1->sql().contains(QStringLiteral("年龄")), false);
    }
    QCOMPARE(caller.sql(), own);
    QVERIFY(caller.isActive());
    // The five rows of 设备科 are back, and the dataset was reopened rather than left closed.
    QCOMPARE(caller.recordCount(), 5);
}

// ---- Pinyin filter and value list ----

void FormQueryTest::pinyinFilterKeepsDepartment()
{
    StaffLibrary lib;
    // Level, department field and group are set before the form is built, because its department
    // condition is expected right after construction.
    session().UserLevel = 2;
    lib.app.deptField = QStringLiteral("部门");
    session().CurrentUserGroup = QStringLiteral("设备科");
    Form f(lib.app);
    QVERIFY(!f.form.DeptCondition.isEmpty());
    QCOMPARE(f.names().size(), 5); // 设备科 only
    f.q().ToolButton7Click();
    f.chooseField(QStringLiteral("姓名"));
    f.q().edtValue1->setFocus();
    QTest::keyClicks(f.q().edtValue1, QStringLiteral("zg"));
    // 张国 and 周刚 of 设备科; 赵刚 (ZG too) is of 办公室.
    QCOMPARE(f.q().PinyinMatches.size(), 3);
    QCOMPARE(f.names(), (QStringList{"张国", "周刚"}));
    // Two presses empty the box. That must drop only the pinyin part, leaving the five rows of the
    // department and not all seven.
    QTest::keyClick(f.q().edtValue1, Qt::Key_Backspace);
    QTest::keyClick(f.q().edtValue1, Qt::Key_Backspace);
    QCOMPARE(f.names().size(), 5);
    QVERIFY(f.form.dataSet()->filter().contains(QStringLiteral("设备科")));
    // A query keeps the department condition as well.
    f.q().mnuQueryClick();
    // Only 赵刚 is 40, and he is of 办公室, so the right answer is no rows.
    f.editor(2)->setText(QStringLiteral("40"));
    QTest::mouseClick(f.q().btnRetive, Qt::LeftButton);
    QCOMPARE(f.names(), QStringList{});
    f.editor(2)->setText(QStringLiteral("30"));
    QTest::mouseClick(f.q().btnRetive, Qt::LeftButton);
    QCOMPARE(f.names(), (QStringList{"张国", "王伟"}));
    // "浏览" lists the values within the same row filter and puts the chosen one in its editor.
    QStringList asked;
    // Replaces the value list's dialog: it records the arguments and answers as if the user had
    // chosen 张国.
    f.q().showValueList = [&](const QString& table, const QString& field, const QString& caption,
                              const QString& filter) {
        asked << table << field << caption << filter;
        return QStringLiteral("张国");
    };
    QTest::mouseClick(f.q().QueryBrowseButtons.at(0), Qt::LeftButton);
    QCOMPARE(asked.mid(0, 2), (QStringList{"人员", "姓名"}));
    QVERIFY(asked.at(3).contains(QStringLiteral("[部门]='设备科'")));
    QCOMPARE(f.editor(0)->text(), QStringLiteral("张国"));
}

// ---- Query date editors ----

void FormQueryTest::queryDateEditors()
{
    StaffLibrary lib;
    Form f(lib.app);
    f.q().mnuQueryClick();
    QLineEdit* from = f.editor(6);
    QLineEdit* to = f.editor(7);
    QCOMPARE(from->property("Tag").toInt(), 3);
    const int width = from->width();
    from->setFocus();
    // Focus changes are handled in the event loop, so the width is polled. The editor gives up 16
    // px for the date picker.
    QTRY_COMPARE(from->width(), width - 16);
    QVERIFY(f.q().DateTimePicker2->isVisible());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 for a picker that
    // touches the editor.
    QCOMPARE(f.q().DateTimePicker2->geometry().left(), from->geometry().right() + 1);
    // Called directly, as if a date had been picked; it goes to the editor that has the focus, as
    // yyyy-MM-dd.
    f.q().DateTimePicker2Change(QDate(1999, 2, 3));
    QCOMPARE(from->text(), QStringLiteral("1999-02-03"));
    to->setFocus();
    QTRY_COMPARE(to->width(), width - 16);
    // Only the focused date editor is narrowed; the one just left regains its width.
    QCOMPARE(from->width(), width);
    f.q().edtValue1->setFocus();
    QTRY_COMPARE(to->width(), width);
}

void FormQueryTest::twinsHaveNoQuery()
{
    StaffLibrary lib;
    FormOpening o = opening(nullptr);
    o.kind = zel::form::FormKind::Display;
    TfrmMdiChildNew display(lib.app, o);
    // A display form has no query part at all, so code that reaches Queries must allow for null.
    QVERIFY(!display.Queries);
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included below it.
QTEST_MAIN(FormQueryTest)
#include "FormQueryTest.moc"
