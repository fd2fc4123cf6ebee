/*
 * Turns a requested name and kind, with the main window's state, into a LaunchAction value, and
 * opens nothing itself. DecideLaunch tests the names in a fixed order and the first match wins; a
 * name that no test takes goes to applicationReady or applicationNotReady, depending on the login.
 * Those two ask the caller's callbacks for permission and rows. For an external entry,
 * DecideExternalStart turns the stored path into an ExternalDecision, asking about files only
 * through FileFacts, and the two text functions word a refusal or a failed start.
 */
#include "shell/LaunchRules.h"

#include "library/core/SqlText.h"

#include <QDir>
#include <QHash>

using namespace zel;

namespace {

const QString MissingApplication = QStringLiteral("程序不存在，或打开错误！");

// Exact, case-sensitive comparison. The values are decoded as UTF-8 because callers pass Chinese
// names as plain literals.
bool isOneOf(const QString& text, std::initializer_list<const char*> values)
{
    for (const char* v : values)
        if (text == QString::fromUtf8(v))
            return true;
    return false;
}

LaunchAction make(Launch what, const QString& title = QString(), const QString& text = QString())
{
    LaunchAction a;
    a.what = what;
    a.title = title;
    a.text = text;
    return a;
}

LaunchAction refuse(LaunchMessage message, const QString& name = QString())
{
    LaunchAction a = make(Launch::Refuse, name);
    a.message = message;
    return a;
}

// Leaves message at None, so whoever shows the refusal has to look at messageText as well.
LaunchAction refuseText(const QString& text)
{
    LaunchAction a = make(Launch::Refuse);
    a.messageText = text;
    return a;
}

// A command that needs a login: the action when ready, else the message.
LaunchAction whenReady(bool ready, Launch what, LaunchMessage otherwise, const QString& name)
{
    return ready ? make(what, name) : refuse(otherwise, name);
}

// A command for administrators that needs a login: the action, M3 when ready, else the message.
LaunchAction forAdministrator(const LaunchState& s, Launch what, LaunchMessage notReady, const QString& name)
{
    if (s.ready && s.administrator)
        return make(what, name);
    // A missing login is reported before missing rights: M3 appears only to a user who is logged
    // in.
    return s.ready ? refuse(LaunchMessage::M3, name) : refuse(notReady, name);
}

// The skin of "界面风格<n>": n - 1, and 1 for anything above 10.
LaunchAction selectSkin(const QString& suffix)
{
    bool ok = false;
    const int n = suffix.toInt(&ok);
    if (!ok)
        return refuseText(QStringLiteral("'%1' 不是有效的整数").arg(suffix));
    LaunchAction a = make(Launch::SelectSkin);
    // "3" gives skin 2 and "11" gives 10, while "12" would give 11 and falls back to 1.
    a.number = n - 1 > 10 ? 1 : n - 1;
    return a;
}

// Opens a shared application without a login. Permission is checked before the lookup, so a name
// that is not permitted gets M11 whether or not it exists.
LaunchAction applicationNotReady(const QString& name, const AppLookup& lookup, const PermittedCheck& permitted)
{
    if (!permitted(name))
        return refuse(LaunchMessage::M11, name);
    const QList<AppEntry> rows = lookup(name);
    // Only the first row counts here, unlike the logged-in path, where ChooseApplicationRow
    // searches them all.
    if (rows.isEmpty() || rows.first().firstTable.trimmed().isEmpty())
        return refuseText(MissingApplication);
    const AppEntry& row = rows.first();
    LaunchAction a = make(row.flag == QLatin1String("1") ? Launch::SharedTable : Launch::SharedForm, name,
                          row.firstTable.trimmed());
    a.entry = row;
    return a;
}

// Decides for a logged-in user. The order matters: the row's flag may replace the kind, external
// entries go before the kinds, and the sub-items "2" to "4" are judged by their parent
// application's title before the name itself is checked.
LaunchAction applicationReady(const QString& name, QString kind, const LaunchState& state, const AppLookup& lookup,
                              const PermittedCheck& permitted)
{
    const QList<AppEntry> rows = lookup(name);
    // value(0) yields an empty entry when there are no rows, so the flag tests below simply fail
    // instead of reading past the end.
    const AppEntry first = rows.value(0);
    // Flag "5" overrides the requested kind: such an application opens as a record form even when
    // "2" or "1" was asked for.
    if (first.flag == QLatin1String("5"))
        kind = QStringLiteral("5");

    // An external entry: a program, document or address.
    if (first.flag == QLatin1String("2") && !first.exeFileName.trimmed().isEmpty()) {
        if (!permitted(name))
            return refuse(LaunchMessage::M10, name);
        LaunchAction a = make(Launch::External, name);
        a.entry = first;
        return a;
    }

    // A statistics entry of another application, opened as a table window.
    if (kind == QLatin1String("1") && name.endsWith(StatisticsSuffix) && name.size() > StatisticsSuffix.size()) {
        // Without a row of its own, the entry is judged by its application: "客户统计" is then checked
        // as "客户". With a row, the full name is checked.
        const QString checked = rows.isEmpty() ? WithoutSuffix(name, StatisticsSuffix) : name;
        if (!permitted(checked))
            return refuse(LaunchMessage::M10, checked);
        QString title = WithoutSuffix(name, StatisticsSuffix);
        // A table named in the row takes the place of the shortened name, so the title may be a
        // table name here.
        if (!first.firstTable.trimmed().isEmpty())
            title = first.firstTable.trimmed();
        LaunchAction a = make(Launch::StatisticsOfTable, title);
        a.entry = first;
        return a;
    }

    // Shared by the three sub-item kinds: strips the suffix, then checks and looks up the parent.
    // For kind "3", "客户代码表" is checked and opened as "客户". A parent without rows still gives an
    // action, with an empty entry.
    auto sub = [&](Launch what, const QString& suffix) {
        const QString title = WithoutSuffix(name, suffix);
        if (!permitted(title))
            return refuse(LaunchMessage::M10, title);
        LaunchAction a = make(what, title);
        a.entry = lookup(title).value(0);
        return a;
    };
    if (kind == QLatin1String("2"))
        return sub(Launch::Statistics, StatisticsSuffix);
    if (kind == QLatin1String("3"))
        return sub(Launch::CodeTables, CodeTableSuffix);
    if (kind == QLatin1String("4"))
        return sub(Launch::ValueList, ListSuffix);

    if (!permitted(name))
        return refuse(LaunchMessage::M10, name);
    AppEntry row;
    if (kind == QLatin1String("5")) {
        // Kind "5" makes the search prefer a row with flag "0"; other rows with a table serve as
        // fallback.
        if (!ChooseApplicationRow(rows, kind, row))
            return refuseText(MissingApplication);
        LaunchAction a = make(Launch::RecordForm, name);
        a.entry = row;
        return a;
    }
    if (!ChooseApplicationRow(rows, kind, row))
        return refuseText(MissingApplication);
    // Flag "1" gives the grid whatever the setting; openAsGrid affects only rows with flag "0".
    // Rows with another flag open as a data window.
    const bool grid = row.flag == QLatin1String("1") || (row.flag == QLatin1String("0") && state.openAsGrid);
    LaunchAction a = make(grid ? Launch::TableWindow : Launch::DataWindow, name);
    a.entry = row;
    // Kind "6" must be passed on, or the table window would lose its query mode. Otherwise the
    // text is the row's flag, so "0" here means a record-form application shown as a grid.
    if (grid)
        a.text = kind == QLatin1String("6") ? kind : row.flag;
    return a;
}

} // namespace

QString LaunchMessageText(LaunchMessage message, const QString& name)
{
    switch (message) {
    case LaunchMessage::None:
        return {};
    case LaunchMessage::M1:
        return QStringLiteral("数据库已经打开,首先要关闭当前库?");
    case LaunchMessage::M2:
        return QStringLiteral("当前库已经打开,确定先要关闭吗?");
    case LaunchMessage::M3:
        return QStringLiteral("当前用户无权限操作【") + name + QStringLiteral("】,其权限只有管理员可用！");
    case LaunchMessage::M4:
        return QStringLiteral("请使用SQLSERVER的企业管理工具进行数据备份!");
    case LaunchMessage::M5:
        return QStringLiteral("请登录应用系统后，再进行系统设置！");
    case LaunchMessage::M6:
        return QStringLiteral("请登录应用系统后，再进行数据库维护！");
    case LaunchMessage::M7:
        return QStringLiteral("请登录应用系统后，再进行设置！");
    case LaunchMessage::M8:
        return QStringLiteral("请先登录业务系统，再使用本功能模块！");
    case LaunchMessage::M9:
        return QStringLiteral("请登录应用系统后，再进行信息维护！");
    case LaunchMessage::M10:
        return QStringLiteral("当前用户无权限操作【%1】,请与管理员联系！").arg(name);
    case LaunchMessage::M11:
        return QStringLiteral("您无权访问该模块，请登录以后再使用本功能模块！");
    case LaunchMessage::M4Server:
        return QStringLiteral("请使用PostgreSQL的pg_dump和pg_restore工具进行数据备份与恢复!");
    }
    return {};
}

bool LaunchMessageIsQuestion(LaunchMessage message)
{
    return message == LaunchMessage::M1 || message == LaunchMessage::M2;
}

QString WithoutSuffix(const QString& title, const QString& suffix)
{
    // Removes the suffix once at most.
    return title.endsWith(suffix) ? title.left(title.size() - suffix.size()) : title;
}

QString MenuItemTitle(const QString& caption, bool hasPicture)
{
    if (!hasPicture)
        return caption;
    // "文件(&F)" becomes "文件"; a caption without "(&" stays whole.
    const qsizetype at = caption.indexOf(QStringLiteral("(&"));
    return at < 0 ? caption : caption.left(at);
}

const QStringList& BuiltinToolNames()
{
    // Built once, on the first call. Each piece of the literal but the last ends with a space:
    // without it, the last name of one piece and the first of the next would merge into one.
    static const QStringList names = QString::fromUtf8(
                                         "人员动态 车辆动态 钟点工统计 钟点派工单 派工单查询 派工单统计 手机归属地 "
                                         "身份证查询 党费计算器 邮编大全 邮政编码 "
                                         "入库登记 出库登记 客户管理 商品进库 商品出库 仓库管理 供货商管理 库存盘点 "
                                         "库存调拨 采购退货 顾客退货 商品销售 "
                                         "商品退货 采购进货 进销存初始化 系统初始化 进销存备份 库存报警 报表设计 "
                                         "进货入库 退货出库 进货查询 出库查询 "
                                         "供货商往来帐务 客户往来帐务 当前库存 采购查询 销售查询 出货查询 报损报溢 "
                                         "员工信息 商品信息 颜色定义 尺码定义 "
                                         "营业分析 出库分析 商品销售统计 商品销售排行 业务员销售统计 商品价格管理 "
                                         "商品零售 会员管理 图书借阅 图书归还 "
                                         "一周工作安排 个人周工作安排 设备检定提醒 资产校验 装备校验 设备校验 "
                                         "需年审车本 固定资产折旧 资产折旧 条码管理 "
                                         "装备条码 条码打印 设备条码 资产报表 设备报表 设备录入 来访个人查询")
                                         .split(QLatin1Char(' '));
    return names;
}

// Compares whole names, and several names can share a window. A tool name without a branch here
// gives None.
ToolWindow ToolWindowOf(const QString& name)
{
    if (name == QStringLiteral("手机归属地"))
        return ToolWindow::PhoneLookup;
    if (isOneOf(name, {"一周工作安排", "个人周工作安排"}))
        return ToolWindow::WeekPlan;
    if (isOneOf(name, {"邮编大全", "邮政编码"}))
        return ToolWindow::PostcodeLookup;
    if (name == QStringLiteral("身份证查询"))
        return ToolWindow::IdCardCheck;
    if (isOneOf(name, {"钟点工统计", "派工单统计"}))
        return ToolWindow::WorkloadStatistics;
    if (isOneOf(name, {"钟点派工单", "派工单查询"}))
        return ToolWindow::DispatchQuery;
    if (isOneOf(name, {"备份恢复", "数据库维护"}))
        return ToolWindow::BackupRestore;
    return ToolWindow::None;
}

// Tests run from top to bottom, so moving one can change what a name does. In an action other than
// Refuse, a message is a question to ask before carrying it out.
LaunchAction DecideLaunch(const QString& name, const QString& kind, const LaunchState& s, const AppLookup& lookup,
                          const PermittedCheck& permitted)
{
    // Stands before the externalSource test, so another source can be chosen while one is already
    // shown.
    if (isOneOf(name, {"DBF", "ACCESS", "EXCEL", "PARADOX", "ODBC"})) {
        LaunchAction a = make(Launch::DataSource, name, name);
        if (s.ready)
            a.message = LaunchMessage::M1;
        return a;
    }
    // With an external source shown, every name past this point does nothing.
    if (s.externalSource)
        return make(Launch::Nothing, name);
    // In network mode or with a server library this test fails, and the name ends up on the
    // application path like an ordinary title.
    if (name == QStringLiteral("打开库文件") && !s.networkMode && !s.serverLibrary) {
        LaunchAction a = make(Launch::OpenLibraryFile, name);
        if (s.ready)
            a.message = LaunchMessage::M2;
        return a;
    }

    if (name == QStringLiteral("MenuItem"))
        return make(Launch::SwitchMenu, name);
    if (name == QStringLiteral("Treeview"))
        return make(Launch::ResourceList, name);
    if (name == QStringLiteral("数据导出"))
        return s.administrator ? make(Launch::DataExport, name) : refuse(LaunchMessage::M3, name);
    if (name == QStringLiteral("数据导入"))
        return s.administrator ? make(Launch::DataImport, name) : refuse(LaunchMessage::M3, name);
    // A library on the server is backed up and restored with the server's own tools: there is no
    // library file to copy.
    if (s.serverLibrary && isOneOf(name, {"系统备份", "备份恢复", "数据库维护", "数据备份"}))
        return refuse(LaunchMessage::M4Server, name);
    if (name == QStringLiteral("系统备份"))
        return s.networkMode ? refuse(LaunchMessage::M4, name) : make(Launch::BackupLibrary, name);
    // The answer is M4 whatever the network mode; a server library has already been answered
    // above.
    if (name == QStringLiteral("备份恢复"))
        return refuse(LaunchMessage::M4, name);
    if (isOneOf(name, {"外部数据源", "选择数据库"}))
        return make(Launch::SourceChooser, name);
    if (name == QStringLiteral("系统升级"))
        return make(Launch::UpgradeSystem, name);
    if (name == QStringLiteral("系统设置"))
        return whenReady(s.ready, Launch::SystemSettings, LaunchMessage::M5, name);
    if (isOneOf(name, {"数据库维护", "数据备份"}))
        return whenReady(s.ready, Launch::BackupRestore, LaunchMessage::M6, name);
    if (name == QStringLiteral("启动界面"))
        return make(Launch::StartPicture, name);
    if (name == QStringLiteral("界面风格"))
        return whenReady(s.ready, Launch::StyleSettings, LaunchMessage::M7, name);
    if (name == QStringLiteral("退出应用"))
        return make(Launch::CloseMainWindow, name);
    // One command for both directions: it stops the music when it plays and starts it otherwise.
    if (name == QStringLiteral("背景音乐"))
        return make(s.musicPlaying ? Launch::StopMusic : Launch::PlayMusic, name);
    if (name == QStringLiteral("设置音乐"))
        return make(Launch::ChooseMusic, name);
    if (name == QStringLiteral("数据字典"))
        return forAdministrator(s, Launch::Dictionary, LaunchMessage::M8, name);
    if (name == QStringLiteral("用户管理"))
        return forAdministrator(s, Launch::UserManager, LaunchMessage::M8, name);
    // Has to follow the exact test for "界面风格", which would otherwise arrive here with an empty
    // number. mid(4) skips those four characters.
    if (name.startsWith(QStringLiteral("界面风格")))
        return selectSkin(name.mid(4));
    if (isOneOf(name, {"更改口令", "更改密码"}))
        return whenReady(s.ready, Launch::ChangePassword, LaunchMessage::M8, name);
    if (name == QStringLiteral("版本检查"))
        return make(Launch::UpdateCheck, name);
    if (name == QStringLiteral("信息维护")) {
        if (s.administrator)
            return make(Launch::CodeListEditor, name);
        return refuse(s.ready ? LaunchMessage::M3 : LaunchMessage::M9, name);
    }
    if (name == QStringLiteral("事件提醒"))
        return whenReady(s.ready, Launch::Reminders, LaunchMessage::M8, name);
    if (name == QStringLiteral("在线用户"))
        return whenReady(s.ready, Launch::OnlineUsers, LaunchMessage::M8, name);
    if (name == QStringLiteral("操作日志"))
        return whenReady(s.ready, Launch::OperationLog, LaunchMessage::M8, name);
    if (name == QStringLiteral("每日一帖"))
        return make(Launch::DailyTip, name);
    if (name == QStringLiteral("信息发布"))
        return whenReady(s.ready, Launch::MessageComposer, LaunchMessage::M10, name);
    if (name == QStringLiteral("历史消息"))
        return whenReady(s.ready, Launch::MessageHistory, LaunchMessage::M10, name);
    // Some tool names end in "统计" and can also mean the statistics of an application. "商品销售统计" is
    // a tool for most kinds, but with kind "2" it goes on to the application path as statistics of
    // "商品销售".
    if (kind != QLatin1String("2") && BuiltinToolNames().contains(name))
        return make(Launch::BuiltinTool, name, name);
    // Not done with forAdministrator because a logged-in user without the rights gets M10 here
    // instead of M3.
    if (name == QStringLiteral("组织机构")) {
        if (s.ready && s.administrator)
            return make(Launch::OrgUsers, name);
        return refuse(s.ready ? LaunchMessage::M10 : LaunchMessage::M8, name);
    }
    if (name == QStringLiteral("重新登录"))
        return make(Launch::ReLogin, name);
    if (name == QStringLiteral("锁定应用"))
        return whenReady(s.ready, Launch::Lock, LaunchMessage::M8, name);
    if (name == QStringLiteral("系统帮助"))
        return make(Launch::Help, name);

    // Any name left over is taken as an application title. The kind plays no part without a login.
    return s.ready ? applicationReady(name, kind, s, lookup, permitted) : applicationNotReady(name, lookup, permitted);
}

// Leaves row untouched when it returns false. Rows without a table are skipped throughout.
bool ChooseApplicationRow(const QList<AppEntry>& rows, const QString& kind, AppEntry& row)
{
    const QString wanted = kind == QLatin1String("1") || kind == QLatin1String("6") ? QStringLiteral("1")
                                                                                    : QStringLiteral("0");
    // Fallbacks noted during the search. They point into rows, which stays unchanged until the
    // function returns.
    const AppEntry* flagOne = nullptr;
    const AppEntry* anyTable = nullptr;
    for (const AppEntry& r : rows) {
        if (r.firstTable.trimmed().isEmpty())
            continue;
        if (r.flag == wanted) {
            row = r;
            return true;
        }
        if (!flagOne && r.flag == QLatin1String("1"))
            flagOne = &r;
        if (!anyTable)
            anyTable = &r;
    }
    // With kind "5" and usable rows flagged "3" and "1", no "0" is found, and the "1" row wins
    // although the "3" row comes first.
    if (const AppEntry* found = flagOne ? flagOne : anyTable) {
        row = *found;
        return true;
    }
    return false;
}

QString StatisticsCondition(const QString& rowFilter, const QString& deptField, const QString& group,
                            bool administrator, bool columnUsable)
{
    const QString filter = rowFilter.trimmed();
    // Administrators, and tables without a usable department column, get the row filter alone,
    // which may be empty.
    if (administrator || !columnUsable || deptField.trimmed().isEmpty())
        return filter;
    const QString condition = BracketName(deptField.trimmed()) + QLatin1Char('=') + QuotedStr(group);
    // Filter "a=1", column "dept" and group "X" give "a=1 and dept='X'"; an empty filter gives the
    // condition without a leading " and ".
    return filter.isEmpty() ? condition : filter + QStringLiteral(" and ") + condition;
}

// ---- External entries ----------------------------------------------------------------------------

ExternalDecision DecideExternalStart(const QString& storedPath, const QString& programDir, const FileFacts& files)
{
    ExternalDecision d;
    const QString path = storedPath.trimmed();
    if (path.isEmpty())
        return d;
    // Used for comparisons only; the targets keep the stored spelling, as file names may be
    // case-sensitive.
    const QString lower = path.toLower();

    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : lower.mid(dot);
    // Stored paths use "\"; below the program folder when that file exists.
    QString file = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The two parts are joined as they are, so programDir has to end with a separator.
    if (!programDir.isEmpty() && files.exists(programDir + file))
        file = programDir + file;
    // Goes by the extension alone: a missing media file still gives PlayMedia and not Missing, and
    // it is left to the player.
    if (isOneOf(extension, {".mid", ".wav", ".mp3", ".rmi"})) {
        d.start = ExternalStart::PlayMedia;
        d.target = file;
        return d;
    }
    // Addresses use the trimmed path rather than file, whose backslashes were replaced.
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))
        || lower.startsWith(QLatin1String("mailto:"))) {
        d.start = ExternalStart::OpenAddress;
        d.target = path;
        return d;
    }
    if (lower.startsWith(QLatin1String("www."))) {
        d.start = ExternalStart::OpenAddress;
        d.target = QStringLiteral("http://") + path;
        return d;
    }

    // Set before the existence test so that the message for a missing file can name it.
    d.target = file;
    if (!files.exists(file)) {
        d.start = ExternalStart::Missing;
        return d;
    }
    switch (files.executableKind(file)) {
    case ExecutableKind::Native:
        d.start = ExternalStart::RunProgram;
        // Keeps the final slash: "/opt/a/run" gives "/opt/a/". Without a slash, lastIndexOf
        // returns -1 and the folder is empty.
        d.workingFolder = file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
        break;
    case ExecutableKind::Launcher:
    case ExecutableKind::Windows:
        d.start = ExternalStart::Refused;
        break;
    case ExecutableKind::None:
        d.start = ExternalStart::OpenFile;
        break;
    }
    return d;
}

// Empty for every decision but Missing and Refused; a start that was tried and failed is worded by
// ExternalFailureText.
QString ExternalRefusalText(const ExternalDecision& decision)
{
    switch (decision.start) {
    case ExternalStart::Missing:
        return QStringLiteral("文件\"") + QDir::toNativeSeparators(decision.target) + QStringLiteral("\"不存在！");
    case ExternalStart::Refused:
        return QStringLiteral("\"") + QDir::toNativeSeparators(decision.target)
            + QStringLiteral("\"是可执行程序，不能在本系统中打开！");
    default:
        return {};
    }
}

QString ExternalFailureText(const ExternalDecision& decision)
{
    const QString target = QDir::toNativeSeparators(decision.target);
    switch (decision.start) {
    case ExternalStart::OpenAddress:
        return QStringLiteral(
                   "没能打开“%1”。\n已试过：交给桌面的默认浏览器打开，但桌面没有设定浏览器，或浏览器没有启动。")
            .arg(target);
    case ExternalStart::OpenFile:
        return QStringLiteral(
                   "没能打开文件“%1”。\n已试过：交给桌面为这类文件设定的程序打开，但桌面没有这样的程序，或它没有启动。")
            .arg(target);
    case ExternalStart::RunProgram:
        // Both values go into one arg call, so a "%2" inside the program's path is not taken for
        // the folder's place.
        return QStringLiteral("没能启动程序“%1”。\n已试过：在文件夹“%2”中启动它，但它没有启动。")
            .arg(target, QDir::toNativeSeparators(decision.workingFolder));
    default:
        return {};
    }
}
