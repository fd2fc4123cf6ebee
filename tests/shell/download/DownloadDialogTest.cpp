// The template download dialog: its defaults, a port that is no number, and the settings it
// stores when it closes.

#include "../../tablewindow/TableFixture.h"

#include "library/output/FtpDocument.h"
#include "shell/TfrmDownload.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;

using testsupport::messages;

class DownloadDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
    }
    void storesOnClose();
};

void DownloadDialogTest::storesOnClose()
{
    TableFixture f;
    {
        TfrmDownload dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("模板下载"));
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("localhost"));
        QCOMPARE(dialog.Edit4->text(), QStringLiteral("21"));
        QCOMPARE(dialog.Edit2->text(), QStringLiteral("administrator"));
        QCOMPARE(dialog.Edit3->text(), QString());
        // A port that is no number is shown and leaves the dialog open.
        dialog.Edit4->setText(QStringLiteral("2x1"));
        dialog.Button1->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().text.contains(QStringLiteral("2x1")));
        dialog.Edit3->setText(QStringLiteral(" 密码 "));
        dialog.Button3->click();
    }
    const FtpSettings s = ReadFtpSettings();
    QVERIFY(s.confirmed);
    QCOMPARE(s.port, QStringLiteral("2x1"));
    QCOMPARE(s.password, QStringLiteral(" 密码 "));
}

QTEST_MAIN(DownloadDialogTest)
#include "DownloadDialogTest.moc"
