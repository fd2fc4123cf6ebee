// The launcher's decisions without widgets: the dispatch of a name and a kind over a fake
// registry, the suffix rules of the sub-items, the row an application opens, the department
// condition of a statistics request, and how an external entry starts.

#include "shell/LaunchRules.h"
#include "shell/DesktopLaunch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A registry row written "title|flag|table|file".
AppEntry entry(const QString& spec, int id)
{
    // Empty parts are kept by split, so "邮编大全|3||" still yields four parts with an empty table and
    // an empty file. QStringList::value returns an empty string for a missing part, which means a
    // spec that is too short gives empty fields instead of an out-of-range access.
    const QStringList p = spec.split(u'|');
    AppEntry e;
    // The id comes from the caller, which passes the position in its list plus one. That leaves 0
    // free to mean "no row", as describe and the "chosen" column of applicationRow use it.
    e.id = id;
    e.title = p.value(0);
    e.flag = p.value(1);
    e.firstTable = p.value(2);
    e.exeFileName = p.value(3);
    return e;
}

// The fake registry of the dispatch cases.
const QStringList registry{
    "人员档案|1|人员档案|", "通讯录|0|通讯录|",     "通讯录|1|通讯录|",       "请假单|0|请假单|",
    "值班表|5|值班表|",     "人员统计|1|人员档案|", "工作量统计表|1|工作量|", "单位网站|2||http://localhost/",
    "邮编大全|3||",         "空应用|1||",
};

// Compares the whole title, not a prefix, and returns every match in registry order: "通讯录" gives
// rows 2 and 3, an unknown title an empty list. The row number is the position in the registry
// plus one and appears as "row=" in the expected texts, so append new rows at the end; one
// inserted in the middle shifts the numbers of those after it.
QList<AppEntry> lookup(const QString& title)
{
    QList<AppEntry> rows;
    for (int i = 0; i < registry.size(); ++i)
        if (registry.at(i).section(u'|', 0, 0) == title)
            rows << entry(registry.at(i), i + 1);
    return rows;
}

// The launcher state from flags: r ready, a administrator, n network mode, x external source,
// g open as grid, m music playing, s a library on the server.
LaunchState state(const QString& flags)
{
    // Each letter is looked up on its own, so the order in the string doesn't matter and an
    // unknown letter is ignored. "ras" is a logged-in administrator on a server library; the empty
    // string leaves all seven fields false, which is the state before login.
    LaunchState s;
    s.ready = flags.contains(u'r');
    s.administrator = flags.contains(u'a');
    s.networkMode = flags.contains(u'n');
    s.externalSource = flags.contains(u'x');
    s.openAsGrid = flags.contains(u'g');
    s.musicPlaying = flags.contains(u'm');
    s.serverLibrary = flags.contains(u's');
    return s;
}

// An action as a text: what, then title, text, number, message, message text and the row's id,
// each given only when set.
QString describe(const LaunchAction& a)
{
    // Indexed by the numeric value of the action, so the list has to stay in the order of the
    // Launch enumerators. A new enumerator needs its name at the same position, otherwise all
    // later actions are described with a neighbour's name. An action beyond the list gives an
    // empty name, not a crash.
    static const QStringList names{
        "Nothing",        "Refuse",       "DataSource",        "OpenLibraryFile", "SwitchMenu",     "ResourceList",
        "DataExport",     "DataImport",   "BackupLibrary",     "SourceChooser",   "UpgradeSystem",  "SystemSettings",
        "BackupRestore",  "StartPicture", "StyleSettings",     "CloseMainWindow", "StopMusic",      "PlayMusic",
        "ChooseMusic",    "Dictionary",   "UserManager",       "SelectSkin",      "ChangePassword", "UpdateCheck",
        "CodeListEditor", "Reminders",    "OnlineUsers",       "OperationLog",    "DailyTip",       "MessageComposer",
        "MessageHistory", "BuiltinTool",  "OrgUsers",          "ReLogin",         "Lock",           "Help",
        "External",       "Statistics",   "StatisticsOfTable", "CodeTables",      "ValueList",      "RecordForm",
        "TableWindow",    "DataWindow",   "SharedTable",       "SharedForm"};
    QString text = names.value(int(a.what));
    // A refusal is finished here and skips the parts below. It shows either its own message text,
    // or the message id followed by the title: "Refuse M3 数据导出" against "Refuse 程序不存在，或打开错误！".
    // When a message text is set, the title is left out even if the action carries one.
    if (a.what == Launch::Refuse) {
        // This message is spelled by name because the expected texts write it so; the others are
        // written with their enumerator value, as in "M10".
        const QString id = a.message == LaunchMessage::M4Server ? QStringLiteral("M4Server")
                                                                : QStringLiteral("M%1").arg(int(a.message));
        text += u' ' + (a.messageText.isEmpty() ? id : a.messageText);
        if (!a.title.isEmpty() && a.messageText.isEmpty())
            text += u' ' + a.title;
        return text;
    }
    // Relies on the enumerator order again: from External on, the actions open a registered
    // application and show its title. For the commands before it the title is not printed, so a
    // title set there is not checked by any dispatch row.
    if (a.what >= Launch::External)
        text += u' ' + a.title;
    // Text is normally marked with "text=". For a data source and a built-in tool it is the
    // subject of the action itself, so the next step prints it bare, as in "DataSource DBF".
    if (!a.text.isEmpty() && a.what != Launch::DataSource && a.what != Launch::BuiltinTool)
        text += QStringLiteral(" text=") + a.text;
    if (a.what == Launch::DataSource || a.what == Launch::BuiltinTool)
        text += u' ' + a.text;
    // The number is printed even when it is 0, since here it selects the skin and 0 would be a
    // value like any other. A number set on a different action does not show up in the text.
    if (a.what == Launch::SelectSkin)
        text += u' ' + QString::number(a.number);
    // Refusals have already returned, so a message found here accompanies an action that is still
    // to be carried out: "OpenLibraryFile ask=M2" keeps the action and adds the message to it.
    if (a.message != LaunchMessage::None)
        text += QStringLiteral(" ask=M%1").arg(int(a.message));
    // Id 0 stands for an action without a registry row, so the commands end without "row=".
    if (a.entry.id)
        text += QStringLiteral(" row=%1").arg(a.entry.id);
    return text;
}

// Builds the two callbacks that DecideExternalStart asks about a path, existence first and
// executable kind second, so that no real file is touched. The lists are captured by value because
// the callbacks outlive this function's parameters. Existence and kind are separate lists: a
// program has to be named in both, otherwise it has a kind but counts as missing.
FileFacts fakeFiles(const QStringList& existing, const QStringList& native, const QStringList& windows)
{
    return FileFacts{
        [existing](const QString& path) { return existing.contains(path); },
        [native, windows](const QString& path) {
            if (native.contains(path))
                return ExecutableKind::Native;
            if (windows.contains(path))
                return ExecutableKind::Windows;
            // Launchers are recognised by the ending alone and need no list of their own, but they
            // still have to be among the existing paths.
            if (path.endsWith(QStringLiteral(".desktop")))
                return ExecutableKind::Launcher;
            return ExecutableKind::None;
        },
    };
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// "_data" is not a test of its own: it fills the table for the slot named before the ending, which
// then runs once per row. A new test therefore needs its pair of slots declared here under
// matching names.
class LaunchRulesTest : public QObject {
    Q_OBJECT

private slots:
    void dispatch_data();
    void serverBackupMessage();
    void dispatch();
    void suffixes_data();
    void suffixes();
    void applicationRow_data();
    void applicationRow();
    void statisticsCondition_data();
    void statisticsCondition();
    void externalStart_data();
    void externalStart();
    void desktopTools();
    void executableKinds();
};

// The refusal on a server library tells which tools back it up, as an information.
void LaunchRulesTest::serverBackupMessage()
{
    const QString text = LaunchMessageText(LaunchMessage::M4Server);
    // Looks for the two tool names as parts of the text, so the wording around them can change
    // freely while both names have to remain in it.
    QVERIFY(text.contains(QStringLiteral("pg_dump")) && text.contains(QStringLiteral("pg_restore")));
    QVERIFY(!LaunchMessageIsQuestion(LaunchMessage::M4Server));
}

// Each row calls DecideLaunch once and compares the result as the text made by describe. The
// values after newRow follow the column order: name, kind, state flags, permitted titles, expected
// action. An empty "permitted" allows no title at all, so the command rows that leave it empty
// also show that those commands ask for no permission.
void LaunchRulesTest::dispatch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("permitted"); // titles, "," between
    QTest::addColumn<QString>("action");

    // Permits each title of the registry and also "未登记", which has no row. With that title
    // permitted, the "no such application" case gets past the permission check and its refusal can
    // only come from the missing row.
    const QString all = QStringLiteral(
        "人员档案,通讯录,请假单,值班表,人员统计,工作量统计表,单位网站,邮编大全,空应用,未登记");
    // Commands, in the launcher's order.
    QTest::newRow("data source, nothing open") << "DBF"
                                               << ""
                                               << ""
                                               << ""
                                               << "DataSource DBF";
    // The same command as above with a library open: the action stays DataSource and gains M1 as a
    // question, it does not turn into a refusal.
    QTest::newRow("data source asks to close the library") << "EXCEL"
                                                           << ""
                                                           << "ra"
                                                           << ""
                                                           << "DataSource EXCEL ask=M1";
    QTest::newRow("data source even from an external source") << "ODBC"
                                                              << ""
                                                              << "x"
                                                              << ""
                                                              << "DataSource ODBC";
    // Login, administrator rights and full permission do not help here: the x flag wins. The
    // result is Nothing and not Refuse, so there is no message to show. The ODBC row above proves
    // that data source commands are decided before this flag.
    QTest::newRow("external source opens nothing else") << "人员档案"
                                                        << "1"
                                                        << "rax" << all << "Nothing";
    QTest::newRow("library file") << "打开库文件"
                                  << ""
                                  << ""
                                  << ""
                                  << "OpenLibraryFile";
    QTest::newRow("library file asks when open") << "打开库文件"
                                                 << ""
                                                 << "r"
                                                 << ""
                                                 << "OpenLibraryFile ask=M2";
    // With n set the name is no longer taken as the library file command. It ends with M11, the
    // same refusal that the "not shared" row at the end gets for an application without a login.
    QTest::newRow("library file of a server goes on") << "打开库文件"
                                                      << ""
                                                      << "n"
                                                      << ""
                                                      << "Refuse M11 打开库文件";
    QTest::newRow("menu switch") << "MenuItem"
                                 << ""
                                 << ""
                                 << ""
                                 << "SwitchMenu";
    QTest::newRow("resource list") << "Treeview"
                                   << ""
                                   << ""
                                   << ""
                                   << "ResourceList";
    // The administrator flag is enough here; r is not set. Compare the dictionary further down,
    // which refuses an administrator who is not logged in.
    QTest::newRow("export by administrator") << "数据导出"
                                             << ""
                                             << "a"
                                             << ""
                                             << "DataExport";
    QTest::newRow("export by others") << "数据导出"
                                      << ""
                                      << "r"
                                      << ""
                                      << "Refuse M3 数据导出";
    QTest::newRow("import by others") << "数据导入"
                                      << ""
                                      << "r"
                                      << ""
                                      << "Refuse M3 数据导入";
    // One command with three outcomes, depending on where the library is: a local file is backed
    // up, n gives M4, and s gives M4Server.
    QTest::newRow("backup of a file") << "系统备份"
                                      << ""
                                      << "r"
                                      << ""
                                      << "BackupLibrary";
    QTest::newRow("backup of a server") << "系统备份"
                                        << ""
                                        << "rn"
                                        << ""
                                        << "Refuse M4 系统备份";
    // Refused with M4 although neither n nor s is set, while "系统备份" goes through for a local
    // library. On a server library this entry changes to M4Server like the others.
    QTest::newRow("backup and restore") << "备份恢复"
                                        << ""
                                        << "ra"
                                        << ""
                                        << "Refuse M4 备份恢复";
    // A library on the server has no file to copy: every backup entry names the server's tools.
    QTest::newRow("backup of a server library") << "系统备份"
                                                << ""
                                                << "ras"
                                                << ""
                                                << "Refuse M4Server 系统备份";
    QTest::newRow("restore of a server library") << "备份恢复"
                                                 << ""
                                                 << "ras"
                                                 << ""
                                                 << "Refuse M4Server 备份恢复";
    // The same name opens BackupRestore when only r is set, so this row fixes that the server
    // check comes before the normal action.
    QTest::newRow("maintenance of a server library") << "数据库维护"
                                                     << ""
                                                     << "ras"
                                                     << ""
                                                     << "Refuse M4Server 数据库维护";
    QTest::newRow("backup window of a server library") << "数据备份"
                                                       << ""
                                                       << "ras"
                                                       << ""
                                                       << "Refuse M4Server 数据备份";
    // The s flag closes this command just as n does, and with the same M11, although no library is
    // marked as open.
    QTest::newRow("no library file from a server library") << "打开库文件"
                                                           << ""
                                                           << "s"
                                                           << ""
                                                           << "Refuse M11 打开库文件";
    QTest::newRow("source chooser") << "选择数据库"
                                    << ""
                                    << ""
                                    << ""
                                    << "SourceChooser";
    QTest::newRow("upgrade") << "系统升级"
                             << ""
                             << ""
                             << ""
                             << "UpgradeSystem";
    QTest::newRow("settings") << "系统设置"
                              << ""
                              << "r"
                              << ""
                              << "SystemSettings";
    // The refusal without a login is not the same for all commands: M5 here, M6 for maintenance,
    // M7 for the style, M8 for dictionary, password, online users and organisation, M9 for the
    // information list, M10 for publishing and history. A common login check in front of the
    // dispatch would lose these differences.
    QTest::newRow("settings without login") << "系统设置"
                                            << ""
                                            << ""
                                            << ""
                                            << "Refuse M5 系统设置";
    QTest::newRow("maintenance without login") << "数据备份"
                                               << ""
                                               << ""
                                               << ""
                                               << "Refuse M6 数据备份";
    QTest::newRow("maintenance") << "数据库维护"
                                 << ""
                                 << "r"
                                 << ""
                                 << "BackupRestore";
    QTest::newRow("start picture") << "启动界面"
                                   << ""
                                   << ""
                                   << ""
                                   << "StartPicture";
    QTest::newRow("style") << "界面风格"
                           << ""
                           << "r"
                           << ""
                           << "StyleSettings";
    QTest::newRow("style without login") << "界面风格"
                                         << ""
                                         << ""
                                         << ""
                                         << "Refuse M7 界面风格";
    QTest::newRow("exit") << "退出应用"
                          << ""
                          << ""
                          << ""
                          << "CloseMainWindow";
    // One menu name toggles the music: the m flag alone decides between StopMusic here and
    // PlayMusic in the next row.
    QTest::newRow("music plays: stop") << "背景音乐"
                                       << ""
                                       << "m"
                                       << ""
                                       << "StopMusic";
    QTest::newRow("music stopped: play") << "背景音乐"
                                         << ""
                                         << ""
                                         << ""
                                         << "PlayMusic";
    QTest::newRow("choose music") << "设置音乐"
                                  << ""
                                  << ""
                                  << ""
                                  << "ChooseMusic";
    QTest::newRow("dictionary") << "数据字典"
                                << ""
                                << "ra"
                                << ""
                                << "Dictionary";
    // Logged in but not an administrator gives M3; the next row, an administrator without a login,
    // gives M8. Both flags are needed, and the message tells which one is missing.
    QTest::newRow("dictionary by others") << "数据字典"
                                          << ""
                                          << "r"
                                          << ""
                                          << "Refuse M3 数据字典";
    QTest::newRow("dictionary without login") << "数据字典"
                                              << ""
                                              << "a"
                                              << ""
                                              << "Refuse M8 数据字典";
    QTest::newRow("users") << "用户管理"
                           << ""
                           << "ra"
                           << ""
                           << "UserManager";
    // The skin number is read from the end of the name and counted from zero in the action, so 3
    // becomes 2.
    QTest::newRow("skin 3 is skin 2") << "界面风格3"
                                      << ""
                                      << ""
                                      << ""
                                      << "SelectSkin 2";
    // Numbers are not simply reduced by one: 12 gives 1 and not 11.
    QTest::newRow("skin 12 is skin 1") << "界面风格12"
                                       << ""
                                       << ""
                                       << ""
                                       << "SelectSkin 1";
    // When the rest of the name is not a number, the refusal carries a ready message text that
    // quotes it. That is why an expected text without an "M" id and without the title stands here.
    QTest::newRow("skin that is no number") << "界面风格x"
                                            << ""
                                            << ""
                                            << ""
                                            << "Refuse 'x' 不是有效的整数";
    QTest::newRow("password") << "更改口令"
                              << ""
                              << "r"
                              << ""
                              << "ChangePassword";
    // This is a second name for the password command. M8 shows that it is recognised as a command,
    // since an application name without a login and without permission would end with M11.
    QTest::newRow("password without login") << "更改密码"
                                            << ""
                                            << ""
                                            << ""
                                            << "Refuse M8 更改密码";
    QTest::newRow("update check") << "版本检查"
                                  << ""
                                  << ""
                                  << ""
                                  << "UpdateCheck";
    QTest::newRow("information by administrator") << "信息维护"
                                                  << ""
                                                  << "a"
                                                  << ""
                                                  << "CodeListEditor";
    // The refusal depends on the login: others who are logged in get M3, and with neither flag the
    // next row gets M9. An administrator needs no r here, as the row before shows.
    QTest::newRow("information by others") << "信息维护"
                                           << ""
                                           << "r"
                                           << ""
                                           << "Refuse M3 信息维护";
    QTest::newRow("information without login") << "信息维护"
                                               << ""
                                               << ""
                                               << ""
                                               << "Refuse M9 信息维护";
    QTest::newRow("reminders") << "事件提醒"
                               << ""
                               << "r"
                               << ""
                               << "Reminders";
    QTest::newRow("online users without login") << "在线用户"
                                                << ""
                                                << ""
                                                << ""
                                                << "Refuse M8 在线用户";
    QTest::newRow("log") << "操作日志"
                         << ""
                         << "r"
                         << ""
                         << "OperationLog";
    QTest::newRow("tip of the day") << "每日一帖"
                                    << ""
                                    << ""
                                    << ""
                                    << "DailyTip";
    QTest::newRow("publish") << "信息发布"
                             << ""
                             << "r"
                             << ""
                             << "MessageComposer";
    QTest::newRow("publish without login") << "信息发布"
                                           << ""
                                           << ""
                                           << ""
                                           << "Refuse M10 信息发布";
    QTest::newRow("history without login") << "历史消息"
                                           << ""
                                           << ""
                                           << ""
                                           << "Refuse M10 历史消息";
    QTest::newRow("tool") << "邮编大全"
                          << "3"
                          << "r"
                          << ""
                          << "BuiltinTool 邮编大全";
    // This name has no registry row, no kind and no login behind it and still opens, so a built-in
    // tool is found by its name and not through the registry.
    QTest::newRow("tool of no kind") << "派工单查询"
                                     << ""
                                     << ""
                                     << ""
                                     << "BuiltinTool 派工单查询";
    // Kind 2 takes precedence over the tool name: the same "邮编大全" that opened a tool above is now
    // looked up as an application. Row 9 has no table, yet statistics are still returned for it.
    QTest::newRow("tool name as statistics title") << "邮编大全"
                                                   << "2"
                                                   << "r" << all << "Statistics 邮编大全 row=9";
    QTest::newRow("organisation") << "组织机构"
                                  << ""
                                  << "ra"
                                  << ""
                                  << "OrgUsers";
    // Unlike the other administrator commands, which answer M3, this one answers M10, the message
    // of a missing permission.
    QTest::newRow("organisation by others") << "组织机构"
                                            << ""
                                            << "r"
                                            << ""
                                            << "Refuse M10 组织机构";
    QTest::newRow("organisation without login") << "组织机构"
                                                << ""
                                                << "a"
                                                << ""
                                                << "Refuse M8 组织机构";
    QTest::newRow("re-login") << "重新登录"
                              << ""
                              << ""
                              << ""
                              << "ReLogin";
    QTest::newRow("lock") << "锁定应用"
                          << ""
                          << "r"
                          << ""
                          << "Lock";
    QTest::newRow("help") << "系统帮助"
                          << ""
                          << ""
                          << ""
                          << "Help";

    // Applications, logged in.
    QTest::newRow("table window") << "人员档案"
                                  << "1"
                                  << "r" << all << "TableWindow 人员档案 text=1 row=1";
    // Without a kind the flag of the row steps in. Row 1 has flag 1, so the result equals that of
    // kind "1", including "text=1".
    QTest::newRow("table window of the own flag") << "人员档案"
                                                  << ""
                                                  << "r" << all << "TableWindow 人员档案 text=1 row=1";
    // Kind 6 opens the same window on the same row and differs only in the text, which passes the
    // kind on to the window.
    QTest::newRow("query mode") << "人员档案"
                                << "6"
                                << "r" << all << "TableWindow 人员档案 text=6 row=1";
    // The g flag decides for a row with flag 0: with it a TableWindow opens with "text=0", without
    // it the next row expects a DataWindow.
    QTest::newRow("record form as grid") << "请假单"
                                         << "0"
                                         << "rg" << all << "TableWindow 请假单 text=0 row=4";
    QTest::newRow("record form from the menu") << "请假单"
                                               << "0"
                                               << "r" << all << "DataWindow 请假单 row=4";
    // Two rows share this title. Kind 1 picks row 3, the one with flag 1, although row 2 comes
    // first in the registry.
    QTest::newRow("table sub-item of a record form") << "通讯录"
                                                     << "1"
                                                     << "r" << all << "TableWindow 通讯录 text=1 row=3";
    // Kind 5 leads to the record form even though g is set, so the grid setting does not override
    // it.
    QTest::newRow("record form kind") << "通讯录"
                                      << "5"
                                      << "rg" << all << "RecordForm 通讯录 row=2";
    // The reverse of the case above: the kind asks for a table, but the only row has flag 5, and
    // that flag decides for the record form.
    QTest::newRow("flag 5 is a record form") << "值班表"
                                             << "1"
                                             << "rg" << all << "RecordForm 值班表 row=5";
    // The ending "统计" is cut off before the lookup, so "通讯录统计" finds the rows of "通讯录" and the
    // action carries the shortened title. The next two rows do the same with "代码表" for kind 3 and
    // "列表" for kind 4.
    QTest::newRow("statistics item") << "通讯录统计"
                                     << "2"
                                     << "r" << all << "Statistics 通讯录 row=2";
    QTest::newRow("code tables item") << "通讯录代码表"
                                      << "3"
                                      << "r" << all << "CodeTables 通讯录 row=2";
    QTest::newRow("value list item") << "通讯录列表"
                                     << "4"
                                     << "r" << all << "ValueList 通讯录 row=2";
    // This title ends in "统计" but is registered itself, as row 6 with the table "人员档案". The action
    // therefore names that table and not the application, while the row stays 6.
    QTest::newRow("statistics of another application") << "人员统计"
                                                       << "1"
                                                       << "r" << all << "StatisticsOfTable 人员档案 row=6";
    // Here "统计" is followed by "表", so it is not an ending and the application opens as an
    // ordinary table. A test for the word anywhere in the title would break this case.
    QTest::newRow("title with statistics inside") << "工作量统计表"
                                                  << "1"
                                                  << "r" << all << "TableWindow 工作量统计表 text=1 row=7";
    QTest::newRow("external entry") << "单位网站"
                                    << ""
                                    << "r" << all << "External 单位网站 row=8";
    // An external entry needs permission for its title like any application; without it the stored
    // address is never reached.
    QTest::newRow("external entry not permitted") << "单位网站"
                                                  << ""
                                                  << "r"
                                                  << "人员档案"
                                                  << "Refuse M10 单位网站";
    QTest::newRow("not permitted") << "人员档案"
                                   << "1"
                                   << "r"
                                   << "通讯录"
                                   << "Refuse M10 人员档案";
    // Permission is asked for the shortened title, and the refusal names it as well: "通讯录", not
    // "通讯录统计". Permitting an application thus covers its sub-items too.
    QTest::newRow("statistics not permitted") << "通讯录统计"
                                              << "2"
                                              << "r"
                                              << "人员档案"
                                              << "Refuse M10 通讯录";
    QTest::newRow("no such application") << "未登记"
                                         << "1"
                                         << "r" << all << "Refuse 程序不存在，或打开错误！";
    // The row exists and has the wanted flag 1, but no table. It is treated like a missing
    // application and gives the same text; ChooseApplicationRow is checked for this in "no table
    // at all".
    QTest::newRow("application without table") << "空应用"
                                               << "1"
                                               << "r" << all << "Refuse 程序不存在，或打开错误！";

    // Applications without a login: the shared ones.
    QTest::newRow("shared table") << "人员档案"
                                  << ""
                                  << "" << all << "SharedTable 人员档案 text=人员档案 row=1";
    // Without a login the flag of the row still selects the kind of window: flag 1 gave
    // SharedTable above, flag 0 gives SharedForm here.
    QTest::newRow("shared form") << "请假单"
                                 << ""
                                 << "" << all << "SharedForm 请假单 text=请假单 row=4";
    // The missing permission is reported as M11 when nobody is logged in; with r the same lack of
    // permission gives M10.
    QTest::newRow("not shared") << "人员档案"
                                << ""
                                << ""
                                << "通讯录"
                                << "Refuse M11 人员档案";
}

void LaunchRulesTest::dispatch()
{
    // QFETCH finds a column by the variable's name and checks its type, so both have to match the
    // addColumn calls of the data slot exactly; a mismatch stops the test at run time and is not
    // noticed by the compiler.
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, flags);
    QFETCH(QString, permitted);
    QFETCH(QString, action);
    // Empty parts are dropped because splitting an empty string would otherwise give a list with
    // one empty title, and an empty name would then count as permitted.
    const QStringList titles = permitted.split(u',', Qt::SkipEmptyParts);
    // The registry and the permissions are handed in as functions, so the decision runs without a
    // database or a user. The permission check compares complete titles.
    const LaunchAction a = DecideLaunch(name, kind, state(flags), lookup,
                                        [&](const QString& t) { return titles.contains(t); });
    QCOMPARE(describe(a), action);
}

// The suffix is cut only from the end of the text. The rows with the word at the start or missing
// expect the text unchanged.
void LaunchRulesTest::suffixes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("title");
    QTest::newRow("statistics") << "通讯录统计"
                                << "统计"
                                << "通讯录";
    QTest::newRow("code tables") << "通讯录代码表"
                                 << "代码表"
                                 << "通讯录";
    QTest::newRow("list") << "通讯录列表"
                          << "列表"
                          << "通讯录";
    // "统计" stands at the front here. Removing every occurrence would leave "报表" and open the wrong
    // application.
    QTest::newRow("suffix inside the title stays") << "统计报表"
                                                   << "统计"
                                                   << "统计报表";
    QTest::newRow("list inside stays") << "列表管理"
                                       << "列表"
                                       << "列表管理";
    QTest::newRow("no suffix") << "人员档案"
                               << "统计"
                               << "人员档案";
    // There is no protection for a text that consists of the suffix alone; the result is an empty
    // title, which a caller has to expect.
    QTest::newRow("the suffix alone") << "统计"
                                      << "统计"
                                      << "";
}

// Each row serves two checks. Besides the suffix pair, its text is used as a menu caption, so
// removing the accelerator is also tried on titles that end in a suffix and must leave that suffix
// in place.
void LaunchRulesTest::suffixes()
{
    QFETCH(QString, text);
    QFETCH(QString, suffix);
    QFETCH(QString, title);
    QCOMPARE(WithoutSuffix(text, suffix), title);
    // A menu item with a picture loses the accelerator it was given; one without keeps its caption.
    QCOMPARE(MenuItemTitle(text + QStringLiteral("(&W)"), true), text);
    QCOMPARE(MenuItemTitle(text + QStringLiteral("(&W)"), false), text + QStringLiteral("(&W)"));
}

// The rows are written as for entry and numbered from 1 in their order, so "chosen" 2 means the
// second string of the list. The cases follow the order of preference: the wanted flag, then flag
// 1, then any row that has a table.
void LaunchRulesTest::applicationRow_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("chosen"); // the id, 0 for none

    // The flag 0 row comes first on purpose. If the choice simply took the first row, the two
    // cases that expect 2 would fail.
    const QStringList both{"甲|0|表甲|", "甲|1|表甲|"};
    QTest::newRow("table window kind wants flag 1") << both << "1" << 2;
    QTest::newRow("query mode wants flag 1") << both << "6" << 2;
    QTest::newRow("own flag wants flag 0") << both << "0" << 1;
    // Kind 0 wants flag 0, which neither row has. Flag 1 is preferred over the flag 5 row,
    // although that one comes first and has a table too.
    QTest::newRow("flag 1 when the wanted one is missing") << QStringList{"甲|5|表甲|", "甲|1|表甲|"} << "0" << 2;
    // The first row has no flag and no table, only a blank as its file, so it is passed over. No
    // row has flag 1, and the flag 5 row remains as the last resort.
    QTest::newRow("any row with a table last") << QStringList{"甲||| ", "甲|5|表甲|"} << "1" << 2;
    // The first row matches the wanted flag but has no table. The table is required before the
    // flag counts, so the second row wins with flag 0.
    QTest::newRow("rows without a table are skipped") << QStringList{"甲|1||", "甲|0|表甲|"} << "1" << 2;
    QTest::newRow("no table at all") << QStringList{"甲|1||"} << "1" << 0;
    QTest::newRow("no rows") << QStringList{} << "1" << 0;
}

void LaunchRulesTest::applicationRow()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, kind);
    QFETCH(int, chosen);
    QList<AppEntry> entries;
    for (int i = 0; i < rows.size(); ++i)
        entries << entry(rows.at(i), i + 1);
    AppEntry row;
    // The return value tells whether a row was found, and the row itself comes back through the
    // last argument.
    QCOMPARE(ChooseApplicationRow(entries, kind, row), chosen != 0);
    // Without a match the content of the row is not checked, so callers should rely on the return
    // value and not on an id of 0.
    if (chosen)
        QCOMPARE(row.id, chosen);
}

// The condition is put together from the stored filter and a comparison of the department column
// with the user's group. The two flags and an empty column name decide whether that comparison is
// added at all.
void LaunchRulesTest::statisticsCondition_data()
{
    QTest::addColumn<QString>("rowFilter");
    QTest::addColumn<QString>("deptField");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("condition");

    // The stored filter ends in a blank, yet the result has exactly one blank before "and". The
    // column name is put in brackets and the group in single quotes.
    QTest::newRow("filter and department") << "性别='男' "
                                           << "所在部门"
                                           << "办公室" << false << true << "性别='男' and [所在部门]='办公室'";
    QTest::newRow("department alone") << ""
                                      << "部门"
                                      << "人事科" << false << true << "[部门]='人事科'";
    // The quote is doubled, so "O'Neil" becomes 'O''Neil' and the literal does not end after the
    // O. Without that the group name could change the meaning of the condition.
    QTest::newRow("a quote in the group stays data") << ""
                                                     << "部门"
                                                     << "O'Neil" << false << true << "[部门]='O''Neil'";
    // For an administrator the department is left out even though column and group are both given;
    // the stored filter still applies.
    QTest::newRow("administrator counts everything") << "a=1"
                                                     << "部门"
                                                     << "人事科" << true << true << "a=1";
    // When the column is not usable, the filter is returned without the department part, because a
    // condition on an absent column would make the query fail.
    QTest::newRow("column not in the table") << "a=1"
                                             << "部门"
                                             << "人事科" << false << false << "a=1";
    // Without a column name nothing is compared, even with a group given and "usable" set. The
    // result is an empty condition, not a comparison with an empty name.
    QTest::newRow("no department column") << ""
                                          << ""
                                          << "人事科" << false << true << "";
}

void LaunchRulesTest::statisticsCondition()
{
    QFETCH(QString, rowFilter);
    QFETCH(QString, deptField);
    QFETCH(QString, group);
    QFETCH(bool, administrator);
    QFETCH(bool, usable);
    QFETCH(QString, condition);
    QCOMPARE(StatisticsCondition(rowFilter, deptField, group, administrator, usable), condition);
}

// The paths are judged against the program folder "/prog/" and the fake files listed in
// externalStart. A new row for a file that should open needs its full path in that list, or it
// ends as Missing.
void LaunchRulesTest::externalStart_data()
{
    QTest::addColumn<QString>("stored");
    // The decision is kept as an int, so the enumeration does not have to be registered as a meta
    // type for the table.
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("folder");

    const int play = int(ExternalStart::PlayMedia);
    const int address = int(ExternalStart::OpenAddress);
    const int file = int(ExternalStart::OpenFile);
    const int run = int(ExternalStart::RunProgram);
    // Three rules at once: the backslash becomes a slash, the relative path is placed below the
    // program folder, and the ending is recognised in capitals while the name keeps its spelling.
    QTest::newRow("media below the program") << "music\\歌.MP3" << play << "/prog/music/歌.MP3"
                                             << "";
    // An absolute path is used as it stands and is not put below the program folder. This file is
    // not in the fake list, so media is passed on without requiring that it exists.
    QTest::newRow("media elsewhere") << "/home/u/a.wav" << play << "/home/u/a.wav"
                                     << "";
    // Blanks around the stored text are removed before it is judged. An address is recognised by
    // its form and needs no entry among the files.
    QTest::newRow("web address") << " http://localhost/ " << address << "http://localhost/"
                                 << "";
    QTest::newRow("www address") << "www.example.com" << address << "http://www.example.com"
                                 << "";
    QTest::newRow("mail address") << "mailto:a@b.cn" << address << "mailto:a@b.cn"
                                  << "";
    QTest::newRow("document below the program") << "doc\\手册.doc" << file << "/prog/doc/手册.doc"
                                                << "";
    // A folder is opened in the same way as a document, not run as a program.
    QTest::newRow("folder") << "/home/u" << file << "/home/u"
                            << "";
    // The only row with a working folder: a program starts in its own folder, given with the
    // closing slash. The other ways to start leave the folder empty.
    QTest::newRow("program of this system") << "/usr/bin/tool" << run << "/usr/bin/tool"
                                            << "/usr/bin/";
    // The file exists, so the refusal comes from its kind and not from a failed search. The target
    // is still filled in, with the complete path.
    QTest::newRow("windows program") << "bin\\calc.exe" << int(ExternalStart::Refused) << "/prog/bin/calc.exe"
                                     << "";
    // A launcher file can name any command to run, so it is refused although it exists; opening it
    // as a document would be the wrong fallback.
    QTest::newRow("desktop launcher") << "/home/u/x.desktop" << int(ExternalStart::Refused) << "/home/u/x.desktop"
                                      << "";
    // The drive letter marks the path as absolute: it is not placed below "/prog/", only its
    // backslashes are turned. The result is not among the files and counts as Missing.
    QTest::newRow("missing file") << "c:\\no\\such.doc" << int(ExternalStart::Missing) << "c:/no/such.doc"
                                  << "";
    // Blanks alone count as no entry. This differs from Missing: there is no target and no refusal
    // text is demanded.
    QTest::newRow("nothing stored") << "  " << int(ExternalStart::Nothing) << ""
                                    << "";
}

void LaunchRulesTest::externalStart()
{
    QFETCH(QString, stored);
    QFETCH(int, start);
    QFETCH(QString, target);
    QFETCH(QString, folder);
    // The first list holds what exists, the second the native programs, the third the Windows
    // ones. The programs appear twice because existence and kind are asked separately; documents
    // and the folder need no kind.
    const FileFacts files = fakeFiles({"/prog/music/歌.MP3", "/prog/doc/手册.doc", "/home/u", "/usr/bin/tool",
                                       "/prog/bin/calc.exe", "/home/u/x.desktop"},
                                      {"/usr/bin/tool"}, {"/prog/bin/calc.exe"});
    // The program folder is passed with its closing slash, as the expected targets such as
    // "/prog/doc/手册.doc" are built on it.
    const ExternalDecision d = DecideExternalStart(stored, QStringLiteral("/prog/"), files);
    QCOMPARE(int(d.start), start);
    QCOMPARE(d.target, target);
    QCOMPARE(d.workingFolder, folder);
    // The wording is left open, but these two outcomes must have a text, since nothing is started
    // and the user would otherwise get no answer.
    if (d.start == ExternalStart::Refused || d.start == ExternalStart::Missing)
        QVERIFY(!ExternalRefusalText(d).isEmpty());
}

void LaunchRulesTest::desktopTools()
{
    const QStringList installed{"gedit", "xterm", "libreoffice"};
    // Stands in for the search on the machine: a full path for an installed program, an empty
    // string for any other. The result therefore depends on the list above and not on what the
    // test machine has installed.
    const ProgramFinder find = [&](const QString& name) {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    };
    QCOMPARE(DesktopToolProgram(4, find)->program, QStringLiteral("/usr/bin/gedit"));
    QCOMPARE(DesktopToolProgram(9, find)->program, QStringLiteral("/usr/bin/xterm"));
    // The office suite is one program for several tools, so the argument decides which part opens:
    // "--writer" here, "--calc" for the spreadsheet below.
    QCOMPARE(DesktopToolProgram(5, find)->arguments, QStringList{"--writer"});
    // Tool 0 is present but has no program; a folder is given in its place. Code that uses the
    // result has to look at both fields and not take an empty program for a missing tool.
    QVERIFY(DesktopToolProgram(0, find)->program.isEmpty()); // the file manager on a folder
    QVERIFY(!DesktopToolProgram(0, find)->folder.isEmpty());
    // No equivalent, or none installed: the command is hidden.
    QVERIFY(!DesktopToolProgram(3, find));
    QVERIFY(!DesktopToolProgram(8, find));
    QVERIFY(!DesktopToolProgram(6, find));
    QCOMPARE(SpreadsheetProgram(find)->arguments, QStringList{"--calc"});
    // None of the three installed programs is a character map, so there is no result rather than
    // one with an empty path.
    QVERIFY(!CharacterMapProgram(find));
}

void LaunchRulesTest::executableKinds()
{
    // This test works on real files because the kind depends on content and permissions. The
    // folder and everything in it are deleted when the variable goes out of scope, so it has to
    // live until the last check.
    QTemporaryDir dir;
    // Writes one file and returns its full path, ready to be judged. Names have to differ within
    // the test, since opening for writing replaces the content of an existing file.
    auto make = [&](const QString& name, const QByteArray& content, bool executable) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        // Closing writes out the buffered bytes; the check reads the file through its path and
        // would otherwise find it empty.
        f.close();
        // setPermissions replaces the whole set, so reading and writing by the owner are listed
        // again. Only the executable mark varies between the cases.
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        f.setPermissions(p);
        return path;
    };
    // The literal is split after "\x7f" because a hex escape takes in all hex digits that follow,
    // and the E of "ELF" is one. The length 6 counts the bytes of both halves without the closing
    // zero.
    QCOMPARE(FileExecutableKind(make("prog",
                                     QByteArray("\x7f"
                                                "ELF\x02\x01",
                                                6),
                                     true)),
             ExecutableKind::Native);
    // A script counts as a native program when it starts with "#!" and is marked executable; the
    // next case lacks the mark and is None.
    QCOMPARE(FileExecutableKind(make("run.sh", "#!/bin/sh\necho\n", true)), ExecutableKind::Native);
    // A script that is not marked executable, and a document that is (as on a FAT drive).
    QCOMPARE(FileExecutableKind(make("plain.sh", "#!/bin/sh\n", false)), ExecutableKind::None);
    // The executable mark alone is not enough: the content is plain text, so the document stays a
    // document.
    QCOMPARE(FileExecutableKind(make("report.doc", "text", true)), ExecutableKind::None);
    // The ending is in capitals and the file is not marked executable, yet it is still a Windows
    // program; the mark matters for native programs only.
    QCOMPARE(FileExecutableKind(make("setup.EXE", "MZ", false)), ExecutableKind::Windows);
    // A launcher is recognised without the executable mark as well.
    QCOMPARE(FileExecutableKind(make("app.desktop", "[Desktop Entry]", false)), ExecutableKind::Launcher);
}

// Creates an application object without a GUI, so the test runs without a display. The include
// below is needed because the class with Q_OBJECT is declared in this source file: its generated
// code has to be compiled here, where the class is known.
QTEST_GUILESS_MAIN(LaunchRulesTest)
#include "LaunchRulesTest.moc"
