// The openers of the office windows not built yet: each shows its window's stand-in with the
// window's caption and returns, so the shell and the table window can call them before the
// windows themselves exist.

#include "office/OfficeServices.h"
#include "platform/ui/StandInWindow.h"
#include "support/ModalWatch.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace zel;

using Opener = std::function<int()>;
Q_DECLARE_METATYPE(Opener)

namespace {

using testsupport::noResult;

// What a window shows: its title, then the texts of its labels.
QStringList textsOf(const QWidget* w)
{
    QStringList texts{w->windowTitle()};
    for (const QLabel* label : w->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// What each modal window shown while f runs shows.
QList<QStringList> modalWindowsWhile(const Opener& f, int* result)
{
    return testsupport::modalWindowsWhile(f, result, textsOf);
}

const QString NotBuilt = QStringLiteral("此窗口尚未实现。");

} // namespace

class OfficeServicesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { zel::ui::standInCloseMs = 100; }
    void modalOpeners_data();
    void modalOpeners();
};

void OfficeServicesTest::modalOpeners_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");

    QTest::newRow("phone") << noResult(ShowPhoneLookup) << "手机号码归属地V2.0" << 0;
    QTest::newRow("postcode") << noResult(ShowPostcodeLookup) << "邮政编码区号查询系统" << 0;
    QTest::newRow("id card") << noResult(ShowIdCardCheck) << "身份证信息验证查询系统" << 0;
}

void OfficeServicesTest::modalOpeners()
{
    QFETCH(Opener, opener);
    QFETCH(QString, caption);
    QFETCH(int, result);
    int got = -1;
    // The caption as title and as heading, and the note; no class name.
    QCOMPARE(modalWindowsWhile(opener, &got), (QList<QStringList>{{caption, caption, NotBuilt}}));
    QCOMPARE(got, result);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(OfficeServicesTest)
#include "OfficeServicesTest.moc"
