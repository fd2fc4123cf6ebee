// The calculated fields and computed defaults of the record form: made from the layout's page
// counts, shown in their edits over the form's record, numbered on a new record, and shown over
// the table window's record when the form works on its dataset.

#include "EntryFormFixture.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "recordform/FormCalcFields.h"
#include "recordform/FormDesigner.h"
#include "recordform/TSizerPanel.h"
#include "recordform/core/LayoutText.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;
using zel::form::Answer;

namespace {

// Answers No to whatever the form asks while it closes, so that no question waits for a user. The
// tests call it last, since it replaces the form's askQuestion.
void closeForm(TfrmMdiChildNew& form)
{
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.close();
}

// The fixture puts this text right after the line "[设备-7]", so CalcCount1 belongs to that section
// and must come before [CalcField]. One edit is asked for on page 1, with the definition as
// CalcField0.
QString calcLayout(const QString& definition)
{
    return QStringLiteral("CalcCount1=1\r\n[CalcField]\r\nCalcFieldCount=1\r\nCalcField0=%1\r\n").arg(definition);
}

} // namespace

// Each test builds its own fixture and then the form on it. The form must be declared after the
// fixture: locals are destroyed in reverse order, so the form is gone before the fixture clears
// its registry and clock hooks.
class FormCalcFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void rowNumberOnANewRecord();
    void fieldsOfThePages_data();
    void fieldsOfThePages();
    void computedDefault();
    void moneyShowsItsCents();
    void overTheTableWindowsRecord();
    void editDefinitionInDesignMode_data();
    void editDefinitionInDesignMode();
};

void FormCalcFieldsTest::values_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QStringList>("texts"); // on the records A1, A2, A3
    // The products are 2.5 * 1, 0.25 * 2 and 3 * 1. A result with a fraction shows two decimals
    // and no zero before the point; a whole one shows no decimals.
    QTest::newRow("title and expression") << "合计:单价*数量" << QStringList{"2.50", ".50", "3"};
    // Without a colon the whole definition is the expression.
    QTest::newRow("expression alone") << "单价*数量" << QStringList{"2.50", ".50", "3"};
    // The blank at the end must not spoil the expression: 2.5 * 2 = 5, 0.25 * 2 = .50 and 3 * 2 =
    // 6.
    QTest::newRow("trailing blank of an edited definition") << "合计:单价*2 " << QStringList{"5", ".50", "6"};
    QTest::newRow("division by zero") << "合计:单价/0" << QStringList{"0", "0", "0"};
    // An expression that can't be parsed shows 0, the same as a division by zero, and not an empty
    // text.
    QTest::newRow("no expression") << "合计:单价*(" << QStringList{"0", "0", "0"};
    // 序号 is no column of 设备; it stands for the number of the current record, counted from 1.
    QTest::newRow("record number") << "行:序号" << QStringList{"1", "2", "3"};
    // With an empty definition the field and its edit are still made, but they show an empty text
    // where a bad expression shows 0.
    QTest::newRow("no definition") << "" << QStringList{"", "", ""};
}

void FormCalcFieldsTest::values()
{
    QFETCH(QString, definition);
    QFETCH(QStringList, texts);
    EntryFormFixture lib(calcLayout(definition));
    // With a null dataset and no bookmark the form works on its own query, which is why the field
    // is looked up in Query1 below.
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    QLineEdit* edit = EntryFormFixture::editOf(form, QStringLiteral("CalcField0"));
    QVERIFY(edit);
    QVERIFY(edit->isReadOnly());
    // The definition is trimmed for the row that ends in a blank; the tool tip doesn't keep it.
    QCOMPARE(edit->toolTip(), definition.trimmed());
    zel::db::Field* field = form.Query1->findField(QStringLiteral("CalcField0"));
    QVERIFY(field && field->isCalculated());
    for (int i = 0; i < texts.size(); ++i) {
        // Record numbers start at 1 and the list at 0, so i + 1 goes through A1, A2 and A3. The
        // edit must follow each move without further calls.
        form.dataSet()->setRecNo(i + 1);
        QCOMPARE(edit->text(), texts[i]);
        QCOMPARE(field->displayText(), texts[i]);
    }
    // The grid view paints any row without moving the record.
    QCOMPARE(field->displayTextAt(0), texts[0]);
    closeForm(form);
}

void FormCalcFieldsTest::rowNumberOnANewRecord()
{
    EntryFormFixture lib(calcLayout(QStringLiteral("序号")));
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    QLineEdit* edit = EntryFormFixture::editOf(form, QStringLiteral("CalcField0"));
    QVERIFY(edit);
    form.dataSet()->last();
    QCOMPARE(edit->text(), QStringLiteral("3"));
    // The appended record shows 1, not 4, although three records precede it. Cancelling returns to
    // the last record and its number 3.
    form.dataSet()->append();
    QCOMPARE(edit->text(), QStringLiteral("1"));
    form.dataSet()->cancel();
    QCOMPARE(edit->text(), QStringLiteral("3"));
    closeForm(form);
}

void FormCalcFieldsTest::fieldsOfThePages_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QList<int>>("perPage"); // the edits on each page
    QTest::newRow("one page") << 1 << "CalcCount1=2\r\n" << QList<int>{2};
    QTest::newRow("two pages") << 2 << "CalcCount1=1\r\nCalcCount2=2\r\n" << QList<int>{1, 2};
    QTest::newRow("a page without") << 2 << "CalcCount2=1\r\n" << QList<int>{0, 1};
    // The limit of eleven is for all pages together: page 1 takes its 9, and page 2 gets 2 of the
    // 5 it asks for.
    QTest::newRow("eleven at most") << 2 << "CalcCount1=9\r\nCalcCount2=5\r\n" << QList<int>{9, 2};
    // A negative count makes no edits, just like a missing one.
    QTest::newRow("a negative count") << 1 << "CalcCount1=-3\r\n" << QList<int>{0};
}

void FormCalcFieldsTest::fieldsOfThePages()
{
    QFETCH(int, pages);
    QFETCH(QString, counts);
    QFETCH(QList<int>, perPage);
    QString layout = counts + QStringLiteral("[CalcField]\r\n");
    // Fourteen definitions are more than the limit allows, so the counts and the limit decide how
    // many fields appear, not a lack of definitions. The number replaces both marks: for 3 the
    // line is CalcField3=计算3:数量*3.
    for (int c = 0; c < 14; ++c)
        layout += QStringLiteral("CalcField%1=计算%1:数量*%1\r\n").arg(c);
    EntryFormFixture lib(layout);
    // The page count must be set before the form is built from the application.
    lib.app.pageCount = pages;
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    // The numbering runs on across pages: with 1 and 2 edits, page 1 holds CalcField0 and page 2
    // holds CalcField1 and CalcField2. After the loops total is also the first unused number.
    int total = 0;
    for (int p = 0; p < perPage.size(); ++p) {
        QWidget* surface = form.PagePanels.value(p)->surface();
        for (int i = 0; i < perPage[p]; ++i, ++total) {
            const QString name = QStringLiteral("CalcField%1").arg(total);
            QLineEdit* edit = EntryFormFixture::editOf(form, name);
            QVERIFY2(edit, qPrintable(name));
            QCOMPARE(edit->parentWidget(), surface);
            // Each shows its own definition: 数量 (1 on A1) times its number.
            QCOMPARE(edit->text(), QString::number(total));
            QVERIFY(form.Query1->findField(name)->isCalculated());
        }
    }
    QCOMPARE(form.CalcFields->CalcFieldCount(), total);
    // The loops look only for the expected edits, so this checks that none follows them. In the
    // row with the limit, CalcField11 has a definition in the layout and still must have neither
    // field nor edit.
    QVERIFY(!form.Query1->findField(QStringLiteral("CalcField%1").arg(total)));
    QVERIFY(!EntryFormFixture::editOf(form, QStringLiteral("CalcField%1").arg(total)));
    closeForm(form);
}

void FormCalcFieldsTest::computedDefault()
{
    EntryFormFixture lib;
    // The dictionary row must exist before the form opens. Its TableName is the name of the
    // application, 设备登记, not that of the table 设备.
    lib.db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, defaultValue) values "
                                    "('设备登记', '金额', '金额', '单价*数量')"));
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    zel::db::Field* amount = form.dataSet()->fieldByName(QStringLiteral("金额"));
    // 金额 remains an ordinary column of the table, unlike the CalcField fields. Only its display is
    // computed: 2.5 * 1 shows as 2.50 while the stored value is null.
    QVERIFY(!amount->isCalculated());
    QVERIFY(form.dataSet()->isActive()); // made without closing the query
    QCOMPARE(amount->displayText(), QStringLiteral("2.50"));
    QVERIFY(amount->isNull()); // the stored value stays as it is
    QLineEdit* edit = EntryFormFixture::editOf(form, QStringLiteral("金额"));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("2.50"));
    form.dataSet()->setRecNo(2);
    QCOMPARE(edit->text(), QStringLiteral(".50"));
    closeForm(form);
}

void FormCalcFieldsTest::moneyShowsItsCents()
{
    // Money columns: the record the form opens on shows its cents as the others do, and so do a
    // computed money field and a calculated field from money.
    EntryFormFixture lib(calcLayout(QStringLiteral("合计:单价*数量")));
    // The fixture's table has float columns, so it is replaced before the form opens. The new one
    // keeps the column names, because the layout and the dictionary row refer to them.
    lib.db().execute(QStringLiteral("drop table 设备"));
    lib.db().execute(QStringLiteral("create table 设备 (编号 char(10), 单价 currency, 数量 integer, 金额 currency, "
                                    "启用 date, 登记时间 datetime)"));
    // 4999 * 3 = 14997 is a whole number, which would show without decimals if it came from float
    // columns; from money it must read 14997.00.
    lib.db().execute(QStringLiteral("insert into 设备 values ('A1', 4999, 3, null, null, null)"));
    lib.db().execute(QStringLiteral("insert into 设备 values ('A2', 1200.5, 3, null, null, null)"));
    lib.db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, defaultValue) values "
                                    "('设备登记', '金额', '金额', '单价*数量')"));
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    QLineEdit* price = EntryFormFixture::editOf(form, QStringLiteral("单价"));
    QLineEdit* amount = EntryFormFixture::editOf(form, QStringLiteral("金额"));
    QLineEdit* calc = EntryFormFixture::editOf(form, QStringLiteral("CalcField0"));
    QVERIFY(price && amount && calc);
    // The rows are A1 as the form opens, A2, then A1 again, so the text at opening is compared
    // with the one after a move.
    const QList<QStringList> records{{"4999.00", "14997.00"}, {"1200.50", "3601.50"}, {"4999.00", "14997.00"}};
    for (int i = 0; i < records.size(); ++i) {
        // The first pass must not move: setting the record number could refresh the edits and hide
        // a wrong text at opening.
        if (i > 0)
            form.dataSet()->setRecNo(i == 1 ? 2 : 1);
        QCOMPARE(price->text(), records[i][0]);
        QCOMPARE(amount->text(), records[i][1]);
        QCOMPARE(calc->text(), records[i][1]);
    }
    closeForm(form);
}

void FormCalcFieldsTest::overTheTableWindowsRecord()
{
    // The table window's dataset has calculated columns of its own, named as the form's are:
    // the form's edit shows the form's definition over the table window's record.
    EntryFormFixture lib(calcLayout(QStringLiteral("合计:单价*数量*10")));
    // Declared between the fixture and the form, the query is destroyed after the form that works
    // on it and before the database it reads.
    zel::db::Query grid(&lib.db());
    grid.setSql(QStringLiteral("select * from 设备"));
    // The fixed text can't come from the form's expression, so a mix-up of the two fields named
    // CalcField0 would show at once.
    grid.addCalculatedField(QStringLiteral("CalcField0"), [](zel::db::Field&) { return QStringLiteral("表格"); });
    grid.open();
    // The move to A2 comes before the bookmark is taken, so the form opens on that record: 0.25 *
    // 2 * 10 = 5.
    grid.setRecNo(2);
    TfrmMdiChildNew form(lib.app,
                         FormOpening{QStringLiteral("edit"), &grid, grid.bookmark(), QStringLiteral("设备登记")});
    form.show();
    QLineEdit* edit = EntryFormFixture::editOf(form, QStringLiteral("CalcField0"));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("5"));
    // The change is not posted, yet the form's edit must follow it: 0.25 * 3 * 10 = 7.50.
    grid.fieldByName(QStringLiteral("数量"))->setAsInteger(3);
    QCOMPARE(edit->text(), QStringLiteral("7.50"));
    QCOMPARE(grid.fieldByName(QStringLiteral("CalcField0"))->displayText(), QStringLiteral("表格"));
    // Drops the unposted count of 3, so the form closes without a pending change in the dataset.
    grid.cancel();
    closeForm(form);
}

void FormCalcFieldsTest::editDefinitionInDesignMode_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownExpression");
    QTest::newRow("title and expression") << "合计:单价*数量"
                                          << "合计"
                                          << "单价*数量";
    // A definition without a title is offered with the title 新字段, as is an empty one.
    QTest::newRow("expression alone") << "单价*数量"
                                      << "新字段"
                                      << "单价*数量";
    QTest::newRow("new field") << ""
                               << "新字段"
                               << "";
}

// A double click on a calculated field in design mode opens its definition; after 确定 the layout
// holds the new one at once and the form shows its value once design mode is off. Outside design
// mode a double click opens nothing.
void FormCalcFieldsTest::editDefinitionInDesignMode()
{
    QFETCH(QString, definition);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownExpression);
    EntryFormFixture lib(calcLayout(definition));
    TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
    form.show();
    // The double click below is sent to a widget of this window, so the test first waits until the
    // window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QLineEdit* edit = EntryFormFixture::editOf(form, QStringLiteral("CalcField0"));
    QVERIFY(edit);

    form.CalcFields->EditCalcField(edit); // not designing: nothing opens
    QVERIFY(!QApplication::activeModalWidget());

    form.Designer->Design1Click();
    QVERIFY(form.Designer->InDesignMode);
    QString title, expression;
    // The handler must be set before the double click, because the dialog is modal and holds up
    // the test until it closes. It fills title and expression by reference, so they can be
    // compared afterwards.
    testsupport::onModal([&](QWidget* w) {
        // The object names don't follow the order of a definition: Edit3 holds the title and Edit2
        // the expression.
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("Edit3"));
        auto* formula = w->findChild<QLineEdit*>(QStringLiteral("Edit2"));
        // The offered texts are read before they are overwritten, as they are what the row
        // expects.
        title = name->text();
        expression = formula->text();
        name->setText(QStringLiteral("总价"));
        formula->setText(QStringLiteral("单价*数量*2"));
        w->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    QTest::mouseDClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QCOMPARE(title, shownTitle);
    QCOMPARE(expression, shownExpression);
    // The tool tip of an edited definition ends in a blank, while the value read from the layout
    // below has none.
    QCOMPARE(edit->toolTip(), QStringLiteral("总价:单价*数量*2 "));
    QCOMPARE(form.LayoutIni->readString(QStringLiteral("CalcField"), QStringLiteral("CalcField0")),
             QStringLiteral("总价:单价*数量*2"));
    // The written layout text must hold the definition too, not just LayoutIni, and this while
    // design mode is still on.
    QVERIFY(zel::form::WriteLayoutText(form.CurrentLayout(), ProgramDir)
                .contains(QStringLiteral("CalcField0=总价:单价*数量*2")));
    // the edit is still where it was: the double click dragged nothing
    form.Designer->Design1Click();
    // Design1Click has just switched design mode off again. Leaving record 1 and coming back makes
    // the edit show it anew with the new expression: 2.5 * 1 * 2 = 5.
    form.dataSet()->setRecNo(2);
    form.dataSet()->setRecNo(1);
    QCOMPARE(edit->text(), QStringLiteral("5"));
    closeForm(form);
}

// These tests open real forms and send mouse events, so they need the main that creates a
// QApplication.
QTEST_MAIN(FormCalcFieldsTest)
#include "FormCalcFieldsTest.moc"
