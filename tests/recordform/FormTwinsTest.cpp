// The design twin of the record form: the same engine opened as the form designer, with its title
// panel, its design tool bar from the start, only the record moves, its own closing question and
// only the required and unique checks on a saved record.

#include "FormFixture.h"

#include "platform/ui/RecordNavigator.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormTwins.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FormKinds.h"

#include <QAction>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using zel::form::Answer;
using zel::form::FormKind;

namespace {

struct TwinFixture : FormFixture {
    TwinFixture()
    {
        db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, IsNull) "
                                    "values ('设备登记', '名称', '名称', 1)"));
    }
};

FormOpening opening(FormKind kind)
{
    FormOpening o{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")};
    o.kind = kind;
    return o;
}

void showAndRead(TfrmMdiChildNew& form)
{
    form.show();
    if (form.Query1->isLoading())
        form.Query1->waitForLoaded();
}

} // namespace

class FormTwinsTest : public QObject {
    Q_OBJECT

private slots:
    void designTwinWindow()
    {
        TwinFixture lib;
        UserLevel = 2; // no rights are read: an administrator's tool
        TfrmMdiChildNew form(opening(FormKind::Design));
        showAndRead(form);
        QVERIFY(!form.Dock972->isHidden()); // the design tool bar from the start
        QVERIFY(form.Twins->PanelTop && form.Twins->PanelTop->isVisible());
        QCOMPARE(form.Twins->TitleCaption->text(), QStringLiteral("       【设备登记】模块窗体设计"));
        for (QAction* a : {form.btnAdd, form.btnDel, form.btnModi, form.btnSave, form.btnPrint})
            QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
        QVERIFY(form.DBNavigator2->isVisible());
        QVERIFY(!form.Twins->PanelSM->isVisible());
        form.Twins->btnDetail->click();
        QVERIFY(form.Twins->PanelSM->isVisible());
        QVERIFY(form.Twins->Memo2->toPlainText().startsWith(QStringLiteral("窗体设计说明：")));
        form.Twins->btnDetail->click();
        QVERIFY(!form.Twins->PanelSM->isVisible());
        QCOMPARE(form.dataSet()->recordCount(), 3);

        // The record form itself has none of it.
        TfrmMdiChildNew record(opening(FormKind::Record));
        QVERIFY(!record.Twins->PanelTop);
        QVERIFY(record.Dock972->isHidden());
    }

    // Closing asks the twin's own question about the layout, and none about a record being edited.
    void designTwinClosing()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(opening(FormKind::Design));
        showAndRead(form);
        QStringList asked;
        Answer answer = Answer::Cancel;
        form.askQuestion = [&](const QString& text, bool) {
            asked << text;
            return answer;
        };
        form.dataSet()->edit();
        form.LayoutChanged = true;
        QVERIFY(!form.FormClose());
        QCOMPARE(asked, QStringList{QStringLiteral("窗体界面进行了修改，确认要保存吗?")});
        answer = Answer::No;
        QVERIFY(form.FormClose());
    }

    // A record saved in the twin passes the required check; the other entry rules stand aside.
    void designTwinChecksRequiredFields()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(opening(FormKind::Design));
        showAndRead(form);
        zel::db::DataSet* ds = form.dataSet();
        ds->edit();
        ds->fieldByName(QStringLiteral("名称"))->setAsString(QString());
        try {
            ds->post();
        } catch (const zel::db::Abort&) {
        }
        QCOMPARE(ds->state(), zel::db::DataSet::State::Edit);
        QVERIFY(!testsupport::messages.isEmpty());
        QVERIFY(testsupport::messages.last().text.contains(QStringLiteral("字段不能为空")));
        ds->fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("刨床"));
        ds->post();
        QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
        ds->edit(); // leaves the form closable
        ds->cancel();
    }

    // "3列" lays the form out anew in design mode, "5列" again, "放弃生成" goes back to the
    // stored layout, and closing then asks nothing.
    void autoLayoutGenerateAndDrop()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(opening(FormKind::Design));
        showAndRead(form);
        QStringList asked;
        form.askQuestion = [&](const QString& text, bool) {
            asked << text;
            return Answer::No;
        };
        FormTwins& twins = *form.Twins;
        QVERIFY(!twins.DefaultModul->isEnabled());
        const QString own = form.LayoutSection;

        twins.N310->trigger();
        QCOMPARE(form.LayoutSection, QStringLiteral("NEW"));
        QVERIFY(twins.DefaultModul->isEnabled());
        QVERIFY(form.Designer->InDesignMode);
        QVERIFY(form.LayoutChanged);
        QVERIFY(!form.AutoLayoutActive);
        QCOMPARE(form.context().formStyle, 1);
        QCOMPARE(labelCaption(form, QStringLiteral("名称")), QStringLiteral("名    称"));
        QCOMPARE(fieldControls(form), 2); // the last integer field, an id, has no control

        twins.N511->trigger(); // again, in five columns: design mode stays on
        QVERIFY(form.Designer->InDesignMode);
        QCOMPARE(form.AutoLayoutColumns, 5);
        QCOMPARE(fieldControls(form), 2);

        twins.DefaultModul->trigger();
        QCOMPARE(form.LayoutSection, own);
        QVERIFY(!form.Designer->InDesignMode);
        QVERIFY(!form.LayoutChanged);
        QVERIFY(!twins.DefaultModul->isEnabled());
        QCOMPARE(fieldControls(form), 2);
        QVERIFY(form.FormClose());
        QVERIFY(asked.isEmpty());
    }

    // A layout that cannot be made is said, and the stored one is shown again.
    void autoLayoutFailureRestoresTheStoredLayout()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(opening(FormKind::Design));
        showAndRead(form);
        form.Twins->beforeLayout = [](int) { throw zel::Error(QStringLiteral("坏了")); };
        const QString own = form.LayoutSection;
        testsupport::messages.clear();
        form.Twins->AutoRow->trigger();
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY(testsupport::messages.first().text.contains(QStringLiteral("坏了")));
        QCOMPARE(form.LayoutSection, own);
        QVERIFY(!form.AutoLayoutActive);
        QVERIFY(!form.LayoutChanged);
        QVERIFY(!form.Twins->DefaultModul->isEnabled());
        QCOMPARE(fieldControls(form), 2);
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
    }

    // Two hundred fields in 2 to 5 columns: every field once, names unique, no two controls on
    // one another, on every page.
    void autoLayoutPlacesEveryField_data()
    {
        QTest::addColumn<int>("columns");
        for (int c = 2; c <= 5; ++c)
            QTest::addRow("%d列", c) << c;
    }
    void autoLayoutPlacesEveryField()
    {
        QFETCH(int, columns);
        FormLibrary lib;
        QStringList defs;
        for (int i = 1; i <= 200; ++i)
            defs << QStringLiteral("f%1 varchar(20)").arg(i);
        lib.db().execute(QStringLiteral("create table 宽表 (") + defs.join(QStringLiteral(", ")) + QStringLiteral(")"));
        FormLibrary::openApplication(QStringLiteral("宽表应用"), 9, QStringLiteral("宽表"));
        CurAppPageCount = 2;
        CurAppPageField = QStringLiteral("f101");
        CurAppPageCaption = QStringLiteral("一\r\n二");
        FormOpening o{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("宽表应用")};
        o.kind = FormKind::Design;
        TfrmMdiChildNew form(o);
        showAndRead(form);
        QAction* item = QList<QAction*>{form.Twins->AutoRow, form.Twins->N310, form.Twins->N510,
                                        form.Twins->N511}[columns - 2];
        item->trigger();
        QCOMPARE(form.AutoLayoutColumns, columns);
        QSet<QString> fields, names;
        QHash<QObject*, QList<QRect>> boxes; // per page surface
        for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i) {
            QWidget* w = form.ElementWidgets[i];
            const zel::form::LayoutElement& e = form.PlannedElements[i];
            QVERIFY(w);
            QVERIFY2(!names.contains(w->objectName()), qPrintable(w->objectName()));
            names << w->objectName();
            if (!zel::form::IsDataControl(e.kind))
                continue;
            QVERIFY2(!fields.contains(e.field), qPrintable(e.field));
            fields << e.field;
            for (const QRect& other : boxes[w->parent()])
                QVERIFY2(!other.intersects(w->geometry()), qPrintable(w->objectName()));
            boxes[w->parent()] << w->geometry();
        }
        QCOMPARE(fields.size(), 200);
        QCOMPARE(boxes.size(), 2); // both pages made anew
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
    }

private:
    static QString labelCaption(TfrmMdiChildNew& form, const QString& field)
    {
        for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i)
            if (form.PlannedElements[i].kind == zel::form::ElementKind::FieldLabel
                && form.PlannedElements[i].caption.remove(QLatin1Char(' ')) == field)
                if (auto* label = qobject_cast<QLabel*>(form.ElementWidgets[i].data()))
                    return label->text();
        return QString();
    }
    static int fieldControls(TfrmMdiChildNew& form)
    {
        int n = 0;
        for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i)
            if (form.ElementWidgets[i] && zel::form::IsDataControl(form.PlannedElements[i].kind))
                ++n;
        return n;
    }
};

QTEST_MAIN(FormTwinsTest)
#include "FormTwinsTest.moc"
