// The openers of the office windows: each shows its window with its caption and returns, so the
// shell and the table window can call them before the windows themselves exist.

#include "office/OfficeServices.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

using Opener = std::function<int()>;
// QTest::addColumn and QFETCH carry Opener through Qt's meta-type system, hence this registration;
// the macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Opener)

namespace {

// Gives an opener without a return value the int signature of Opener, so it can share one data
// table with the openers that return a dialog result. Its rows therefore expect 0.
template <typename F>
Opener noResult(F f)
{
    return [f] {
        f();
        return 0;
    };
}

// The captions of the modal windows shown while f runs.
QStringList captionsWhile(const Opener& f, int* result)
{
    QStringList captions;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget(); w && !captions.contains(w->windowTitle()))
            captions << w->windowTitle();
    });
    // The watch must run before f, because a modal f returns only after its window has closed; the
    // 5 ms ticks arrive in the event loop that f itself runs.
    watch.start(5);
    *result = f();
    return captions;
}

} // namespace

class OfficeServicesTest : public QObject {
    Q_OBJECT

private slots:
    // No case here closes a window, so each opener has to come back by itself. At 100 ms the
    // window still lasts for some twenty ticks of the 5 ms watch in captionsWhile.
    void initTestCase() { OfficeStandInCloseMs = 100; }
    void modalOpeners_data();
    void modalOpeners();
    void messagesAreNotModal();
};

void OfficeServicesTest::modalOpeners_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");

    QString emptyTitle, file, title = QStringLiteral("记事本");
    QTest::newRow("reminders") << noResult(ShowReminders) << "系统提醒" << 0;
    QTest::newRow("composer") << noResult(ShowMessageComposer) << "消息发送" << 0;
    QTest::newRow("online") << noResult(ShowOnlineUsers) << "在线用户" << 0;
    QTest::newRow("log") << noResult(ShowOperationLog) << "系统操作日志" << 0;
    QTest::newRow("users") << noResult(ShowUserManager) << "用户管理" << 0;
    QTest::newRow("org users") << noResult(ShowOrgUsers) << "组织机构及用户管理" << 0;
    QTest::newRow("order") << Opener([] { return ShowModuleOrder(7); }) << "调整顺序" << ModalResultCancel;
    // An empty title gives the "add" caption, a filled one the "change" caption. The strings are
    // captured by value since the row runs after this function has returned, and mutable lets
    // EditToolEntry have them as modifiable copies.
    QTest::newRow("tool add") << Opener([=]() mutable { return EditToolEntry(emptyTitle, file); })
                              << "添加应用程序或网络资源" << ModalResultCancel;
    QTest::newRow("tool change") << Opener([=]() mutable { return EditToolEntry(title, file); })
                                 << "修改应用程序或网络资源" << ModalResultCancel;
    QTest::newRow("tip") << noResult(ShowDailyTip) << "每日一帖" << 0;
    QTest::newRow("phone") << noResult(ShowPhoneLookup) << "手机号码归属地V2.0" << 0;
    QTest::newRow("week plan") << noResult(ShowWeekPlan) << "一周工作安排管理" << 0;
    QTest::newRow("postcode") << noResult(ShowPostcodeLookup) << "邮政编码区号查询系统" << 0;
    QTest::newRow("id card") << noResult(ShowIdCardCheck) << "身份证信息验证查询系统" << 0;
    QTest::newRow("workload") << noResult(ShowWorkloadStatistics) << "工作量统计" << 0;
    QTest::newRow("dispatch") << noResult(ShowDispatchQuery) << "服务派工单查询" << 0;
}

void OfficeServicesTest::modalOpeners()
{
    QFETCH(Opener, opener);
    QFETCH(QString, caption);
    QFETCH(int, result);
    int got = -1;
    // Comparing the whole list also fails when a second modal window with another caption turns up
    // while the opener runs.
    QCOMPARE(captionsWhile(opener, &got), QStringList{caption});
    QCOMPARE(got, result);
    QVERIFY(!QApplication::activeModalWidget());
}

void OfficeServicesTest::messagesAreNotModal()
{
    auto windows = [] {
        QStringList titles;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QDialog*>(w))
                titles << w->windowTitle();
        // The order of topLevelWidgets is not fixed, so the titles are sorted; the expected list
        // is written in the same sorted order.
        titles.sort();
        return titles;
    };
    ShowMessages(0);
    ShowMessages(1);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(windows(), (QStringList{QStringLiteral("最新消息"), QStringLiteral("系统信息")}));
    QTRY_VERIFY(windows().isEmpty());
}

QTEST_MAIN(OfficeServicesTest)
#include "OfficeServicesTest.moc"
