// The portal's links as commands, and the resource-centre page byte for byte.

#include "shell/PortalLinks.h"

#include "platform/text/GbkCodec.h"

#include <QtTest>

using namespace zel;

// Lets QVariant carry the enumeration, which addColumn and QFETCH need. The macro has to stand at
// global scope and before its first use.
Q_DECLARE_METATYPE(PortalAction)

namespace {

// Appending a name makes a local link whose last part is that name.
const QString Local = QStringLiteral("file:///opt/zel/");

} // namespace

// The decision is a function of one PortalNavigation value, so the table below covers it without a
// window or a browser. The remaining tests take the states the table keeps fixed, the helpers that
// split a link, and the generated page.
class PortalLinksTest : public QObject {
    Q_OBJECT
private slots:
    void decide_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fromLocalPage");
        QTest::addColumn<bool>("libraryReady");
        QTest::addColumn<QString>("urlsText");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<PortalAction>("action");
        // Compared as the title for DirectOpen and as the name for Command. In the other rows it
        // is not looked at.
        QTest::addColumn<QString>("titleOrName");
        // The type must match what the rows stream in, hence the explicit qint64(...) around the
        // numbers. -1 stands for no record.
        QTest::addColumn<qint64>("rowId");
        QTest::addColumn<QString>("kind");

        // The permitted applications are 设备台帐 and 人员档案 (logged in: the user's; anonymous: the shared ones).
        QTest::newRow("title alone, logged in") << Local + "设备台帐" << true << true << "" << false
                                                << PortalAction::Command << "设备台帐" << qint64(-1) << "1";
        // The text after the hyphen is the kind and the rest is the name. Without a suffix, as in
        // the row above, the kind is 1.
        QTest::newRow("title-2") << Local + "设备台帐-2" << true << true << "" << false << PortalAction::Command
                                 << "设备台帐" << qint64(-1) << "2";
        // The list of permitted applications holds 设备台帐 but not this name; the link is accepted
        // all the same.
        QTest::newRow("statistics link") << Local + "设备台帐统计-2" << true << true << "" << false
                                         << PortalAction::Command << "设备台帐统计" << qint64(-1) << "2";
        QTest::newRow("record form -5") << Local + "人员档案-5" << true << true << "" << false << PortalAction::Command
                                        << "人员档案" << qint64(-1) << "5";
        // A built-in name is not in the permitted list either and still runs, with kind 1.
        QTest::newRow("built-in command") << Local + "系统设置" << true << true << "" << false << PortalAction::Command
                                          << "系统设置" << qint64(-1) << "1";
        // Without an open library the same link that would be a command opens the application
        // directly, with no record.
        QTest::newRow("anonymous, shared title") << Local + "设备台帐" << true << false << "" << false
                                                 << PortalAction::DirectOpen << "设备台帐" << qint64(-1) << "";
        // A record link works from a remote page too: the appid and rowid pair decides, not the
        // place of the page.
        QTest::newRow("record, logged in") << "http://host/page.htm?appid=设备台帐&rowid=42" << false << true << ""
                                           << false << PortalAction::DirectOpen << "设备台帐" << qint64(42) << "";
        QTest::newRow("record, anonymous") << Local + "x.htm?appid=人员档案&rowid=7" << true << false << "" << false
                                           << PortalAction::DirectOpen << "人员档案" << qint64(7) << "";
        // 工资表 is not among the permitted applications, so the link is cancelled, not passed on as
        // an ordinary address.
        QTest::newRow("record, not permitted") << Local + "x.htm?appid=工资表&rowid=7" << true << true << "" << false
                                               << PortalAction::Cancel << "" << qint64(-1) << "";
        // The whole value has to be a number. Taking the leading 1 of "1 or 1=1" would open record
        // 1.
        QTest::newRow("record, R not a number") << Local + "x.htm?appid=设备台帐&rowid=1 or 1=1" << true << true << ""
                                                << false << PortalAction::Cancel << "" << qint64(-1) << "";
        QTest::newRow("record, R with a fraction") << Local + "x.htm?appid=设备台帐&rowid=1.5" << true << true << ""
                                                   << false << PortalAction::Cancel << "" << qint64(-1) << "";
        // A permitted appid alone is no record link, and the question mark keeps it from being
        // read as a command.
        QTest::newRow("appid without rowid, logged in") << Local + "x.htm?appid=设备台帐" << true << true << "" << false
                                                        << PortalAction::Navigate << "" << qint64(-1) << "";
        // The last part is a built-in name, but both the page and the link are remote, so it stays
        // an ordinary address.
        QTest::newRow("remote page cannot run a command") << "http://evil.example/系统设置" << false << true << ""
                                                          << false << PortalAction::Navigate << "" << qint64(-1) << "";
        // Coming from a local page is not enough; the link itself has to be local as well.
        QTest::newRow("remote link from a local page") << "http://evil.example/用户管理" << true << true << "" << false
                                                       << PortalAction::Navigate << "" << qint64(-1) << "";
        QTest::newRow("remote page, permitted title") << "http://evil.example/设备台帐-1" << false << true << ""
                                                      << false << PortalAction::Navigate << "" << qint64(-1) << "";
        // A dot, a question mark or an at sign in the last part marks an address, not a command.
        // This row and the next two take one sign each.
        QTest::newRow("extension navigates")
            << Local + "help.htm" << true << true << "" << false << PortalAction::Navigate << "" << qint64(-1) << "";
        QTest::newRow("question mark navigates")
            << Local + "abc?x" << true << true << "" << false << PortalAction::Navigate << "" << qint64(-1) << "";
        QTest::newRow("at sign navigates")
            << Local + "mail@x" << true << true << "" << false << PortalAction::Navigate << "" << qint64(-1) << "";
        // With addressTyped set the text of the address line decides. The url, here a search page,
        // would by itself have led to a navigation.
        QTest::newRow("typed name runs as a command")
            << "http://search.example/?q=x" << false << true << "系统设置" << true << PortalAction::Command
            << "系统设置" << qint64(-1) << "1";
        // Typing does not turn everything into a command: a full web address still navigates.
        QTest::newRow("typed web address navigates")
            << "http://www.example.org/" << false << true << "http://www.example.org/" << true << PortalAction::Navigate
            << "" << qint64(-1) << "";
        // "readme" has no sign that marks an address, so the file check is what keeps it from
        // being taken for a command.
        QTest::newRow("existing file navigates")
            << Local + "readme" << true << true << "" << false << PortalAction::Navigate << "" << qint64(-1) << "";
    }
    // Builds the input from the row and compares the action first, then just the fields that this
    // action fills.
    void decide()
    {
        QFETCH(QString, url);
        QFETCH(bool, fromLocalPage);
        QFETCH(bool, libraryReady);
        QFETCH(QString, urlsText);
        QFETCH(bool, typed);
        QFETCH(PortalAction, action);
        QFETCH(QString, titleOrName);
        QFETCH(qint64, rowId);
        QFETCH(QString, kind);
        PortalNavigation nav;
        nav.url = url;
        nav.fromLocalPage = fromLocalPage;
        // Fixed for the table; inactiveAndBusy covers links that are not active yet.
        nav.linksActive = true;
        nav.libraryReady = libraryReady;
        nav.urlsText = urlsText;
        nav.addressTyped = typed;
        nav.permittedModules = {QStringLiteral("设备台帐"), QStringLiteral("人员档案")};
        // Stands in for the disk: one name exists, so the result does not depend on the machine.
        nav.fileExists = [](const QString& name) { return name == QLatin1String("readme"); };
        const PortalDecision d = DecidePortalLink(nav);
        QCOMPARE(d.action, action);
        if (action == PortalAction::DirectOpen) {
            QCOMPARE(d.title, titleOrName);
            QCOMPARE(d.rowId, rowId);
        }
        if (action == PortalAction::Command) {
            QCOMPARE(d.name, titleOrName);
            QCOMPARE(d.kind, kind);
        }
    }

    // One navigation value is changed step by step, so the order of the steps matters: each check
    // builds on the state the previous one left.
    void inactiveAndBusy()
    {
        PortalNavigation nav;
        nav.url = Local + "系统设置";
        nav.fromLocalPage = true;
        QCOMPARE(DecidePortalLink(nav).action, PortalAction::Navigate); // links not active yet
        nav.linksActive = true;
        // The link that would now run as a command is cancelled while the wait panel is visible.
        nav.waitPanelVisible = true;
        QCOMPARE(DecidePortalLink(nav).action, PortalAction::Cancel);
        // Has to be cleared again, or the next decision would be Cancel as well.
        nav.waitPanelVisible = false;
        // The mixed case checks that the scheme is recognised whatever its spelling. A page's wish
        // to close the window is turned into a step back in the history, and the new address comes
        // back in d.url.
        nav.url = QStringLiteral("JavaScript:window.close()");
        const PortalDecision d = DecidePortalLink(nav);
        QCOMPARE(d.action, PortalAction::NavigateTo);
        QCOMPARE(d.url, QStringLiteral("javascript:window.history.back()"));
    }

    void lastPartAndKind()
    {
        // Both kinds of slash separate parts, so the backslash is the last cut here. The suffix -3
        // stays on; splitting it off is the job of PortalCommandNameKind.
        QCOMPARE(PortalLinkLastPart(QStringLiteral("file:///a/b\\c-3")), QStringLiteral("c-3"));
        QString name, kind;
        // The part up to the colon is dropped and the suffix becomes the kind: "x:设备台帐代码表-3" gives
        // 设备台帐代码表 and 3.
        PortalCommandNameKind(QStringLiteral("x:设备台帐代码表-3"), name, kind);
        QCOMPARE(name, QStringLiteral("设备台帐代码表"));
        QCOMPARE(kind, QStringLiteral("3"));
        // The same two variables are passed again, so both results of the first call must be
        // overwritten.
        PortalCommandNameKind(QStringLiteral("设备台帐-6"), name, kind);
        QCOMPARE(name, QStringLiteral("设备台帐"));
        QCOMPARE(kind, QStringLiteral("6"));
    }

    void resourceCentrePage()
    {
        // Three applications with different flags. Flag 0 yields four links (the plain title, -3,
        // -4 and -2), flag 1 yields a single link with -1, and the last one yields none.
        const QList<ResourceCentreApp> apps = {
            {QStringLiteral("设备台帐"), QStringLiteral("0"), true, true, true},
            {QStringLiteral("人员表"), QStringLiteral("1"), true, true, true},
            {QStringLiteral("工具"), QStringLiteral("3"), false, false, false},
        };
        const QByteArray page = ResourceCentrePageBytes(QStringLiteral("资源中心"), apps);
        // One element is one line of the page. Neighbouring literals without a comma between them
        // are joined by the compiler into one line, so a lost or added comma changes the number of
        // lines. Leading blanks count too.
        const char* expectedLines[] = {
            "<HTML><HEAD><TITLE>资源中心</TITLE>   </HEAD><BODY>",
            "<meta name=\"Author\" content=\"ZEL2000XP\">",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
            "<Head><Center>资源中心</Head></Center>",
            "<body background=\"back.jpg\">",
            "<center><p align=\"center\"><font size=\"2\"><img border=\"0\" src=\"top.gif\" width=\"671\" "
            "height=\"68\"></font></p>",
            "<table border=\"0\" width=\"677\" bordercolordark=\"#FFFFFF\"><tr><td width=\"1327\" align=\"center\">",
            "<p align=\"right\"><font face=\"宋体\" color=\"#cc3300\" "
            "size=\"2\">欢迎使用ZEL2000XP管理平台!</font><font size=\"2\"></font></td>  </tr></table></center>",
            "<div align=\"center\"><center>",
            "<table border=\"0\" width=\"677\" cellspacing=\"0\" cellpadding=\"0\">",
            "<TR><td width=\"20%\">",
            "<A href=设备台帐>设备台帐",
            "</td><td width=\"20%\">",
            "<A href=设备台帐代码表-3>设备台帐代码表</A>",
            "</td><td width=\"20%\">",
            "<A href=设备台帐列表-4>设备台帐列表</A>",
            "</td><td width=\"20%\">",
            "<A href=设备台帐统计-2>设备台帐统计</A>",
            "</td>",
            "</TR>",
            "<BR>",
            "<TR><td width=\"20%\">",
            "<A href=人员表-1>人员表表格</A>",
            "</td><td width=\"20%\">",
            "<TR><td width=\"20%\">",
            "</TR>",
            "<BR>",
            " </table> ",
            "<BR>",
            " </center></div></td> ",
            "</tr>",
            "</table>",
            "<center>",
            "<table border=\"1\" width=\"677\" bordercolordark=\"#FFFFFF\">",
            "<tr>",
            "<td width=\"224\" align=\"center\"><font size=\"2\"><a href=\"版本检查\">版本检查</a></font></td>",
            "<td width=\"224\" align=\"center\"><font size=\"2\"><a "
            "href=\"http://www.zel2000.com/\">软件主页</a></font></td>",
            "    <td width=\"224\" align=\"center\"><font size=\"2\"><a href=\"系统帮助\">系统帮助</a></font></td>",
            "    <td width=\"224\" align=\"center\"><font size=\"2\"><a href=\"在线用户\">在线用户</a></font></td>",
            "    <td width=\"224\" align=\"center\"><font size=\"2\"><a href=\"操作日志\">操作日志</a></font></td>",
            "    <td width=\"207\" align=\"center\"><font size=\"2\"><a href=\"信息发布\">信息发布</a></font></td>",
            "  </tr>",
            "  <tr>",
            "    <td width=\"224\" align=\"center\"><font size=\"2\"><a href=\"数据字典\">数据字典</a></font></td>",
            "    <td width=\"224\" align=\"center\"><a href=\"更改口令\"><font size=\"2\">更改口令</font></a></td>",
            "    <td width=\"224\" align=\"center\"><a href=\"系统设置\"><font size=\"2\">系统设置</font></a></td>",
            "    <td width=\"224\" align=\"center\"><a href=\"用户管理\"><font size=\"2\">用户管理</font></a></td>",
            "    <td width=\"224\" align=\"center\"><a href=\"锁定应用\"><font size=\"2\">锁定应用</font></a></td>",
            "    <td width=\"207\" align=\"center\"><a href=\"重新登录\"><font size=\"2\">重新登录</font></a></td>",
            "  </tr>",
            "</table>",
            "</center>",
            "</BODY></HTML>",
        };
        // The literals are UTF-8 in the source, so each line is converted to GBK on its own and
        // closed with CR LF, the last one included.
        QByteArray expected;
        for (const char* line : expectedLines)
            expected += zel::text::Gbk::encode(QString::fromUtf8(line)) + "\r\n";
        // Compares the complete page, so any change to its markup has to be repeated in the list
        // above.
        QCOMPARE(page, expected);
        // GB2312 bytes, not UTF-8: "资源中心" is D7CA D4B4 D6D0 D0C4.
        QVERIFY(page.contains(QByteArray::fromHex("d7cad4b4d6d0d0c4")));
    }
};

// Supplies main. The moc file is included below it because the class with Q_OBJECT is declared in
// a source file, not in a header.
QTEST_MAIN(PortalLinksTest)
#include "PortalLinksTest.moc"
