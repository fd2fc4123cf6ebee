#include "shell/NavigatorModel.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/Dictionary.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"
#include "platform/sys/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;
using zel::db::Statement;

using namespace zel;

namespace {

QString columnText(const Statement& st, const QString& name)
{
    const int i = st.columnIndex(name);
    return i < 0 ? QString() : st.value(i).toString();
}

// The columns of a usys_system row that the navigator reads.
struct RegistryRow {
    QString id;
    QString child;
    QString parent;
    QString title; // trimmed
    QString firstTable;
    QString flag;
    QString exeFileName;
    QString owner;
    bool shareFlag = false;
    bool shareFlagRead = false;
};

// The rows under a parent code in display order. The statement is finished before the caller
// goes on, so that no reader stays open while the children are read.
QList<RegistryRow> rowsUnder(const QString& parent)
{
    Statement st = LibraryConnection().prepare(QStringLiteral(
                                                   "Select * from   usys_system where Parent=:hostid order by dispid"),
                                               Params{{QStringLiteral("hostid"), parent}});
    QList<RegistryRow> rows;
    while (st.step()) {
        RegistryRow r;
        r.id = columnText(st, QStringLiteral("ID")).trimmed();
        r.child = columnText(st, QStringLiteral("Child")).trimmed();
        r.parent = columnText(st, QStringLiteral("Parent")).trimmed();
        r.title = columnText(st, QStringLiteral("Apptitle")).trimmed();
        r.firstTable = columnText(st, QStringLiteral("FirstTable"));
        r.flag = columnText(st, QStringLiteral("Flag"));
        r.exeFileName = columnText(st, QStringLiteral("ExeFileName"));
        r.owner = columnText(st, QStringLiteral("Owner")).trimmed();
        const int share = st.columnIndex(QStringLiteral("ShareFlag"));
        if (share >= 0) {
            r.shareFlag = zel::db::storedTruth(st.value(share));
            r.shareFlagRead = true;
        }
        rows.append(r);
    }
    return rows;
}

// The rights an application starts with before its rights row is read.
TAppRights sharedRights(const RegistryRow& row)
{
    TAppRights rights;
    if (row.shareFlagRead)
        rights.Browse = rights.Update = row.shareFlag;
    return rights;
}

// Whether the user may see an application: the owner (compared with ownerName), the
// administrator, or browse or update rights.
bool userMaySee(const RegistryRow& row, const QString& ownerName)
{
    if (!row.owner.isEmpty() && row.owner.toUpper() == ownerName.trimmed().toUpper())
        return true;
    if (session().UserLevel == 0)
        return true;
    TAppRights rights = sharedRights(row);
    ReadModuleRights(row.id, rights);
    return rights.Browse || rights.Update;
}

// A tree code as the registry compares codes: letter case and trailing blanks do not count.
QString codeKey(const QString& code)
{
    QString key = code;
    while (!key.isEmpty() && key.back().isSpace())
        key.chop(1);
    return key.toUpper();
}

// A dictionary question about an application; an unreadable dictionary answers no.
template <typename Question>
bool ask(Question question, const QString& title)
{
    try {
        return question(title);
    } catch (const DbError&) {
        return false;
    }
}

class NavigationReader {
public:
    NavigatorPlan plan;

    void readLevel(const QString& parent)
    {
        if (!enter(parent))
            return;
        const QList<RegistryRow> rows = rowsUnder(parent);
        for (const RegistryRow& row : rows) {
            const NavigatorKind kind = NavigatorKindOf(row.firstTable, row.flag);
            if (kind == NavigatorKind::Directory) {
                addDirectory(row);
            } else if (userMaySee(row, session().CurrentUserName)) {
                addApplication(row, kind);
            }
            try {
                readLevel(row.child);
            } catch (const DbError&) {
                // A level that cannot be read is left out; the rest is still built.
            }
        }
    }

private:
    QSet<QString> visited_;   // tree codes whose rows were read
    QSet<QString> menuNames_; // names of the menu items made so far (upper case)

    bool enter(const QString& code)
    {
        const QString key = codeKey(code);
        if (visited_.contains(key))
            return false;
        visited_.insert(key);
        return true;
    }

    // "Menu" + the parent code when such an item exists, else empty (the top level).
    QString parentItem(const RegistryRow& row) const
    {
        const QString name = QStringLiteral("Menu") + row.parent;
        return menuNames_.contains(name.toUpper()) ? name : QString();
    }

    void addMenu(const NavigatorMenuEntry& entry)
    {
        plan.menu.append(entry);
        if (!entry.name.isEmpty())
            menuNames_.insert(entry.name.toUpper());
    }

    void addHeader(const QString& caption, int picture)
    {
        NavigatorHeader header;
        header.caption = caption;
        header.picture = picture;
        header.open = plan.headers.isEmpty();
        plan.headers.append(header);
    }

    void addDirectory(const RegistryRow& row)
    {
        // A folder whose picture was never chosen shows the folder.
        addHeader(row.title, ReadIconIndex(row.title, PictureFolder, PictureFolder));
        NavigatorMenuEntry item;
        item.name = QStringLiteral("Menu") + row.child;
        item.parentName = parentItem(row);
        item.caption = row.title;
        item.picture = item.parentName.isEmpty() ? PictureNone : PictureFolder;
        item.submenu = true;
        addMenu(item);
    }

    void addApplication(const RegistryRow& row, NavigatorKind kind)
    {
        NavigatorMenuEntry item;
        item.name = QStringLiteral("Menu") + row.child;
        item.parentName = parentItem(row);
        item.caption = row.title;
        item.kind = ModuleKind::OwnFlag;
        switch (kind) {
        case NavigatorKind::External:
            item.picture = ExternalEntryPicture(row.exeFileName, &item.iconFile);
            break;
        case NavigatorKind::BuiltinTool:
            item.picture = PictureTool;
            break;
        case NavigatorKind::FolderEntry:
            item.picture = PictureFolder;
            break;
        case NavigatorKind::TableWindow:
            item.picture = PictureTableWindow;
            break;
        case NavigatorKind::RecordForm:
            item.picture = PictureRecordForm;
            break;
        case NavigatorKind::Directory:
        case NavigatorKind::Other:
            item.picture = PictureNone;
            break;
        }
        // An entry with the folder picture opens nothing.
        item.opens = item.picture != PictureFolder;
        // The outlook button of an entry whose picture was never chosen shows its kind.
        const int kindPicture = item.picture == PictureOfFile ? PictureProgram : item.picture;

        const QString flag = row.flag.trimmed();
        const bool withWindows = flag == QLatin1String("0") || flag == QLatin1String("5");
        if (withWindows) {
            item.submenu = true;
            item.opens = false;
            item.picture = PictureFolder;
        }
        addMenu(item);

        if (plan.headers.isEmpty())
            addHeader(QStringLiteral("分组目录"), PictureFolder);
        NavigatorButton button;
        button.caption = row.title;
        button.picture = ReadIconIndex(row.title, kindPicture, kindPicture);
        button.tag = kind == NavigatorKind::External ? -1 : 0;
        // The outlook bar opens a record-form application as its table window.
        button.kind = flag == QLatin1String("0") ? ModuleKind::TableWindow : ModuleKind::OwnFlag;
        plan.headers.last().buttons.append(button);

        session().PermittedModules.append(row.title);

        if (withWindows)
            addWindowItems(item.name, row.title, flag == QLatin1String("0"));
    }

    // The submenu of an application with a record form: its table window (Flag "0" only), its
    // record form, and its code tables, value lists and statistics when the dictionary has any.
    void addWindowItems(const QString& parentName, const QString& title, bool withTableWindow)
    {
        auto add = [&](const QString& caption, int picture, const QString& kind) {
            NavigatorMenuEntry sub;
            sub.parentName = parentName;
            sub.caption = caption;
            sub.picture = picture;
            sub.opens = true;
            sub.kind = kind;
            addMenu(sub);
        };
        if (withTableWindow)
            add(title, PictureTableWindow, ModuleKind::TableWindow);
        add(title, PictureRecordForm, ModuleKind::RecordForm);
        if (ask(AppHasLookupFields, title))
            add(title + QStringLiteral("代码表"), PictureCodeTable, ModuleKind::CodeTables);
        if (ask(AppHasValueLists, title))
            add(title + QStringLiteral("列表"), PictureList, ModuleKind::ValueList);
        if (ask(AppHasCountFields, title))
            add(title + QStringLiteral("统计"), PictureStatistics, ModuleKind::Statistics);
    }
};

void readPermittedTree(const QString& parent, QSet<QString>& visited)
{
    const QString key = codeKey(parent);
    if (visited.contains(key))
        return;
    visited.insert(key);
    const QList<RegistryRow> rows = rowsUnder(parent);
    for (const RegistryRow& row : rows) {
        if (userMaySee(row, session().LoggedInUser))
            session().PermittedModules.append(row.title);
        try {
            readPermittedTree(row.child, visited);
        } catch (const DbError&) {
            // A level that cannot be read permits nothing; the rest of the list is still built.
        }
    }
}

// The extension of a stored path with its dot ("" when it has none).
QString extensionOf(const QString& path)
{
    const int dot = path.lastIndexOf(u'.');
    const int separator = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return dot > separator ? path.mid(dot) : QString();
}

} // namespace

NavigatorKind NavigatorKindOf(const QString& firstTable, const QString& flag)
{
    const QString table = firstTable.trimmed();
    const QString f = flag.trimmed();
    if (table.isEmpty() && f.isEmpty())
        return NavigatorKind::Directory;
    if (f == QLatin1String("2"))
        return NavigatorKind::External;
    if (f == QLatin1String("3"))
        return NavigatorKind::BuiltinTool;
    if (table.isEmpty())
        return NavigatorKind::FolderEntry;
    if (f == QLatin1String("1"))
        return NavigatorKind::TableWindow;
    if (f == QLatin1String("0"))
        return NavigatorKind::RecordForm;
    return NavigatorKind::Other;
}

int ExternalEntryPicture(const QString& exeFileName, QString* iconFile)
{
    const QString path = exeFileName.trimmed();
    const QString lower = path.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))
        || lower.startsWith(QLatin1String("www.")))
        return PictureWeb;
    const QString extension = extensionOf(path).toUpper();
    if (extension == QLatin1String(".HTM") || extension == QLatin1String(".HTML") || extension == QLatin1String(".MHT"))
        return PictureWeb;
    if (!path.isEmpty()) {
        const QString base = ProgramDir.isEmpty() ? QDir::currentPath() : ProgramDir;
        const QString native = zel::sys::nativePath(path, base);
        if (QFileInfo(native).isFile()) {
            if (iconFile)
                *iconFile = native;
            return PictureOfFile;
        }
    }
    return PictureProgram;
}

NavigatorPlan ReadNavigation()
{
    NavigationReader reader;
    reader.readLevel(QStringLiteral("0"));
    return reader.plan;
}

void BuildNavigationTree(const QString& parent)
{
    QSet<QString> visited;
    readPermittedTree(parent, visited);
}

bool ReadModuleRights(const QString& appId, TAppRights& rights)
{
    bool isNumber = false;
    const int id = appId.trimmed().toInt(&isNumber);
    const QVariant appIdValue = isNumber ? QVariant(id) : QVariant(appId);
    try {
        Statement st = LibraryConnection().prepare(
            QStringLiteral("select * from  usys_dispList where UserId=:UserID and AppId=:AppID"),
            Params{{QStringLiteral("UserID"), session().LoggedInUser}, {QStringLiteral("AppID"), appIdValue}});
        if (!st.step())
            return false;
        TAppRights read;
        read.Add = zel::db::storedTruth(st.value(QStringLiteral("addright")));
        read.Delete = zel::db::storedTruth(st.value(QStringLiteral("deleteright")));
        read.Browse = zel::db::storedTruth(st.value(QStringLiteral("browseRight")));
        read.Update = zel::db::storedTruth(st.value(QStringLiteral("updateRight")));
        read.Print = zel::db::storedTruth(st.value(QStringLiteral("printright")));
        read.Export = zel::db::storedTruth(st.value(QStringLiteral("exportright")));
        rights = read;
        return true;
    } catch (const DbError&) {
        try {
            CreateDispListTable();
        } catch (const DbError&) {
            // The rights stay as they were; the table cannot be made here either.
        }
        return false;
    }
}

int ReadIconIndex(const QString& title, int defaultIndex, int emptyIndex)
{
    try {
        Statement st = LibraryConnection().prepare(QStringLiteral(
                                                       "Select * from   usys_system  where Apptitle=:Apptitle  "),
                                                   Params{{QStringLiteral("Apptitle"), title}});
        if (!st.step())
            return defaultIndex;
        const QVariant value = st.value(QStringLiteral("IconIndex"));
        const QString stored = value.isNull() ? QString() : value.toString().trimmed();
        if (stored.isEmpty())
            return emptyIndex;
        bool ok = false;
        const int index = stored.toInt(&ok);
        return ok ? index : 1;
    } catch (const DbError&) {
        return 1;
    }
}

QString ChildCodeOfId(int id)
{
    Statement st = LibraryConnection().prepare(QStringLiteral("select * from usys_system  where id=:HostIndex"),
                                               Params{{QStringLiteral("HostIndex"), id}});
    return st.step() ? columnText(st, QStringLiteral("child")) : QString();
}

QStringList AcceleratedMenuCaptions(const QStringList& captions)
{
    QStringList result = captions;
    const int count = int(captions.size());
    int code = qMax(int('Y') - count, int('A'));
    for (int i = 1; i < count; ++i) {
        // E and F (the file menu's own letter) go to G, H (the help menu's) to I.
        if (code == 'E' || code == 'F')
            code = 'G';
        if (code == 'H')
            code = 'I';
        if (i <= 25)
            result[i] += QStringLiteral("(&") + QChar(code) + u')';
        else
            result[i] += QStringLiteral("(&") + QString::number(i - 25) + u')';
        ++code;
    }
    return result;
}
