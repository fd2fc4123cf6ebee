// The slot guard: what a command throws becomes the application's error message, and the slot
// returns to the event loop.

#include "library/core/SlotGuard.h"
#include "library/core/TextUtils.h"
#include "library/store/FileUtils.h"
#include "platform/db/DbTypes.h"
#include "platform/office/OfficeError.h"

#include "support/RecordedMessages.h"

#include <QAction>
#include <QTest>
#include <functional>
#include <stdexcept>

using namespace zel;

using Thrower = std::function<void()>;
// Makes the function type known to Qt's meta-type system, so that the table in errors_data() can
// hold commands as a column. It has to stand at namespace scope, outside any class.
Q_DECLARE_METATYPE(Thrower)

class SlotGuardTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each row of a table. Clearing the list here
    // is what lets errors() expect exactly one message per row.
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
    QTest::addColumn<bool>("notice");     // a notice to the user rather than an application error
    // Errors of this kind are shown behind a fixed heading and a blank line, while the two notices
    // further down show their text alone.
    QTest::newRow("database error") << Thrower([] { throw zel::db::DbError(QStringLiteral("表“人员”不存在")); })
                                    << "错误如下：\n\n表“人员”不存在" << false;
    QTest::newRow("file error") << Thrower([] { throw FileError(QStringLiteral("无法写入 a.zel")); })
                                << "错误如下：\n\n无法写入 a.zel" << false;
    QTest::newRow("office error") << Thrower(
        [] { throw zel::office::OfficeError(QStringLiteral("文件“a.docx”不能读取")); })
                                  << "错误如下：\n\n文件“a.docx”不能读取" << false;
    QTest::newRow("conversion error") << Thrower([] { throw ConversionError(QStringLiteral("“x”不是有效的数字")); })
                                      << "错误如下：\n\n“x”不是有效的数字" << false;
    // The two database errors the user is told of plainly come before every other error.
    QTest::newRow("record changed") << Thrower([] {
        throw zel::db::RecordChangedError(QStringLiteral("这条记录已被其他用户修改"));
    }) << "这条记录已被其他用户修改" << true;
    QTest::newRow("text too long") << Thrower(
        [] { throw zel::db::ValueTooLongError(QStringLiteral("“名称”最多可以输入 20 个字符")); })
                                   << "“名称”最多可以输入 20 个字符" << true;
    // toStdString() encodes as UTF-8, so the guard has to decode what() as UTF-8 for the Chinese
    // text to come back intact.
    QTest::newRow("other exception, UTF-8 text")
        << Thrower([] { throw std::runtime_error(QStringLiteral("创建失败").toStdString()); })
        << "错误如下：\n\n创建失败" << false;
    // Abort ends a command without a word to the user: it must be caught like the others but leave
    // no message.
    QTest::newRow("refusal") << Thrower([] { throw zel::db::Abort(); }) << "" << false;
    QTest::newRow("nothing thrown") << Thrower([] {}) << "" << false;
}

void SlotGuardTest::errors()
{
    QFETCH(Thrower, command);
    QFETCH(QString, message);
    QFETCH(bool, notice);
    QAction action;
    // Shows that the slot really ran. Without it the rows that expect no message would also pass
    // if the command were never called.
    bool reached = false;
    connect(&action, &QAction::triggered, this, Guarded([&] {
        reached = true;
        command();
    }));
    // The slot runs directly inside trigger(), so its outcome is known on the next line. An
    // exception that got past the guard would surface here.
    action.trigger();

    QVERIFY(reached);
    if (message.isEmpty()) {
        QVERIFY(testsupport::messages.isEmpty());
    } else {
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(testsupport::messages[0].text, message);
        // Caption and icon change together: a notice is a warning titled 系统提示, anything else an
        // error titled 错误提示.
        QCOMPARE(testsupport::messages[0].caption, notice ? QStringLiteral("系统提示") : QStringLiteral("错误提示"));
        QCOMPARE(testsupport::messages[0].icon, notice ? MessageIcon::Warning : MessageIcon::Error);
    }
}

void SlotGuardTest::slotArguments()
{
    // The wrapped callable takes the signal's arguments, or fewer.
    QAction action;
    // trigger() flips a checkable action from off to on and sends true. On an action that is not
    // checkable the signal would carry false, and the test could not tell a passed argument from
    // the initial value.
    action.setCheckable(true);
    bool checked = false;
    int calls = 0;
    connect(&action, &QAction::triggered, this, Guarded([&](bool on) { checked = on; }));
    // This callable takes no argument although the signal has one; the wrapper must accept that
    // and still call it once.
    connect(&action, &QAction::triggered, this, Guarded([&] { ++calls; }));
    action.trigger();
    QVERIFY(checked);
    QCOMPARE(calls, 1);
}

QTEST_MAIN(SlotGuardTest)
#include "SlotGuardTest.moc"
