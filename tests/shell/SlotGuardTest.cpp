// The slot guard: what a command throws becomes the application's error message, and the slot
// returns to the event loop.

#include "library/store/FileUtils.h"
#include "library/core/SlotGuard.h"
#include "platform/db/DbTypes.h"

#include "support/RecordedMessages.h"

#include <QAction>
#include <QTest>
#include <functional>
#include <stdexcept>

using Thrower = std::function<void()>;
Q_DECLARE_METATYPE(Thrower)

class SlotGuardTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
    }
    void errors_data();
    void errors();
    void slotArguments();
};

void SlotGuardTest::errors_data()
{
    QTest::addColumn<Thrower>("command");
    QTest::addColumn<QString>("message"); // empty: no message
    QTest::newRow("database error") << Thrower([] { throw zel::db::DbError(QStringLiteral("表“人员”不存在")); })
                                    << "错误如下：\n\n表“人员”不存在";
    QTest::newRow("file error") << Thrower([] { throw FileError(QStringLiteral("无法写入 a.zel")); })
                                << "错误如下：\n\n无法写入 a.zel";
    QTest::newRow("other exception, UTF-8 text")
        << Thrower([] { throw std::runtime_error(QStringLiteral("创建失败").toStdString()); }) << "错误如下：\n\n创建失败";
    QTest::newRow("refusal") << Thrower([] { throw zel::db::Abort(); }) << "";
    QTest::newRow("nothing thrown") << Thrower([] {}) << "";
}

void SlotGuardTest::errors()
{
    QFETCH(Thrower, command);
    QFETCH(QString, message);
    QAction action;
    bool reached = false;
    connect(&action, &QAction::triggered, this, Guarded([&] {
                reached = true;
                command();
            }));
    action.trigger();

    QVERIFY(reached);
    if (message.isEmpty()) {
        QVERIFY(testsupport::messages.isEmpty());
    } else {
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(testsupport::messages[0].text, message);
        QCOMPARE(testsupport::messages[0].caption, QStringLiteral("错误提示"));
        QCOMPARE(testsupport::messages[0].icon, MessageIcon::Error);
    }
}

void SlotGuardTest::slotArguments()
{
    // The wrapped callable takes the signal's arguments, or fewer.
    QAction action;
    action.setCheckable(true);
    bool checked = false;
    int calls = 0;
    connect(&action, &QAction::triggered, this, Guarded([&](bool on) { checked = on; }));
    connect(&action, &QAction::triggered, this, Guarded([&] { ++calls; }));
    action.trigger();
    QVERIFY(checked);
    QCOMPARE(calls, 1);
}

QTEST_MAIN(SlotGuardTest)
#include "SlotGuardTest.moc"
