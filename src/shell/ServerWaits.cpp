/*
 * Puts the library server's waits before the user as Qt windows. The waiting code reaches it
 * through callbacks: the three functions in WaitNoticeHook show, poll and hide a notice, and the
 * reconnect prompt asks whether to try again. The hook functions share one WaitNotice record,
 * whose stopped flag is set by a click or by closing the dialog and is reported at the next poll.
 */
#include "shell/ServerWaits.h"

#include "library/core/Messages.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The one notice of a wait under way; application-modal, so that the user's clicks while the
// wait lets events run reach only its button.
struct WaitNotice {
    // The dialog deletes itself on close; the guarded pointer then turns null and showNotice
    // builds a new one.
    QPointer<QDialog> dialog;
    bool stopped = false;
};

WaitNotice& notice()
{
    static WaitNotice n;
    return n;
}

void showNotice(const QString& text)
{
    WaitNotice& n = notice();
    // A stop left from an earlier wait must not end this one at its first poll.
    n.stopped = false;
    if (!n.dialog) {
        auto* d = new QDialog(QApplication::activeWindow());
        d->setObjectName(QStringLiteral("WaitNotice"));
        d->setWindowTitle(QStringLiteral("系统提示"));
        d->setWindowModality(Qt::ApplicationModal);
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* label = new QLabel(d);
        label->setObjectName(QStringLiteral("WaitText"));
        auto* stop = new QPushButton(QStringLiteral("停止等待"), d);
        stop->setObjectName(QStringLiteral("btnStopWaiting"));
        QObject::connect(stop, &QPushButton::clicked, d, [] { notice().stopped = true; });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(stop);
        auto* layout = new QVBoxLayout(d);
        layout->addWidget(label);
        layout->addLayout(buttons);
        // Closing the notice is stopping the wait.
        QObject::connect(d, &QDialog::rejected, d, [] { notice().stopped = true; });
        n.dialog = d;
    }
    n.dialog->findChild<QLabel*>(QStringLiteral("WaitText"))->setText(text);
    n.dialog->show();
    n.dialog->raise();
}

bool keepWaiting()
{
    // The caller's wait holds up the main loop, so clicks on the stop button are delivered here,
    // for up to about 30 ms per poll.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    return !notice().stopped;
}

void hideNotice()
{
    WaitNotice& n = notice();
    if (n.dialog)
        n.dialog->close();
    // Closing the dialog from code also emits rejected, which sets the flag, so it is cleared
    // after the close.
    n.stopped = false;
}

} // namespace

void InstallWaitNotice()
{
    zel::WaitNoticeHook = {showNotice, keepWaiting, hideNotice};
}

void InstallReconnectPrompt(zel::db::Connection& connection)
{
    connection.setReconnectPrompt([](const QString& cause) {
        // A busy cursor set by the interrupted operation would otherwise stay over the question.
        QApplication::restoreOverrideCursor();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("系统提示"),
                        cause
                            + QStringLiteral(
                                "\n\n重新连接资源库服务器没有成功。点“重试”再连接；点“取消”放弃这一次操作，"
                                "窗口中没有保存的内容仍然保留。"),
                        QMessageBox::NoButton, QApplication::activeWindow());
        QPushButton* retry = box.addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(retry);
        box.exec();
        // Closing the box or pressing Escape counts as giving up.
        return box.clickedButton() == retry;
    });
}
