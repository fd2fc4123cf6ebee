// The design twin of the record form: the same engine opened as the form designer, with its title
// panel, its design tool bar from the start, only the record moves, its own closing question and
// only the required and unique checks on a saved record.

#include "FormFixture.h"

#include "platform/ui/RecordNavigator.h"
#include "recordform/FormTwins.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FormKinds.h"

#include <QAction>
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
};

QTEST_MAIN(FormTwinsTest)
#include "FormTwinsTest.moc"
