// The portal on the main window: the resource-centre page of the open library, a typed built-in
// name run from the address line, record links refused without the right or a whole id, and the
// favourites kept in the settings file.

#include "../mainwindow/MainFixture.h"

#include "library/core/Session.h"
#include "platform/text/GbkCodec.h"
#include "recordform/TfrmMdiChildNew.h"
#include "shell/PortalView.h"
#include "shell/TfrmSysSet.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace zel;

using namespace shelltest;

class PortalMainTest : public QObject {
    Q_OBJECT
private slots:
    void resourceCentrePageOfLibrary()
    {
        MainFixture f;
        TfrmMain& main = f.createWithDefaultLibrary(
            {QStringLiteral("insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
                            "values('1','3','保密档案','保密档案','1',0,'other',false)")});
        QVERIFY(session().LibraryReady);
        messages.clear();
        main.webControlExecute();
        QFile file(f.programFile(QStringLiteral("webindex.htm")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = zel::text::Gbk::decode(file.readAll());
        // Every application, whatever the user's rights, in DispId, id order.
        const qsizetype secret = page.indexOf(QStringLiteral("<A href=保密档案-1>保密档案表格</A>\r\n"));
        const qsizetype staff = page.indexOf(QStringLiteral("<A href=人员档案-1>人员档案表格</A>\r\n"));
        QVERIFY(secret > 0);
        QVERIFY(staff > secret);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text,
                 QStringLiteral("Web页控制文件") + f.programFile(QStringLiteral("webindex.htm"))
                     + QStringLiteral("已生成!"));
    }

    void typedNameRunsTheCommand()
    {
        MainFixture f;
        TfrmMain& main = f.createWithDefaultLibrary();
        bool opened = false;
        onModal([&opened](QWidget* w) {
            auto* dialog = qobject_cast<TfrmSysSet*>(w);
            QVERIFY(dialog);
            opened = true;
            dialog->reject();
        });
        main.AddressEdit->setText(QStringLiteral("系统设置"));
        QTest::keyClick(main.AddressEdit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened, 5000);
        QCOMPARE(main.AddressEditTag, 0);
    }

    // Enter runs a typed text that is none of the address line's items, as 运行 does: an
    // application's name, and a "<title>-<kind>" command.
    void typedUnlistedNameRuns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("application") << "人员档案";
        QTest::newRow("table command") << "人员档案-1";
    }
    void typedUnlistedNameRuns()
    {
        QFETCH(QString, typed);
        MainFixture f;
        f.makeLibrary(f.work.filePath(QStringLiteral("data/vobn.zel")), QStringLiteral("测试系统"),
                      {QStringLiteral("create table 人员档案 (姓名 varchar(20))")});
        TfrmMain& main = f.create();
        loginAsAdmin();
        main.FormActivate();
        QVERIFY(session().LibraryReady);
        QCOMPARE(main.URLs->findText(typed), -1);
        main.AddressEdit->setText(typed); // typed: the key clicks of QTest are Latin-1 only
        // Enter goes to the combo box, which has the focus (and hands it to its editor).
        QTest::keyClick(main.URLs, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(frmDBGrid, 10000);
        QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("人员档案"));
        delete frmDBGrid;
    }

    // "常用资源" offers the desktop programs; the browser's start page is kept in the settings file
    // beside the favourites and opened by "打开Internet首页".
    void startPageAndResources()
    {
        MainFixture f;
        f.setting("Control", "WebOpen", QStringLiteral("0"));
        TfrmMain& main = f.create();
        QAction* resources = main.findChild<QAction*>(QStringLiteral("myComputer"));
        QVERIFY(main.ToolBar2->actions().contains(resources));
        QVERIFY(resources);
        QCOMPARE(resources->toolTip(), QStringLiteral("常用资源"));
        QVERIFY(resources->menu()->actions().contains(main.action(QStringLiteral("Action102")))); // 计算器
        auto* open = main.findChild<QAction*>(QStringLiteral("N72"));
        auto* keep = main.findChild<QAction*>(QStringLiteral("N73"));
        QVERIFY(open && keep);

        open->trigger(); // none kept yet
        QCOMPARE(messages.size(), 1);
        QVERIFY(main.PortalAddress.isEmpty());

        const QString start = f.programFile(QStringLiteral("start.htm"));
        QFile page(start);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>start</body></html>");
        page.close();
        main.URLs->setEditText(start);
        QString question;
        answerBox(QMessageBox::Yes, &question);
        keep->trigger();
        QCOMPARE(question, QStringLiteral("确认将") + start + QStringLiteral("保存为Internet的主页吗?"));
        QCOMPARE(f.setting("Main", "Start Page"), start);

        main.URLs->setEditText(QString());
        open->trigger();
        QCOMPARE(main.PortalAddress, start);
        QCOMPARE(main.URLs->currentText(), start);
    }

    // "HTML..." and "XML..." of the data-source menu set the page dialog's filter and show the page.
    void webFilesOfDataSourceMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("HTML") << "HTML1"
                              << "HTML文件(*.htm;*.html)|*.htm;*.html"
                              << "page.html";
        QTest::newRow("XML") << "XML1"
                             << "XML文件(*.XML)|*.XML"
                             << "data.xml";
    }
    void webFilesOfDataSourceMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, filter);
        QFETCH(QString, file);
        MainFixture f;
        f.setting("Control", "WebOpen", QStringLiteral("0"));
        TfrmMain& main = f.create();
        static QString askedFilter;
        static QString answer;
        answer = f.programFile(file);
        QFile page(answer);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>x</body></html>");
        page.close();
        FileDialogHook = [](FileDialogRequest& request) {
            askedFilter = request.filter;
            return answer;
        };
        QAction* a = main.OpenPopupMenu->findChild<QAction*>(item);
        QVERIFY(a);
        QVERIFY(main.OpenPopupMenu->actions().contains(a));
        a->trigger();
        QCOMPARE(askedFilter, filter);
        QCOMPARE(main.PortalAddress, answer);
        QVERIFY(main.WebPanel->isVisibleTo(&main));
    }

    void recordLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("not permitted") << "file:///x/a.htm?appid=保密档案&rowid=1";
        QTest::newRow("not a whole number") << "file:///x/a.htm?appid=人员档案&rowid=1;drop table usys_system";
        QTest::newRow("remote command") << "http://example.org/系统设置";
    }
    void recordLinks()
    {
        QFETCH(QString, link);
        MainFixture f;
        TfrmMain& main = f.createWithDefaultLibrary();
        main.LinksActive = true;
        UnexpectedDialogs none;
        const bool go = main.WebBrowser1BeforeNavigate(QUrl(link), false);
        QTest::qWait(50); // a command would run from the event loop
        // A refused record link stops; a remote page's link just navigates; nothing opens.
        QCOMPARE(go, link.startsWith(QLatin1String("http")));
        QCOMPARE(CurAppTitle, QString());
        QCOMPARE(none.count, 0);
    }

    // The favourites menu lists folders before pages; its first item keeps the page shown under its
    // name once, in the settings file, and lists it at once.
    void favourites()
    {
        MainFixture f;
        f.setting("Control", "Favorites", QStringLiteral("1"));
        f.setting("Control", "WebOpen", QStringLiteral("0")); // no page shown: the address last run is kept
        f.setting("Favorites", "新闻", QStringLiteral("http://example.org/news"));
        f.setting("Favorites", "工作\\日报", QStringLiteral("http://example.org/daily"));
        TfrmMain& main = f.create();
        QMenu* menu = main.PopupMenuFavorites;
        QVERIFY(menu);
        auto captions = [](QMenu* m) {
            QStringList list;
            for (QAction* a : m->actions())
                if (!a->isSeparator())
                    list << a->text();
            return list;
        };
        QCOMPARE(captions(menu), (QStringList{"添加到收藏夹", "工作", "新闻"}));
        QCOMPARE(captions(menu->actions().at(2)->menu()), QStringList{"日报"});
        QCOMPARE(menu->actions().at(3)->toolTip(), QStringLiteral("http://example.org/news"));

        main.PortalAddress = QStringLiteral("http://example.org/reports/weekly");
        QCOMPARE(main.AddFavoriteExecute(), QStringLiteral("weekly"));
        QCOMPARE(f.setting("Favorites", "weekly"), QStringLiteral("http://example.org/reports/weekly"));
        QCOMPARE(captions(menu).last(), QStringLiteral("weekly"));
        QCOMPARE(main.AddFavoriteExecute(), QStringLiteral("weekly")); // kept already
        QCOMPARE(zel::text::IniFile(f.settingsFile()).readSection(QStringLiteral("Favorites")).size(), 3);

        main.PortalAddress.clear();
        QCOMPARE(main.AddFavoriteExecute(), QString());
        QCOMPARE(messages.last().text, QStringLiteral("没有可以收藏的网页。"));
    }

    // The address line keeps its row, whole, when the table commands are shown beside the portal.
    void addressBarKeepsItsRow()
    {
        MainFixture f;
        f.setting("Control", "WebOpen", QStringLiteral("0"));
        TfrmMain& main = f.create();
        main.resize(1024, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.ActionToolBar2->show();
        QTRY_VERIFY(main.ActionToolBar2->isVisible());
        QVERIFY(main.URLs->isVisible());
        QVERIFY(main.URLs->width() >= main.URLs->minimumWidth());
        QVERIFY(main.ToolBar2->geometry().bottom() < main.ActionToolBar2->geometry().top());
        // Also after the commands were moved to the left and back to the top.
        main.action(QStringLiteral("ToolbarLeft"))->trigger();
        main.action(QStringLiteral("ToolbarUP"))->trigger();
        main.ActionToolBar2->show();
        QTRY_VERIFY(main.ActionToolBar2->isVisible());
        QCOMPARE(main.toolBarArea(main.ActionToolBar2), Qt::TopToolBarArea);
        QVERIFY(main.ToolBar2->geometry().bottom() < main.ActionToolBar2->geometry().top());
    }

    // A permitted record link with a whole-number id opens the record's display form, with the
    // application's row taken as the other openers take it.
    void recordLinkOpensDisplayForm()
    {
        MainFixture f;
        TfrmMain& main = f.createWithDefaultLibrary(
            {QStringLiteral("update usys_system set Flag = '5', PageCount = 2 where AppTitle = '人员档案'"),
             QStringLiteral("create table 人员档案 (ID integer primary key, 姓名 varchar(20))"),
             QStringLiteral("insert into 人员档案 values (12, '王建国')")});
        main.LinksActive = true;
        session().PermittedModules = {QStringLiteral("人员档案")};
        std::optional<zel::AppContext> shown; // the application of the form that opened
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* form = qobject_cast<TfrmMdiChildNew*>(QApplication::activeModalWidget())) {
                shown = form->context();
                form->close();
            }
        });
        watch.start(5);
        QVERIFY(
            !main.WebBrowser1BeforeNavigate(QUrl(QStringLiteral("file:///x/a.htm?appid=人员档案&rowid=12")), false));
        QTRY_VERIFY(shown);
        QCOMPARE(shown->title, QStringLiteral("人员档案"));
        QCOMPARE(shown->pageCount, 2); // the form is given the application's own pages
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(PortalMainTest)
#include "PortalMainTest.moc"
