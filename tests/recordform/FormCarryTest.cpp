// Carry mode and record copying of the record form: which of carry, copy and an empty record
// "添加" and "插入" start, the carry list restored from and saved to the view settings, a carry over
// many fields, null and empty values, and the copy leaving the key and empty values to the new
// record's defaults.

#include "FormFixture.h"

#include "library/core/Settings.h"
#include "library/records/CarryFields.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/IniFile.h"
#include "recordform/FormCarry.h"
#include "recordform/FormOutput.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

using namespace zel;
using zel::db::DataSet;

Q_DECLARE_METATYPE(zel::NewRecordStart)

namespace {

std::unique_ptr<TfrmMdiChildNew> openForm(const zel::AppContext& app, const QString& caption)
{
    auto form = std::make_unique<TfrmMdiChildNew>(
        app, FormOpening{QString(), nullptr, zel::db::NoBookmark, caption, zel::form::FormKind::Record, {}});
    form->askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form->show();
    if (form->Query1->isLoading())
        form->Query1->waitForLoaded();
    return form;
}

QStringList ticked(const FormCarry& carry)
{
    QStringList names;
    for (int i = 0; i < carry.FieldListBox->count(); ++i)
        if (carry.FieldListBox->item(i)->checkState() == Qt::Checked)
            names << carry.FieldListBox->item(i)->text();
    return names;
}

void tick(FormCarry& carry, const QStringList& names)
{
    for (int i = 0; i < carry.FieldListBox->count(); ++i)
        carry.FieldListBox->item(i)->setCheckState(names.contains(carry.FieldListBox->item(i)->text()) ? Qt::Checked
                                                                                                       : Qt::Unchecked);
}

QString carrySetting(const QString& caption)
{
    return zel::text::IniFile(settings::viewFilePath())
        .readString(caption, QStringLiteral("CarryFieldList"), QStringLiteral("<none>"));
}

// 设备 with an auto-increment key, a text with a default and a number.
struct KeyedFixture : FormLibrary {
    KeyedFixture()
    {
        db().execute(
            QStringLiteral("create table 台账 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 char(10), 名称 char(20), "
                           "类别 char(10), 数量 integer)"));
        db().execute(QStringLiteral("insert into 台账 (编号, 名称, 类别, 数量) values ('A1', '车床', '', 2)"));
        db().execute(QStringLiteral("insert into 台账 (编号, 名称, 类别, 数量) values ('A2', null, '甲', 5)"));
        db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, defaultValue) "
                                    "values ('台账登记', '类别', '类别', '乙')"));
        openApplication(QStringLiteral("台账登记"), 9, QStringLiteral("台账"));
    }
};

} // namespace

class FormCarryTest : public QObject {
    Q_OBJECT
private slots:
    // Carry mode comes first and always appends; then copy mode; otherwise an empty record.
    void decision_data()
    {
        QTest::addColumn<bool>("carry");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<NewRecordStart>("start");
        QTest::newRow("添加") << false << false << false << NewRecordStart::Append;
        QTest::newRow("插入") << false << false << true << NewRecordStart::Insert;
        QTest::newRow("copy 添加") << false << true << false << NewRecordStart::CopyAppend;
        QTest::newRow("copy 插入") << false << true << true << NewRecordStart::CopyInsert;
        QTest::newRow("carry 添加") << true << false << false << NewRecordStart::Carry;
        QTest::newRow("carry 插入 appends") << true << false << true << NewRecordStart::Carry;
        QTest::newRow("carry beats copy, 添加") << true << true << false << NewRecordStart::Carry;
        QTest::newRow("carry beats copy, 插入") << true << true << true << NewRecordStart::Carry;
    }
    void decision()
    {
        QFETCH(bool, carry);
        QFETCH(bool, copy);
        QFETCH(bool, insert);
        QFETCH(NewRecordStart, start);
        QCOMPARE(DecideNewRecordStart(carry, copy, insert), start);
    }

    // The menu "编辑" and its carry item; the first click lists the fields without the key,
    // switches carry mode on and shows the panel; later clicks only toggle the mark and panel.
    void menuAndFirstClick()
    {
        KeyedFixture lib;
        auto form = openForm(lib.app, QStringLiteral("台账登记"));
        FormCarry* carry = form->Carry;
        QVERIFY(carry && carry->mnuEdit);
        QStringList captions;
        for (QAction* a : carry->mnuEdit->actions())
            if (!a->isSeparator())
                captions << a->text();
        QCOMPARE(captions.mid(0, 3), (QStringList{"添加", "插入", "携带模式"}));
        QCOMPARE(carry->mnucarr->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+C")));
        // It stands right after "文件" in the menu bar.
        const QList<QAction*> menus = form->MainArea->menuBar()->actions();
        const qsizetype file = menus.indexOf(form->Output->FileMenu->menuAction());
        QVERIFY(file >= 0);
        QCOMPARE(menus.value(file + 1), carry->mnuEdit->menuAction());
        QVERIFY(!carry->carryPanel || carry->carryPanel->isHidden()); // made when first wanted

        carry->mnuCarry->trigger();
        QVERIFY(carry->mnucarr->isChecked());
        QVERIFY(carry->chkcarry->isChecked());
        QVERIFY(!carry->carryPanel->isHidden());
        QCOMPARE(carry->FieldListBox->count(), 4); // 编号, 名称, 类别, 数量
        QCOMPARE(carry->FieldListBox->item(0)->text(), QStringLiteral("编号"));

        carry->chkcarry->setChecked(false);
        carry->mnucarrClick();
        QVERIFY(!carry->mnucarr->isChecked());
        QVERIFY(!carry->chkcarry->isChecked()); // not switched on again
        QVERIFY(carry->carryPanel->isHidden());
        QCOMPARE(carry->FieldListBox->count(), 4);

        carry->CheckBox1->setChecked(true);
        QCOMPARE(ticked(*carry).size(), 4);
        QCOMPARE(carry->CheckBox1->toolTip(), QStringLiteral("全清"));
        carry->mnucarrClick();
        carry->SpeedButton7->click();
        QVERIFY(carry->carryPanel->isHidden());
        QVERIFY(carry->mnucarr->isChecked()); // the modes stay
    }

    // The saved list ticks its names up to the first that is no field any more; closing saves the
    // ticks; a window whose list was never shown saves nothing.
    void savedListRestoredAndSaved()
    {
        KeyedFixture lib;
        zel::text::IniFile(settings::viewFilePath())
            .writeString(QStringLiteral("台账登记"), QStringLiteral("CarryFieldList"),
                         QStringLiteral("名称,旧字段,数量"));
        {
            auto form = openForm(lib.app, QStringLiteral("台账登记"));
            form->Carry->mnucarrClick();
            QCOMPARE(ticked(*form->Carry), QStringList{"名称"});
            tick(*form->Carry, {QStringLiteral("数量"), QStringLiteral("编号")});
            form->close();
        }
        QCOMPARE(carrySetting(QStringLiteral("台账登记")), QStringLiteral("编号,数量"));
        {
            auto form = openForm(lib.app, QStringLiteral("台账登记"));
            form->close();
        }
        QCOMPARE(carrySetting(QStringLiteral("台账登记")), QStringLiteral("编号,数量"));
        {
            auto form = openForm(lib.app, QStringLiteral("台账登记"));
            form->Carry->mnucarrClick();
            tick(*form->Carry, {});
            form->Carry->addClick(); // carry mode with nothing ticked still starts a record
            QCOMPARE(form->dataSet()->state(), DataSet::State::Insert);
            QVERIFY(form->dataSet()->fieldByName(QStringLiteral("编号"))->isNull());
            form->cancelRecord();
            form->close();
        }
        QCOMPARE(carrySetting(QStringLiteral("台账登记")), QString());
    }

    // "工程日志" is entered in carry mode.
    void projectLogStartsInCarryMode()
    {
        KeyedFixture lib;
        auto form = openForm(lib.app, QStringLiteral("工程日志"));
        QVERIFY(form->Carry->chkcarry->isChecked());
        QVERIFY(!form->Carry->carryPanel->isHidden());
        auto other = openForm(lib.app, QStringLiteral("台账登记"));
        QVERIFY(!other->Carry->chkcarry || !other->Carry->chkcarry->isChecked());
    }

    // A carry takes only the ticked fields (not a copy, though the copy mark is on), a null
    // becoming an empty text, and appends also for "插入"; the toolbar's 添加 goes the same way.
    void carryStartsOneAppendedRecord_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::newRow("添加") << false;
        QTest::newRow("插入") << true;
    }
    void carryStartsOneAppendedRecord()
    {
        QFETCH(bool, insert);
        KeyedFixture lib;
        auto form = openForm(lib.app, QStringLiteral("台账登记"));
        FormCarry* carry = form->Carry;
        carry->mnucarrClick();
        QVERIFY(carry->mnucarr->isChecked() && carry->chkcarry->isChecked());
        tick(*carry, {QStringLiteral("名称"), QStringLiteral("数量")});
        DataSet* ds = form->dataSet();
        ds->first();
        ds->next(); // A2: 名称 null, 数量 5
        const int rows = ds->recordCount();
        insert ? form->insertRecord() : form->btnAdd->trigger();
        QCOMPARE(ds->state(), DataSet::State::Insert);
        QCOMPARE(ds->fieldByName(QStringLiteral("数量"))->asInteger(), 5);
        QVERIFY(!ds->fieldByName(QStringLiteral("名称"))->isNull());
        QCOMPARE(ds->fieldByName(QStringLiteral("名称"))->asString(), QString());
        QVERIFY(ds->fieldByName(QStringLiteral("编号"))->isNull());                          // not ticked, not copied
        QCOMPARE(ds->fieldByName(QStringLiteral("类别"))->asString(), QStringLiteral("乙")); // its default
        ds->post();
        QCOMPARE(ds->recordCount(), rows + 1);
        QCOMPARE(ds->recNo(), ds->recordCount()); // at the end
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 台账 where 数量=5 and 名称=''")).toInt(), 1);
    }

    // A copy leaves the auto-increment key and the empty values to the new record's defaults;
    // "插入" copies at the current position.
    void copySkipsKeyAndEmptyValues()
    {
        KeyedFixture lib;
        auto form = openForm(lib.app, QStringLiteral("台账登记"));
        FormCarry* carry = form->Carry;
        carry->mnucarrClick();
        carry->chkcarry->setChecked(false); // copy mode alone
        DataSet* ds = form->dataSet();
        ds->first(); // A1: 类别 ''
        carry->insertClick();
        QCOMPARE(ds->state(), DataSet::State::Insert);
        QVERIFY(ds->fieldByName(QStringLiteral("ID"))->isNull());
        QCOMPARE(ds->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("A1"));
        QCOMPARE(ds->fieldByName(QStringLiteral("名称"))->asString(), QStringLiteral("车床"));
        QCOMPARE(ds->fieldByName(QStringLiteral("类别"))->asString(), QStringLiteral("乙"));
        ds->post();
        QCOMPARE(ds->recNo(), 1); // where the copied record was
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(distinct ID) from 台账")).toInt(), 3);
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 台账 where 编号='A1' and 类别='乙'")).toInt(), 1);

        // Neither mode: an empty record.
        carry->mnucarrClick();
        QVERIFY(!carry->mnucarr->isChecked());
        carry->addClick();
        QVERIFY(ds->fieldByName(QStringLiteral("编号"))->isNull());
        ds->cancel();
    }

    // A table of 150 carried fields: every one arrives.
    void carryOf150Fields()
    {
        FormLibrary lib;
        QStringList columns, names;
        for (int i = 1; i <= 150; ++i) {
            names << QStringLiteral("字段%1").arg(i);
            columns << names.last() + QStringLiteral(" char(12)");
        }
        lib.db().execute(
            QStringLiteral("create table 宽表 (ID int IDENTITY(1,1) PRIMARY KEY, %1)").arg(columns.join(", ")));
        QStringList values;
        for (int i = 1; i <= 150; ++i)
            values << QStringLiteral("'v%1'").arg(i);
        lib.db().execute(QStringLiteral("insert into 宽表 (%1) values (%2)").arg(names.join(", "), values.join(", ")));
        lib.openApplication(QStringLiteral("宽表登记"), 11, QStringLiteral("宽表"));
        auto form = openForm(lib.app, QStringLiteral("宽表登记"));
        form->Carry->mnucarrClick();
        QCOMPARE(form->Carry->FieldListBox->count(), 150);
        form->Carry->CheckBox1->setChecked(true);
        form->dataSet()->first();
        form->addRecord();
        DataSet* ds = form->dataSet();
        for (int i = 1; i <= 150; ++i)
            QCOMPARE(ds->fieldByName(names[i - 1])->asString().trimmed(), QStringLiteral("v%1").arg(i));
        ds->post();
        QCOMPARE(
            lib.db().scalar(QStringLiteral("select count(*) from 宽表 where 字段150='v150' and 字段1='v1'")).toInt(),
            2);
        form->close();
        QCOMPARE(carrySetting(QStringLiteral("宽表登记")), names.join(QLatin1Char(',')));
    }

    // The twins have no menu "编辑" and no carry: their commands start empty records.
    void twinsStartEmptyRecords()
    {
        FormFixture lib;
        FormOpening o{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记"), zel::form::FormKind::Record,
                      {}};
        o.kind = zel::form::FormKind::Design;
        TfrmMdiChildNew form(lib.app, o);
        QVERIFY(!form.Carry->mnuEdit);
        QVERIFY(!form.findChild<QMenu*>(QStringLiteral("mnuEdit")));
        QVERIFY(!form.Carry->carryPanel);
    }

    // In query mode the menu "编辑" is hidden.
    void hiddenInQueryMode()
    {
        FormFixture lib;
        lib.app.queryMode = true;
        auto form = openForm(lib.app, QStringLiteral("设备登记"));
        QVERIFY(!form->Carry->mnuEdit->menuAction()->isVisible());
    }
};

QTEST_MAIN(FormCarryTest)
#include "FormCarryTest.moc"
