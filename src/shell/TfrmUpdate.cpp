/*
 * Runs one online check behind a small non-modal window: startCheck downloads a text through
 * UpdateFetch, onFetched turns it into an outcome with DecideUpdate, shows a message, emits
 * checkDone and closes the window unless a newer version was found. In that case the first label
 * becomes a link whose address is kept in its tooltip, where Label1Click reads it.
 */
#include "shell/TfrmUpdate.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "shell/ShellWindows.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

using namespace zel;

TfrmUpdate::TfrmUpdate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(QStringLiteral("在线升级"));
    setModal(false);
    // Closing also deletes the window, so code that runs after a message or a signal must not
    // assume it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(304, 55);
    Label1 = new QLabel(QStringLiteral("正在检查升级信息"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("宋体"), 11));
    Label2 = new QLabel(QStringLiteral("正在检查升级信息"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(QFont(QStringLiteral("宋体"), 9));
    Label2->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    Label1->installEventFilter(this);
    Label2->installEventFilter(this);
}

bool TfrmUpdate::eventFilter(QObject* watched, QEvent* event)
{
    // QLabel has no plain click signal, so both labels are watched here and the release of any
    // mouse button counts as a click.
    if ((watched == Label1 || watched == Label2) && event->type() == QEvent::MouseButtonRelease) {
        Label1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmUpdate::Label1Click()
{
    const QString address = Label1->toolTip();
    if (address.isEmpty())
        return;
    const QUrl url(address);
    // Only a web address is opened: the description comes from the network.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

void TfrmUpdate::startCheck(const QString& address, int connectTimeoutMs, int totalTimeoutMs)
{
    auto* fetch = new UpdateFetch(this);
    // Connected before start, because start polls at once and can emit finished before it returns.
    // deleteLater is needed since this handler runs inside the fetch's own signal.
    connect(fetch, &UpdateFetch::finished, this, [this, fetch](bool ok, const QByteArray& body, const QString&) {
        fetch->deleteLater();
        RunGuarded([&] { onFetched(ok, body); });
    });
    fetch->start(address, connectTimeoutMs, totalTimeoutMs);
}

void TfrmUpdate::onFetched(bool ok, const QByteArray& body)
{
    TUpdate update;
    outcome_ = DecideUpdate(ok, QString::fromUtf8(body), ProgramFileVersion(), update);
    const QString date = update.Date.toString(QStringLiteral("yyyy-MM-dd"));
    QPointer<TfrmUpdate> self(this);
    switch (outcome_) {
    case UpdateOutcome::Newer: {
        QPalette pal = Label1->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        Label1->setPalette(pal);
        QFont f = Label1->font();
        f.setUnderline(true);
        Label1->setFont(f);
        Label1->setCursor(Qt::PointingHandCursor);
        Label1->setToolTip(update.Url);
        Label1->setText(QStringLiteral("软件更新下载"));
        Label2->setText(QStringLiteral("Ver:") + update.VersionText + QLatin1Char('(') + date + QLatin1Char(')'));
        Label2->show();
        ShowMessageBox(QStringLiteral("最新版本是:") + update.VersionText + QLatin1Char('!')
                           + QStringLiteral("更新日期:") + date,
                       MessageIcon::Information, QStringLiteral("升级提示"));
        break;
    }
    case UpdateOutcome::UpToDate:
        ShowMessageBox(QStringLiteral("已经是最新版本，不需要升级!"), MessageIcon::Information,
                       QStringLiteral("升级提示"));
        break;
    case UpdateOutcome::Failed:
        ShowMessageBox(QStringLiteral("网络连接失败!"), MessageIcon::Error);
        break;
    }
    // If the window was closed while the message was up, it is deleted and self is null; no member
    // may be touched then.
    if (!self)
        return;
    // Copied first, as a checkDone handler may delete the window and outcome_ with it.
    const UpdateOutcome result = outcome_;
    emit checkDone(result);
    if (self && result != UpdateOutcome::Newer)
        close();
}

void CheckForUpdate()
{
    // Without a parent, the window is freed by its delete-on-close attribute.
    auto* notice = new TfrmUpdate();
    notice->show();
    notice->startCheck(UpdateTextAddress());
}
