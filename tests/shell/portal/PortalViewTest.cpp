// The portal's browser: its navigations go through the link decision, which learns whether the
// page holding the link is one of the program's own; without a view nothing crashes.

#include "shell/PortalView.h"

#include "library/core/Globals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace zel;

class PortalViewTest : public QObject {
    Q_OBJECT
private slots:
    void programPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("local");
        QTest::newRow("generated page") << "file:///opt/zel/webindex.htm" << true;
        QTest::newRow("below the folder") << "file:///opt/zel/web/index.htm" << true;
        QTest::newRow("folder named alike") << "file:///opt/zel2/index.htm" << false;
        QTest::newRow("elsewhere") << "file:///tmp/index.htm" << false;
        QTest::newRow("climbing out") << "file:///opt/zel/../other/index.htm" << false;
        QTest::newRow("web page") << "http://example.org/opt/zel/index.htm" << false;
        QTest::newRow("blank") << "about:blank" << false;
    }
    void programPages()
    {
        QFETCH(QString, page);
        QFETCH(bool, local);
        QCOMPARE(PortalView::isProgramPage(QUrl(page), QStringLiteral("/opt/zel/")), local);
    }

    // As root with the engine's sandbox on, the engine would end the process: the panel falls back.
    void rootWithSandboxFallsBack()
    {
        if (!PortalView::webViewBuilt() || ::geteuid() != 0)
            QSKIP("needs a build with Qt WebEngine, run as root");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        PortalView view;
        bool asked = false;
        view.linkHandler = [&](const QUrl&, bool) { return asked = true; };
        view.navigate(QStringLiteral("/nonexistent/index.htm"), false);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QVERIFY(!view.webViewActive());
        QVERIFY(!asked); // the start page is not sent to the desktop's browser
    }

    // A link clicked on a local page reaches the decision as a file below the program folder.
    void linkGoesThroughDecision()
    {
        if (!PortalView::webViewBuilt())
            QSKIP("built without Qt WebEngine");
        QTemporaryDir dir;
        ProgramDir = dir.path() + QLatin1Char('/');
        QFile page(dir.filePath(QStringLiteral("index.htm")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body onload=\"setTimeout(function(){document.getElementById('x').click();},100)\">"
                   "<a id=\"x\" href=\"sys-2\">go</a></body></html>");
        page.close();
        PortalView view;
        view.resize(400, 300);
        view.show();
        QList<std::pair<QUrl, bool>> asked;
        view.linkHandler = [&](const QUrl& url, bool local) {
            asked.append({url, local});
            return !url.fileName().startsWith(QLatin1String("sys"));
        };
        QSignalSpy loaded(&view, &PortalView::pageLoaded);
        view.navigate(page.fileName(), false);
        if (!loaded.wait(30000) || !view.webViewActive())
            QSKIP("the web view did not start here (no GPU or sandbox); the panel fell back");
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().first, QUrl::fromLocalFile(page.fileName()));
        QTRY_VERIFY_WITH_TIMEOUT(asked.size() >= 2, 10000);
        QCOMPARE(asked.last().first.fileName(), QStringLiteral("sys-2"));
        QVERIFY(asked.last().second); // clicked on a page of the program folder
    }
};

int main(int argc, char** argv)
{
    // Chromium refuses its sandbox for root (a container); the test runs without it.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PreparePortalBeforeApplication();
    QApplication app(argc, argv);
    PortalViewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "PortalViewTest.moc"
