// The openers of the definition dialogs and the statistics wizard: each shows its window's
// stand-in with the window's caption and returns what a cancelled window returns; the wizard
// first puts an ordinary user's department condition in place of the caller's.

#include "definition/DefinitionServices.h"
#include "library/core/Globals.h"
#include "platform/ui/StandInWindow.h"
#include "support/ModalWatch.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace zel;

using Opener = std::function<int()>;
// Lets a data row hold a callable: openers() fetches it back from the QVariant and runs it.
Q_DECLARE_METATYPE(Opener)

namespace {

using testsupport::noResult;

// Object name, title and labels of each modal window shown while f runs.
QList<QStringList> modalWindowsWhile(const Opener& f, int* result)
{
    // The callback turns each window into texts while it is still open, as nothing can be read
    // from it after it has closed.
    return testsupport::modalWindowsWhile(f, result, [](const QWidget* w) {
        QStringList texts{w->objectName(), w->windowTitle()};
        for (const QLabel* label : w->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    });
}

} // namespace

// Both tests open the real wizard call, which returns after its modal window has closed. What the
// window showed is therefore collected from inside its event loop, and the checks follow the
// return.
class DefinitionServicesTest : public QObject {
    Q_OBJECT

private slots:
    // Set before the first window opens: with no user to close it, a modal window would hold up
    // the run.
    void initTestCase() { zel::ui::standInCloseMs = 100; }
    void openers_data();
    void openers();
    void statWizardDepartment_data();
    void statWizardDepartment();
};

void DefinitionServicesTest::openers_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");

    const QString title = QStringLiteral("人员档案");
    QTest::newRow("statistics") << noResult([=] { ShowStatWizard(title, QString()); }) << "frmTJWizard" << "数据统计" << 0;
}

void DefinitionServicesTest::openers()
{
    QFETCH(Opener, opener);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, result);

    // -1 is no expected result, so a helper that never stored one would be noticed.
    int got = -1;
    // Exactly one window may appear. The caption is expected twice, as the window title and as the
    // first label.
    QCOMPARE(modalWindowsWhile(opener, &got), (QList<QStringList>{{name, caption, caption, "此窗口尚未实现。"}}));
    QCOMPARE(got, result);
    QVERIFY(!QApplication::activeModalWidget());
}

void DefinitionServicesTest::statWizardDepartment_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("condition");

    const QString filter = QStringLiteral("性别='女'");
    QTest::newRow("administrator keeps the filter") << 0 << "财务科" << filter;
    QTest::newRow("management user keeps the filter") << 1 << "财务科" << filter;
    // At level 2 the department replaces the caller's filter altogether; the two are not joined
    // with "and".
    QTest::newRow("ordinary user: own department") << 2 << "财务科" << "部门='财务科'";
    QTest::newRow("ordinary user without department") << 2 << "" << filter;
    // The quote is doubled, as SQL needs inside a text literal: O'Neil组 becomes 'O''Neil组'.
    QTest::newRow("quote in the department") << 2 << "O'Neil组" << "部门='O''Neil组'";
}

void DefinitionServicesTest::statWizardDepartment()
{
    QFETCH(int, level);
    QFETCH(QString, group);
    QFETCH(QString, condition);

    // Both are globals that the wizard call reads, so each row sets them before opening it.
    UserLevel = level;
    CurrentUserGroup = group;
    QString seen;
    QTimer watch;
    // Reads the property while the window is modal. The timer is declared after seen and so is
    // destroyed before the text it writes to.
    connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* wizard = QApplication::activeModalWidget())
            seen = wizard->property("condition").toString();
    });
    watch.start(5);
    ShowStatWizard(QStringLiteral("人员档案"), QStringLiteral("性别='女'"));
    QCOMPARE(seen, condition);
}

QTEST_MAIN(DefinitionServicesTest)
#include "DefinitionServicesTest.moc"
