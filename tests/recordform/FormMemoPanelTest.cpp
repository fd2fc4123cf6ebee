// The memo panel: "编辑窗口" opens the full-page editor on the memo's field and "确定(&O)" brings
// its text back; "插入文件" reads a GBK file; "保存(&S)" writes GBK with CR LF and asks first
// when GBK cannot hold the text; nothing of it works while the page is designed.

#include "FormFixture.h"

#include "platform/db/Field.h"
#include "platform/text/GbkCodec.h"
#include "platform/ui/DbControls.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormMemoPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/DesignElements.h"

#include <QFile>
#include <QTest>

namespace {

class MemoFixture : public FormLibrary {
public:
    MemoFixture()
    {
        db().execute(QStringLiteral("create table 日志 (编号 char(10), 内容 memo)"));
        db().execute(QStringLiteral("insert into 日志 values ('1', '原来的内容')"));
        openApplication(QStringLiteral("工作日志"), 9, QStringLiteral("日志"));
    }
};

zel::ui::DbMemo* memoOf(TfrmMdiChildNew& form)
{
    for (const QPointer<QWidget>& w : form.ElementWidgets)
        if (auto* memo = qobject_cast<zel::ui::DbMemo*>(w.data()))
            return memo;
    return nullptr;
}

} // namespace

class FormMemoPanelTest : public QObject {
    Q_OBJECT

private slots:
    void editorAndFiles()
    {
        MemoFixture lib;
        TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("工作日志")});
        form.show();
        zel::ui::DbMemo* memo = memoOf(form);
        QVERIFY(memo);
        FormMemoPanel& panel = *form.MemoPanel;

        panel.N2Click(memo);
        QVERIFY(panel.MemoPanel->isVisible());
        QCOMPARE(panel.Memo->toPlainText(), QStringLiteral("原来的内容"));
        panel.Memo->setPlainText(QStringLiteral("新的内容\n第二行"));
        panel.BitBtn1Click();
        QVERIFY(!panel.MemoPanel->isVisible());
        QCOMPARE(form.dataSet()->fieldByName(QStringLiteral("内容"))->asString(), QStringLiteral("新的内容\n第二行"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("新的内容\n第二行"));

        // 插入文件: a GBK file replaces the memo's text.
        const QString in = lib.dir.filePath(QStringLiteral("in.txt"));
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(zel::text::Gbk::encode(QStringLiteral("文件里的字\r\n下一行")));
        file.close();
        panel.openFile = [&](const QString&) { return in; };
        panel.N1Click(memo);
        QCOMPARE(memo->toPlainText(), QStringLiteral("文件里的字\n下一行"));

        // 保存(&S): GBK with CR LF; a text GBK cannot hold is asked about first.
        const QString out = lib.dir.filePath(QStringLiteral("out.txt"));
        panel.saveFile = [&](const QString&) { return out; };
        QStringList asked;
        bool answer = false;
        panel.ask = [&](const QString& text) {
            asked << text;
            return answer;
        };
        panel.N2Click(memo);
        panel.Memo->setPlainText(QStringLiteral("价格\u0634\n第二行"));
        panel.btnSavetoFileClick();
        QCOMPARE(asked, QStringList{zel::form::MemoNotGbkQuestion});
        QVERIFY(!QFile::exists(out));
        answer = true;
        panel.btnSavetoFileClick();
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), zel::text::Gbk::encode(QStringLiteral("价格?\r\n第二行\r\n")));
        panel.BitBtn1Click();

        // While the page is designed the menu does nothing.
        form.Designer->Design1Click();
        panel.N2Click(memo);
        QVERIFY(!panel.MemoPanel->isVisible());
    }
};

QTEST_MAIN(FormMemoPanelTest)
#include "FormMemoPanelTest.moc"
