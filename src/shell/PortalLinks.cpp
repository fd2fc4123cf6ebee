/*
 * Decides what a click or typed address in the portal does, and writes the resource-centre page
 * whose links come back through that decision. DecidePortalLink tests its cases in a fixed order,
 * from the wait panel through record links to commands, and the first match wins; whatever matches
 * nothing stays an ordinary navigation. The page's links end in markers such as "-3", which
 * PortalCommandNameKind splits off again, so the two must change together. WriteResourceCentrePage
 * gathers the applications, renders them and replaces the file.
 */
#include "shell/PortalLinks.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/directory/Dictionary.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkCodec.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <stdexcept>

using namespace zel;

QString PortalLinkLastPart(const QString& link)
{
    // Without a separator lastIndexOf gives -1, so mid starts at 0 and keeps the whole text.
    QString n = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
    return n.mid(n.lastIndexOf(QLatin1Char('\\')) + 1);
}

void PortalCommandNameKind(const QString& lastPart, QString& name, QString& kind)
{
    // Text up to the last colon is dropped, so "x:title-3" gives name "title" and kind "3". A name
    // without a marker gets kind "1". The tests for "-5" and "-6" run on the name already
    // shortened by the loop.
    name = lastPart.mid(lastPart.lastIndexOf(QLatin1Char(':')) + 1);
    kind = QStringLiteral("1");
    static const char* const first[] = {"-1", "-2", "-3", "-4"};
    for (int i = 0; i < 4; ++i) {
        if (name.contains(QLatin1String(first[i]))) {
            name.chop(2);
            kind = QString::number(i + 1);
            break;
        }
    }
    if (name.contains(QLatin1String("-5"))) {
        name.chop(2);
        kind = QStringLiteral("5");
    }
    if (name.contains(QLatin1String("-6"))) {
        name.chop(2);
        kind = QStringLiteral("6");
    }
}

namespace {

QString textAfter(const QString& text, const QString& marker, bool toAmpersand)
{
    // Finds the first occurrence, with letter case respected. A missing marker and an empty value
    // both give an empty string, which callers treat as not given.
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {};
    QString rest = text.mid(at + marker.size());
    if (toAmpersand) {
        const qsizetype amp = rest.indexOf(QLatin1Char('&'));
        if (amp >= 0)
            rest.truncate(amp);
    }
    return rest;
}

bool isRemote(const QString& link)
{
    const QString scheme = QUrl(link).scheme().toLower();
    // A one-letter scheme is a drive letter, as in "C:/page", and counts as local; so does a link
    // without a scheme.
    return !scheme.isEmpty() && scheme.size() > 1 && scheme != QLatin1String("file");
}

bool looksLikeCommand(const QString& n, const QString& urlsText, const PortalNavigation& nav)
{
    // Each test here only rules a text out, and what survives them all is taken as a command. An
    // unset fileExists skips the file test.
    if (n.isEmpty() || (nav.fileExists && nav.fileExists(n)))
        return false;
    if (urlsText.toUpper().startsWith(QLatin1String("JAVASCRIPT:")))
        return false;
    if (!QFileInfo(n).suffix().isEmpty())
        return false;
    static const char* const plain[] = {"#",    ".htm", ".html", ".jsp",    ".php", ".aspx",
                                        ".asp", "&",    "@",     "http://", "www."};
    for (const char* s : plain)
        if (n.contains(QString::fromUtf8(s)))
            return false;
    // These marks are compared in upper case, so "Photo.Jpg?x" is ruled out too; the list above
    // matches only the case it is written in.
    const QString upper = n.toUpper();
    static const char* const upperMarks[] = {".JPG", ".BMP", ".GIF", ".RAR", ".ZIP", ".EXE", ".ASP", "?"};
    for (const char* s : upperMarks)
        if (upper.contains(QLatin1String(s)))
            return false;
    return n != QLatin1String("about:blank");
}

} // namespace

PortalDecision DecidePortalLink(const PortalNavigation& nav)
{
    PortalDecision d;
    // Comes before all other tests, so nothing navigates or opens while the panel is up.
    if (nav.waitPanelVisible) {
        d.action = PortalAction::Cancel;
        return d;
    }
    QString link = nav.url;
    // The untouched decision means Navigate, so the browser simply goes on.
    if (!nav.linksActive || link == QLatin1String("about:blank"))
        return d;
    if (link.toLower() == QLatin1String("javascript:window.close()")) {
        d.action = PortalAction::NavigateTo;
        d.url = QStringLiteral("javascript:window.history.back()");
        return d;
    }
    // What the user typed into the address line and ran is taken as it stands (a name, not a search).
    bool typed = false;
    // Text with "http:", a backslash or a dot is an address and keeps the browser's link. A plain
    // word replaces the link, and typedConsumed tells the caller so, whatever is decided
    // afterwards.
    if (nav.addressTyped && !nav.urlsText.contains(QLatin1String("http:")) && !nav.urlsText.contains(QLatin1Char('\\'))
        && !nav.urlsText.contains(QLatin1Char('.'))) {
        link = nav.urlsText;
        typed = true;
        d.typedConsumed = true;
    }
    // The application ends at "&" but the row id runs to the end of the link, so rowid has to come
    // last: "appid=T&rowid=7" gives "T" and "7", while "rowid=7&appid=T" gives the id "7&appid=T",
    // which is no number and cancels.
    QString a = textAfter(link, QStringLiteral("appid="), true);
    const QString r = textAfter(link, QStringLiteral("rowid="), false);
    const QString n = PortalLinkLastPart(link);
    // A link whose last part is itself a permitted title names that application and overrides any
    // appid.
    if (nav.permittedModules.contains(n))
        a = n;

    const bool permitted = !a.isEmpty() && nav.permittedModules.contains(a);
    if (!r.isEmpty() && !a.isEmpty()) {
        // A record link opens only a permitted application's record, by a whole-number id.
        bool whole = false;
        // Blanks around the number are accepted; text such as "7x" or a number beyond 64 bits
        // leaves whole false.
        const qint64 id = r.trimmed().toLongLong(&whole);
        if (!permitted || !whole) {
            d.action = PortalAction::Cancel;
            return d;
        }
        d.action = PortalAction::DirectOpen;
        d.title = a;
        d.rowId = id;
        return d;
    }
    // Before login a permitted title opens directly. After login the same link goes on to the
    // command test below.
    if (permitted && !nav.libraryReady) {
        d.action = PortalAction::DirectOpen;
        d.title = a;
        return d;
    }
    // Commands come only from the program's own pages or the address line, never from a remote page
    // or a link that leaves the program's folder.
    const bool trusted = typed || (nav.fromLocalPage && !isRemote(link));
    if (!trusted || !looksLikeCommand(n, nav.urlsText, nav))
        return d;
    d.action = PortalAction::Command;
    PortalCommandNameKind(n, d.name, d.kind);
    return d;
}

// ---- The resource-centre page ----

QByteArray ResourceCentrePageBytes(const QString& heading, const QList<ResourceCentreApp>& apps)
{
    QStringList lines;
    lines
        << QStringLiteral("<HTML><HEAD><TITLE>资源中心</TITLE>   </HEAD><BODY>")
        << QStringLiteral("<meta name=\"Author\" content=\"ZEL2000XP\">")
        << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">")
        << QStringLiteral("<Head><Center>") + heading + QStringLiteral("</Head></Center>")
        << QStringLiteral("<body background=\"back.jpg\">")
        << QStringLiteral("<center><p align=\"center\"><font size=\"2\"><img border=\"0\" src=\"top.gif\" "
                          "width=\"671\" height=\"68\"></font></p>")
        << QStringLiteral(
               "<table border=\"0\" width=\"677\" bordercolordark=\"#FFFFFF\"><tr><td width=\"1327\" align=\"center\">")
        << QStringLiteral(
               "<p align=\"right\"><font face=\"宋体\" color=\"#cc3300\" "
               "size=\"2\">欢迎使用ZEL2000XP管理平台!</font><font size=\"2\"></font></td>  </tr></table></center>")
        << QStringLiteral("<div align=\"center\"><center>")
        << QStringLiteral("<table border=\"0\" width=\"677\" cellspacing=\"0\" cellpadding=\"0\">");
    // Closes the current cell and opens the next one in the same string.
    const QString cellEnd = QStringLiteral("</td><td width=\"20%\">");
    for (const ResourceCentreApp& app : apps) {
        const QString& t = app.title;
        lines << QStringLiteral("<TR><td width=\"20%\">");
        // Such an application gets its table link alone; ResourceCentreApps leaves its three field
        // flags false to match.
        if (app.flag == QLatin1String("1")) {
            lines << QStringLiteral("<A href=") + t + QStringLiteral("-1>") + t + QStringLiteral("表格</A>") << cellEnd;
            continue;
        }
        if (app.flag == QLatin1String("0"))
            lines << QStringLiteral("<A href=") + t + QLatin1Char('>') + t << cellEnd;
        // The word after the title stays in the name: title T links to "T代码表-3", which is split
        // into name "T代码表" and kind "3".
        if (app.hasLookupFields)
            lines << QStringLiteral("<A href=") + t + QStringLiteral("代码表-3>") + t + QStringLiteral("代码表</A>")
                  << cellEnd;
        if (app.hasValueLists)
            lines << QStringLiteral("<A href=") + t + QStringLiteral("列表-4>") + t + QStringLiteral("列表</A>")
                  << cellEnd;
        if (app.hasCountFields)
            lines << QStringLiteral("<A href=") + t + QStringLiteral("统计-2>") + t + QStringLiteral("统计</A>")
                  << QStringLiteral("</td>");
        lines << QStringLiteral("</TR>") << QStringLiteral("<BR>");
    }
    lines << QStringLiteral(" </table> ") << QStringLiteral("<BR>") << QStringLiteral(" </center></div></td> ")
          << QStringLiteral("</tr>") << QStringLiteral("</table>") << QStringLiteral("<center>")
          << QStringLiteral("<table border=\"1\" width=\"677\" bordercolordark=\"#FFFFFF\">") << QStringLiteral("<tr>");
    // A row holds six cells, five of width 224 and a last one of 207, together 1327 like the cell
    // in the upper table. The arguments are filled in one pass, so a percent sign inside a text is
    // not expanded again.
    auto cell1 = [](const QString& target, const QString& text, const char* width = "224") {
        return QStringLiteral("<td width=\"%1\" align=\"center\"><font size=\"2\"><a href=\"%2\">%3</a></font></td>")
            .arg(QLatin1String(width), target, text);
    };
    // %2 stands twice, so the name serves as both link target and visible text.
    auto cell2 = [](const QString& name, const char* width = "224") {
        return QStringLiteral("<td width=\"%1\" align=\"center\"><a href=\"%2\"><font size=\"2\">%2</font></a></td>")
            .arg(QLatin1String(width), name);
    };
    const QString blanks = QStringLiteral("    ");
    lines << cell1(QStringLiteral("版本检查"), QStringLiteral("版本检查"))
          << cell1(ProductSiteAddress, QStringLiteral("软件主页"))
          << blanks + cell1(QStringLiteral("系统帮助"), QStringLiteral("系统帮助"))
          << blanks + cell1(QStringLiteral("在线用户"), QStringLiteral("在线用户"))
          << blanks + cell1(QStringLiteral("操作日志"), QStringLiteral("操作日志"))
          << blanks + cell1(QStringLiteral("信息发布"), QStringLiteral("信息发布"), "207") << QStringLiteral("  </tr>")
          << QStringLiteral("  <tr>") << blanks + cell1(QStringLiteral("数据字典"), QStringLiteral("数据字典"))
          << blanks + cell2(QStringLiteral("更改口令")) << blanks + cell2(QStringLiteral("系统设置"))
          << blanks + cell2(QStringLiteral("用户管理")) << blanks + cell2(QStringLiteral("锁定应用"))
          << blanks + cell2(QStringLiteral("重新登录"), "207") << QStringLiteral("  </tr>")
          << QStringLiteral("</table>") << QStringLiteral("</center>") << QStringLiteral("</BODY></HTML>");
    QByteArray out;
    // The page declares gb2312, so each line is encoded to GBK before the line end is added.
    for (const QString& line : lines)
        out += zel::text::Gbk::encode(line) + "\r\n";
    return out;
}

QList<ResourceCentreApp> ResourceCentreApps()
{
    QList<ResourceCentreApp> apps;
    zel::db::Statement st = LibraryConnection().prepare(QStringLiteral(
        "select ID,Owner,AppTitle,Flag,ExeFileName,DispId,ShareFlag,Flag from  usys_system order by DispId,id"));
    while (st.step()) {
        ResourceCentreApp app;
        // Columns count from 0: 2 is AppTitle and 3 the first of the two Flag columns.
        app.title = st.value(2).toString();
        app.flag = st.value(3).toString().trimmed();
        apps.append(app);
    }
    // The field lookups start only after the last row has been read, not between steps of the
    // query.
    for (ResourceCentreApp& app : apps) {
        if (app.flag == QLatin1String("1"))
            continue;
        app.hasLookupFields = AppHasLookupFields(app.title);
        app.hasValueLists = AppHasValueLists(app.title);
        app.hasCountFields = AppHasCountFields(app.title);
    }
    return apps;
}

void WriteResourceCentrePage(const QString& path)
{
    // The page is complete in memory before the file is opened, so an error while reading the
    // applications leaves the old file alone.
    const QByteArray page = ResourceCentrePageBytes(SystemSettings.Title, ResourceCentreApps());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that takes the real name at commit. A short write
    // throws before that, and the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("文件%1无法写入: %2").arg(path, file.errorString()).toStdString());
    ShowMessageBox(QStringLiteral("Web页控制文件") + path + QStringLiteral("已生成!"), MessageIcon::Information);
}
