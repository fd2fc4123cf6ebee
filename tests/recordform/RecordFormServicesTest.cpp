// The display-form opener leaves the table and the rewritten row filter where the form reads
// them, then shows the form's stand-in "自定义窗体" until it is closed.

#include "library/core/Globals.h"
#include "platform/ui/StandInWindow.h"
#include "recordform/RecordFormServices.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace zel;

using Opener = std::function<void()>;
Q_DECLARE_METATYPE(Opener)

namespace {

// A modal window as the code that opened it saw it, with the row filter while it was open.
struct Shown {
    QString name;
    QStringList texts; // title, then its labels
    QString rowFilter;
    QString table;
};

QList<Shown> modalWindowsWhile(const Opener& f)
{
    QList<Shown> windows;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || (!windows.isEmpty() && windows.last().name == w->objectName()))
            return;
        QStringList texts{w->windowTitle()};
        for (const QLabel* label : w->findChildren<QLabel*>())
            texts << label->text();
        windows << Shown{w->objectName(), texts, CurAppRowFilter, FormTableName};
    });
    watch.start(5);
    f();
    return windows;
}

} // namespace

class RecordFormServicesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { zel::ui::standInCloseMs = 100; }
    void openers_data();
    void openers();
};

void RecordFormServicesTest::openers_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("filterBefore"); // CurAppRowFilter as the caller left it
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rowFilter");

    QTest::newRow("display form rewrites the portal's filter")
        << Opener([] { ShowDisplayForm(QStringLiteral("人员档案"), QStringLiteral(" where id =12")); })
        << "部门 is null or 部门='IS'" << "frmDisplayForm" << "人员档案" << "部门 = null or 部门='IS'";
}

void RecordFormServicesTest::openers()
{
    QFETCH(Opener, opener);
    QFETCH(QString, filterBefore);
    QFETCH(QString, name);
    QFETCH(QString, table);
    QFETCH(QString, rowFilter);

    CurAppRowFilter = filterBefore;
    FormTableName.clear();
    const QList<Shown> shown = modalWindowsWhile(opener);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].name, name);
    QCOMPARE(shown[0].texts, (QStringList{"自定义窗体", "自定义窗体", "此窗口尚未实现。"}));
    QCOMPARE(shown[0].table, table);
    QCOMPARE(shown[0].rowFilter, rowFilter);
    QCOMPARE(CurAppRowFilter, rowFilter);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(RecordFormServicesTest)
#include "RecordFormServicesTest.moc"
