#include "shell/PortalView.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "shell/DesktopLaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedLayout>
#include <unistd.h>

#ifdef ZEL_HAVE_WEBENGINE
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

using namespace zel;

// The page asks the portal before every navigation of its main frame.
class PortalPage : public QWebEnginePage {
public:
    PortalPage(PortalView* owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || !owner_->linkHandler)
            return true;
        const bool local = PortalView::isProgramPage(this->url(), ProgramDir);
        try {
            return owner_->linkHandler(url, local);
        } catch (...) {
            return false;
        }
    }
    QWebEnginePage* createWindow(WebWindowType) override
    {
        // A new window opens in the panel itself, through the same decision.
        return this;
    }

private:
    PortalView* owner_;
};
#endif

PortalView::PortalView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebPanel"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    notice_ = new QLabel(this);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    stack_->addWidget(notice_);
    notice_->setText(webViewBuilt() ? QString() : QStringLiteral("本程序未带网页浏览组件，网页将用系统的浏览器打开。"));
    failed_ = !webViewBuilt();
}

// The view is made on the first page shown, so a main window that never shows a page never
// starts the browser engine.
void PortalView::ensureView()
{
#ifdef ZEL_HAVE_WEBENGINE
    if (view_ || failed_)
        return;
    // The browser engine ends the whole process when it runs as root with its sandbox on: the
    // panel falls back before starting it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        && !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"))) {
        fallBack(QStringLiteral("网页浏览组件不能在系统管理员(root)帐户下启动"));
        return;
    }
    auto* view = new QWebEngineView(this);
    view->setObjectName(QStringLiteral("WebBrowser1"));
    auto* page = new PortalPage(this, view);
    view->setPage(page);
    connect(page, &QWebEnginePage::linkHovered, this, &PortalView::statusTextChanged);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { emit pageLoaded(); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    fallBack(QStringLiteral("网页浏览组件未能启动"));
            });
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);
    view_ = view;
#endif
}

PortalView::~PortalView() = default;

bool PortalView::webViewBuilt()
{
#ifdef ZEL_HAVE_WEBENGINE
    return true;
#else
    return false;
#endif
}

bool PortalView::isProgramPage(const QUrl& page, const QString& programDir)
{
    if (!page.isLocalFile() || programDir.isEmpty())
        return false;
    const QString file = QDir::cleanPath(QFileInfo(page.toLocalFile()).absoluteFilePath());
    QString dir = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return file.startsWith(dir);
}

void PortalView::fallBack(const QString& reason)
{
    if (failed_)
        return;
    failed_ = true;
    notice_->setText(reason + QStringLiteral("，网页将用系统的浏览器打开。"));
    stack_->setCurrentWidget(notice_);
}

void PortalView::openOutside(const QUrl& url)
{
    if (!told_) {
        told_ = true;
        ShowMessageBox(notice_->text(), MessageIcon::Information);
    }
    OpenAddressOnDesktop(url);
}

static QUrl addressUrl(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (QFileInfo(trimmed).isAbsolute() || QFileInfo::exists(trimmed))
        return QUrl::fromLocalFile(QFileInfo(trimmed).absoluteFilePath());
    const QUrl url = QUrl::fromUserInput(trimmed);
    return url;
}

void PortalView::navigate(const QString& address, bool byUser)
{
    const QUrl url = addressUrl(address);
    if (!url.isValid())
        return;
    ensureView();
#ifdef ZEL_HAVE_WEBENGINE
    if (!failed_ && view_) {
        static_cast<QWebEngineView*>(view_)->setUrl(url);
        return;
    }
#endif
    // Without the view the same decision runs: a command link still opens its window. Only what
    // the user asked for goes to the desktop's browser, never the start page by itself.
    if (!byUser)
        return;
    if (linkHandler && !linkHandler(url, url.isLocalFile() && isProgramPage(url, ProgramDir)))
        return;
    openOutside(url);
}

void PortalView::reload()
{
#ifdef ZEL_HAVE_WEBENGINE
    if (!failed_ && view_)
        static_cast<QWebEngineView*>(view_)->reload();
#endif
}

QUrl PortalView::currentUrl() const
{
#ifdef ZEL_HAVE_WEBENGINE
    if (view_)
        return static_cast<QWebEngineView*>(view_)->url();
#endif
    return {};
}

QString PortalView::currentTitle() const
{
#ifdef ZEL_HAVE_WEBENGINE
    if (view_ && !failed_)
        return static_cast<QWebEngineView*>(view_)->title();
#endif
    return {};
}

void PortalView::print()
{
#ifdef ZEL_HAVE_WEBENGINE
    if (!failed_ && view_) {
        auto* view = static_cast<QWebEngineView*>(view_);
        // The printer lives until the page has been printed (or the view is gone).
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), window());
        if (dialog.exec() != QDialog::Accepted)
            return;
        connect(
            view, &QWebEngineView::printFinished, this,
            [printer](bool ok) {
                if (!ok)
                    ShowMessageBox(QStringLiteral("网页没有打印出来。"), MessageIcon::Error);
            },
            Qt::SingleShotConnection);
        view->print(printer.get());
        return;
    }
#endif
    ShowMessageBox(QStringLiteral("门户网页没有在本窗口中显示，请在显示它的浏览器中打印。"), MessageIcon::Information);
}

void PreparePortalBeforeApplication()
{
#ifdef ZEL_HAVE_WEBENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
}
