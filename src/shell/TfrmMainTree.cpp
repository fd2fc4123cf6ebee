// The navigator tree and its editing by an administrator: folders, new applications, renaming with
// the references, deleting, moving by drag and drop, the order, the properties, the program and
// web entries, and the pictures of the outlook bar. Rows are addressed by id throughout.

#include "shell/TfrmMain.h"

#include "definition/DefinitionServices.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/CurrentApplication.h"
#include "library/directory/NavigatorEditing.h"
#include "library/directory/Users.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/NavigatorPictures.h"
#include "platform/ui/OutlookBar.h"
#include "shell/NavigatorModel.h"
#include "shell/NavigatorTree.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolBar>

using zel::db::DbError;
using zel::db::Field;

using namespace zel;

namespace {

TDBInfo NewTableDBInfo; // filled and used only by the new-table command

// The picture of a registry row in the tree, numbered as the navigator numbers them.
int nodePictureOf(const RegistryNode& n)
{
    // No default label here, so each enumerator has its own line. Directory and FolderEntry share
    // PictureFolder, the number nearestFolder and TreeView1DragDrop test to tell whether a node
    // can take children.
    switch (NavigatorKindOf(n.firstTable, n.flag)) {
    case NavigatorKind::Directory:
    case NavigatorKind::FolderEntry:
        return PictureFolder;
    case NavigatorKind::External: {
        const int picture = ExternalEntryPicture(n.exeFileName);
        // PictureOfFile means the entry's picture would come from the file itself; the tree draws
        // by number, so the program picture stands in. externalEntry makes the same replacement
        // for a node it adds or edits.
        return picture == PictureOfFile ? PictureProgram : picture;
    }
    case NavigatorKind::BuiltinTool:
        return PictureTool;
    case NavigatorKind::TableWindow:
        return PictureTableWindow;
    case NavigatorKind::RecordForm:
        return PictureRecordForm;
    case NavigatorKind::Other:
        return 4;
    }
    // Reached only by a value that matches none of the cases; without it such a value would leave
    // the function with no result.
    return 4;
}

// Judged by the ending alone, trimmed and in lower case, so "Song.MP3 " counts. The file is not
// opened and need not exist.
bool isMediaFile(const QString& path)
{
    const QString lower = path.trimmed().toLower();
    return lower.endsWith(QLatin1String(".mid")) || lower.endsWith(QLatin1String(".wav"))
        || lower.endsWith(QLatin1String(".mp3")) || lower.endsWith(QLatin1String(".rmi"));
}

// The path without the program folder in front of it.
QString withoutProgramDir(const QString& path)
{
    // The prefix is compared with case and cut by its length: with "C:/app/" as ProgramDir,
    // "C:/app/tools/x.exe" becomes "tools/x.exe". A path elsewhere, or an empty ProgramDir, leaves
    // the text as it is. TreeView1Click puts the folder in front again when it reads the entry.
    return !ProgramDir.isEmpty() && path.startsWith(ProgramDir) ? path.mid(ProgramDir.size()) : path;
}

// Walks the parents upwards from item. An item is not below itself, so callers that must exclude
// that case compare the two separately; a null item gives false.
bool isBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

// Builds a menu with one numbered entry for each navigator picture and calls chosen with the
// number picked. The menu belongs to parent. A null itemPrefix leaves the entries without object
// names; with a prefix, entry 3 of "iconmenux" is named "iconmenux3".
QMenu* pictureMenu(QWidget* parent, const char* name, const char* itemPrefix, std::function<void(int)> chosen)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < NavigatorPictureCount; ++i) {
        QAction* a = menu->addAction(NavigatorPicture(i), QString::number(i));
        if (itemPrefix)
            a->setObjectName(QString::fromLatin1(itemPrefix) + QString::number(i));
        a->setData(i);
        // The callback is captured by value because it runs long after this function has returned,
        // and the menu as context ends the connection when the menu goes.
        QObject::connect(a, &QAction::triggered, menu, Guarded([chosen, i] { chosen(i); }));
    }
    return menu;
}

} // namespace

// Builds the tree's context menu and the two picture menus, and hooks the tree's handlers to the
// methods below. Commands made through cmd are registered by name, which is how TreeView1Click
// later finds "EditExtApp" and "mnuMusic" to show or hide them.
void TfrmMain::createTreeMenus()
{
    auto cmd = [this](const char* name, const QString& caption, std::function<void()> handler) {
        return addCommand(name, caption, std::move(handler));
    };
    PopupMenuCenter = new QMenu(this);
    PopupMenuCenter->setObjectName(QStringLiteral("PopupMenuCenter"));
    PopupMenuCenter->addAction(cmd("N29", QStringLiteral("展开"), [this] { TreeView1->expandAll(); }));
    PopupMenuCenter->addAction(cmd("N30", QStringLiteral("折叠"), [this] { TreeView1->collapseAll(); }));
    PopupMenuCenter->addSeparator();
    QMenu* dir = PopupMenuCenter->addMenu(NavigatorPicture(PictureFolder), QStringLiteral("新建目录"));
    dir->menuAction()->setObjectName(QStringLiteral("Dir"));
    // A submenu's action comes from addMenu and not from cmd, so it is entered in actions_ by hand
    // to be found by name like the others.
    actions_.insert(QStringLiteral("Dir"), dir->menuAction());
    QAction* child = cmd("mkCDIR", QStringLiteral("子目录"), [this] { mkCDIRExecute(); });
    child->setToolTip(QStringLiteral("新建目录"));
    QAction* main = cmd("mkMDIR", QStringLiteral("主目录"), [this] { mkMDIRExecute(); });
    main->setToolTip(QStringLiteral("新建主目录"));
    dir->addActions({child, main});
    QMenu* apps = PopupMenuCenter->addMenu(QStringLiteral("新建应用"));
    apps->menuAction()->setObjectName(QStringLiteral("NewApp"));
    apps->addAction(cmd("NewForm", QStringLiteral("新建窗体(&N)..."), [this] { NewFormExecute(); }));
    apps->addAction(cmd("NewGrid", QStringLiteral("表格应用(&G)..."), [this] { NewGridExecute(); }));
    apps->addAction(cmd("NewExtApp", QStringLiteral("外部应用(&E)..."), [this] { NewExtAppExecute(); }));
    QAction* rename = cmd("RenameNode", QStringLiteral("重命名"), [this] { RenameNodeExecute(); });
    rename->setToolTip(QStringLiteral("编辑结点名称"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 renames only while the tree has the focus. A widget shortcut works only for a widget that
    // owns the action, hence the addAction on TreeView1 as well as on the menu.
    rename->setShortcutContext(Qt::WidgetShortcut);
    TreeView1->addAction(rename);
    PopupMenuCenter->addAction(rename);
    QAction* editExt = cmd("EditExtApp", QStringLiteral("编辑外部应用..."), [this] { EditExtAppClick(); });
    // Hidden until TreeView1Click meets a node whose picture number lies above PictureCodeTable.
    editExt->setVisible(false);
    PopupMenuCenter->addAction(editExt);
    PopupMenuCenter->addAction(cmd("Order", QStringLiteral("调整顺序..."), [this] { OrderClick(); }));
    PopupMenuCenter->addSeparator();
    PopupMenuCenter->addAction(cmd("deleteNode", QStringLiteral("删除"), [this] { deleteNodeExecute(); }));
    QAction* music = cmd("mnuMusic", QStringLiteral("设置为背景音乐"), [this] { mnuMusicClick(); });
    // Hidden until TreeView1Click finds a sound file behind the clicked entry.
    music->setVisible(false);
    PopupMenuCenter->addAction(music);
    QAction* open = cmd("N55", QStringLiteral("打开"), [this] { OpenModuleFromTree(); });
    open->setVisible(false);
    PopupMenuCenter->addAction(open);
    PopupMenuCenter->addAction(cmd("N28", QStringLiteral("刷新"), [this] {
        buildNavigation();
        NavigatorChanged = false;
    }));
    PopupMenuCenter->addAction(cmd("P2", QStringLiteral("属性(&P)..."), [this] { P2Click(); }));

    TreeView1->pressHandler = [this](const QPoint& pos, Qt::MouseButton button) {
        // The menu edits the registry, so it needs an administrator (UserLevel 0) and an open
        // library.
        if (session().UserLevel != 0 || !session().LibraryReady)
            return;
        // On an empty tree either button brings up the menu, since there is no node to press and
        // the first entry has to be created from here.
        if (TreeView1->topLevelItemCount() == 0 || button == Qt::RightButton)
            PopupMenuCenter->popup(pos);
    };
    TreeView1->dropHandler = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        // Set only when TreeView1DragDrop returns, so a move cut short by an exception is not
        // counted as done.
        bool moved = false;
        RunGuarded([&] { moved = TreeView1DragDrop(dragged, target); });
        return moved;
    };
    TreeView1->editedHandler = [this](QTreeWidgetItem* item, const QString& oldText, const QString& newText) {
        RunGuarded([&] { TreeView1Edited(item, oldText, newText); });
    };
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { OpenModuleFromTree(); }));
    connect(TreeView1, &NavigatorTree::enterPressed, this, Guarded([this] { OpenModuleFromTree(); }));
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView1Click(item); }));

    // The outlook pictures: a right click on a button offers IconMenu2, on a header IconMenu1 (the
    // headers' own menu, given to them by the navigator build).
    IconMenu2 = pictureMenu(this, "IconMenu2", "iconmenux",
                            [this](int picture) { SetOutlookIcon(outlookIconCaption_, picture); });
    IconMenu1 = pictureMenu(this, "IconMenu1", nullptr, [this](int picture) {
        // The header is asked for when a picture is chosen, not when the menu is built. A negative
        // group means no header was hit, and nothing is written.
        const int group = mxOutlookBarPro->contextGroup();
        if (group >= 0)
            SetOutlookIcon(mxOutlookBarPro->groupCaption(group), picture);
    });
    mxOutlookBarPro->viewport()->installEventFilter(this);
}

// Asks the stack which page is in front instead of keeping a flag, so the answer stays right when
// other code, such as ShowExternalSource, brings up another page.
bool TfrmMain::navigatorTreeShown() const
{
    return navigatorStack_->currentWidget() == TreeView1;
}

// Starts at the current node and climbs until it meets a folder; a selected folder is its own
// answer. Null means nothing is selected or no folder lies above, and callers then use the code
// "0", the top level.
QTreeWidgetItem* TfrmMain::nearestFolder() const
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    while (item && NavigatorTree::nodePicture(item) != PictureFolder)
        item = item->parent();
    return item;
}

// Works in two passes because a row may come before its parent: the first makes the nodes and
// indexes them by tree code, the second links them. Clearing deletes the old items, so no item
// pointer may be kept across this call.
void TfrmMain::FillNavigatorTree()
{
    TreeView1->clear();
    const QList<RegistryNode> nodes = ReadRegistryNodes();
    // Codes are put in upper case on both sides, here and in the lookup, so "a1" as parent finds
    // "A1" as child.
    QHash<QString, QTreeWidgetItem*> byCode; // the tree codes compared as the library compares them
    QList<QTreeWidgetItem*> items;
    for (const RegistryNode& n : nodes) {
        QTreeWidgetItem* item = NavigatorTree::makeNode(n.title, n.id, nodePictureOf(n));
        items.append(item);
        const QString code = n.child.toUpper();
        // A row without a code can't be a parent, and when two rows carry the same code the first
        // one gets the children.
        if (!code.isEmpty() && !byCode.contains(code))
            byCode.insert(code, item);
    }
    for (int i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem* item = items.at(i);
        // items runs parallel to nodes, so the same index gives the node of the row. A code that
        // no row carries gives null, and the row lands at the top level instead of being lost. In
        // a cycle of A under B and B under A, A is hung below B first; B then finds its parent A
        // already below it and goes to the top.
        QTreeWidgetItem* parent = byCode.value(nodes.at(i).parent.toUpper());
        // A parent code that leads back to the row itself (a cycle) puts it at the top level.
        if (parent && (parent == item || isBelow(parent, item)))
            parent = nullptr;
        if (parent)
            parent->addChild(item);
        else
            TreeView1->addTopLevelItem(item);
    }
    TreeView1->expandAll();
}

// Switches the navigator between the registry tree and the outlook bar. NavigatorChanged links the
// two directions: it gathers edits made while the tree is in front, and the way back rebuilds the
// bar only if there were some.
void TfrmMain::btnTreeClick()
{
    if (!navigatorTreeShown()) {
        // The tree shows every row of the registry: it is the administrator's.
        if (session().UserLevel != 0 || !DModule || !DModule->ADOConnection->isOpen())
            return;
        // A collapsed navigator is opened first, or the tree would come to the front unseen.
        if (ScrollBox1->isHidden())
            btnSize1Click();
        // Read afresh on each switch and before the page is shown, so the tree starts from the
        // registry as it is now.
        FillNavigatorTree();
        navigatorStack_->setCurrentWidget(TreeView1);
        {
            const QSignalBlocker quiet(usys_DataTable); // the tables' tree is no longer in front
            usys_DataTable->setChecked(false);
        }
        NavigatorChanged = false;
        action(QStringLiteral("N52"))->setCheckable(true);
        action(QStringLiteral("N52"))->setChecked(true);
        return;
    }
    navigatorStack_->setCurrentWidget(mxOutlookBarPro);
    action(QStringLiteral("N52"))->setChecked(false);
    // Lets the bar be painted before a rebuild that may take a moment.
    QCoreApplication::processEvents();
    if (NavigatorChanged)
        buildNavigation();
    NavigatorChanged = false;
}

// ---- Folders and new applications --------------------------------------------------------------

void TfrmMain::mkMDIRExecute()
{
    // The tree must be filled before the row is inserted: filled afterwards, it would read the new
    // row and the node added below would show it twice.
    if (!navigatorTreeShown())
        btnTreeClick();
    const int id = InsertFolderEntry(QStringLiteral("0"));
    QTreeWidgetItem* node = NavigatorTree::makeNode(QStringLiteral("新目录"), id, PictureFolder);
    TreeView1->addTopLevelItem(node);
    TreeView1->setCurrentItem(node);
    NavigatorChanged = true;
}

// Adds a folder below the nearest one, or at the top level when there is none. The row and the
// node must end up in the same place, so both follow the same code.
void TfrmMain::mkCDIRExecute()
{
    QTreeWidgetItem* folder = nearestFolder();
    QString code = QStringLiteral("0");
    if (folder)
        code = ChildCodeOfId(NavigatorTree::nodeId(folder)).trimmed();
    // A folder whose row has no code can't be named as a parent. The new folder then goes to the
    // top level, in the registry through "0" and in the tree through the test below.
    if (code.isEmpty())
        code = QStringLiteral("0");
    const int id = InsertFolderEntry(code);
    QTreeWidgetItem* node = NavigatorTree::makeNode(QStringLiteral("新目录"), id, PictureFolder);
    if (folder && code != QLatin1String("0")) {
        folder->addChild(node);
        folder->setExpanded(true);
    } else {
        TreeView1->addTopLevelItem(node);
    }
    TreeView1->setCurrentItem(node);
    NavigatorChanged = true;
}

void TfrmMain::NewFormExecute()
{
    CurAppTitle = QStringLiteral("创建数据窗口");
    // The new form opens with its design tool bar; every other opener leaves it hidden.
    ShowDesignToolbar = true;
    const bool opened = OpenDataWindow(CurAppTitle, true);
    ShowDesignToolbar = false;
    if (opened) {
        QCoreApplication::processEvents();
        // CurAppTitle is read again after the window has opened, so the title it holds by then is
        // the one permitted; the check keeps it from being listed twice.
        if (!session().PermittedModules.contains(CurAppTitle))
            session().PermittedModules.append(CurAppTitle);
        NavigatorChanged = true;
    }
}

void TfrmMain::NewGridExecute()
{
    // A table-window application over the table and fields of the application opened last.
    refreshOpenedFieldList();
    // The new application borrows table and fields from app_, so without a table there is nothing
    // to build on.
    if (app_.appTable.trimmed().isEmpty()) {
        ShowMessageBox(
            QStringLiteral(
                "没有可用的数据表：请先打开一个应用，或用“系统”菜单的“数据表”打开一个数据表，新表格将使用它的数据表！"),
            MessageIcon::Error);
        return;
    }
    // The entry is a copy of what app_ holds now. It has to stand on its own, because the window
    // closed below may go only after this method has returned.
    NewGridEntry e;
    e.table = NewFormTableName(app_.appTable, true, ProgramDir);
    e.fieldList = app_.fieldList;
    e.userName = session().CurrentUserName;
    e.shareFlag = app_.shareFlag;
    e.shortCut = app_.shortCut;
    e.extTable = appExtTable_;
    // One table window is open at a time and the new application opens in it: the open one
    // closes first (its questions may keep it).
    if (QPointer<TfrmDBGrid> open = frmDBGrid) {
        // Inside the MDI area the window sits in a frame, and it is the frame that must be closed;
        // a free window is its own frame.
        QWidget* frame = open->isMdiChild() ? open->parentWidget() : static_cast<QWidget*>(open);
        // Taken before closing, since the message below needs it when the window may no longer be
        // asked.
        const QString openTitle = open->windowTitle();
        if (!frame->close()) {
            ShowMessageBox(QStringLiteral("应用【") + openTitle + QStringLiteral("】没有关闭，表格应用没有建立。"),
                           MessageIcon::Information);
            return;
        }
        // The QPointer turns null if closing already deleted the window, and the entry is then
        // added at once. Otherwise destroyed triggers it, queued so that it runs from the event
        // loop and not from inside the destructor.
        if (open) {
            // The closed window goes with its deferred delete; the new one opens after it.
            connect(
                open, &QObject::destroyed, this, [this, e] { addGridApplication(e); }, Qt::QueuedConnection);
            return;
        }
    }
    addGridApplication(e);
}

// Registers the entry, adds its node and opens its window. It may be called directly or from the
// queued connection, so it looks up the target folder itself, by the selection at that moment.
void TfrmMain::addGridApplication(NewGridEntry e)
{
    CurAppTitle = QStringLiteral("创建数据窗口");
    ShowDesignToolbar = true;
    // A local object clears the flag on whichever way the method ends, an exception from the
    // registry included.
    struct ClearDesignToolbar {
        ~ClearDesignToolbar() { ShowDesignToolbar = false; }
    } clearDesignToolbar;
    NewTableDBInfo = TDBInfo();
    QTreeWidgetItem* folder = nearestFolder();
    QString code = QStringLiteral("0");
    if (folder) {
        const QString c = ChildCodeOfId(NavigatorTree::nodeId(folder)).trimmed();
        if (!c.isEmpty())
            code = c;
    }
    e.parent = code;
    const int id = InsertGridEntry(e);
    // The cursor is opened again after the insert because Table1 is searched for the new id below.
    openRegistryCursor();

    QTreeWidgetItem* node = NavigatorTree::makeNode(CurAppTitle, id, PictureTableWindow);
    if (folder && code != QLatin1String("0"))
        folder->addChild(node);
    else
        TreeView1->addTopLevelItem(node);
    TreeView1->setCurrentItem(node);
    // Added to the session's list so that the application just made counts as permitted; the check
    // prevents a second copy.
    if (!session().PermittedModules.contains(CurAppTitle))
        session().PermittedModules.append(CurAppTitle);
    NavigatorChanged = true;
    QCoreApplication::processEvents();
    try {
        // The window opens for the new application as its own row says, not for the one its
        // table came from.
        if (Table1->locate(QStringLiteral("ID"), {id})) {
            const ApplicationRow row = ReadApplicationRow(*Table1, CurAppTitle, QStringLiteral("1"));
            // app_ must take over the new row before the window opens, since OpenApplication is
            // given app_.
            takeApplication(row);
            ActionToolBar2->setVisible(true);
            if (OpenApplication(app_, row.firstTable, QString()) && frmDBGrid)
                tableWindowOpened();
        }
    } catch (const std::exception&) {
        // The new application is registered; the window may be opened later.
    }
    // The bar was shown ahead of the opening. What decides now is whether a data window is really
    // there, also after a failure was caught above.
    ActionToolBar2->setVisible(activeDataWindow() != nullptr);
}

void TfrmMain::NewExtAppExecute()
{
    externalEntry(true);
}

void TfrmMain::EditExtAppClick()
{
    externalEntry(false);
}

// Shared by creating and editing. Creating starts with empty fields and inserts a row; editing
// starts with the selected node's text and LastProgramFile, which TreeView1Click sets, and updates
// the row by id. A cancelled dialog leaves both registry and tree untouched.
void TfrmMain::externalEntry(bool creating)
{
    QTreeWidgetItem* selected = TreeView1->currentItem();
    if (!creating && !selected)
        return;
    QString title = creating ? QString() : selected->text(0);
    QString file = creating ? QString() : LastProgramFile;
    if (EditToolEntry(title, file, true) != ModalResultOk)
        return;
    title = title.trimmed();
    file = file.trimmed();
    const bool web = (!title.isEmpty() && file.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        || file.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
    // A program must have a title and exist on disk at this moment. Input that is neither a web
    // address nor such a file ends the command with nothing stored.
    const bool program = !web && !title.isEmpty() && QFileInfo::exists(file);
    if (!web && !program)
        return;
    // Only a new entry is checked for a title already in use; an edited one would find its own
    // row.
    if (creating) {
        const int found = LibraryConnection()
                              .scalar(QStringLiteral("select count(*) from usys_system where AppTitle=:HostTitle"),
                                      {{QStringLiteral("HostTitle"), title}})
                              .toInt();
        if (found > 0) {
            ShowMessageBox(QStringLiteral("已存在相同应用程序名,请检查!"), MessageIcon::Warning);
            return;
        }
    }
    QCoreApplication::processEvents();
    int picture = web ? PictureWeb : ExternalEntryPicture(file);
    if (picture == PictureOfFile)
        picture = PictureProgram;
    // Only the registry gets the shortened path; file keeps the full one for LastProgramFile.
    const QString stored = withoutProgramDir(file);
    if (creating) {
        QTreeWidgetItem* folder = nearestFolder();
        QString code = QStringLiteral("0");
        if (folder) {
            try {
                const QString c = ChildCodeOfId(NavigatorTree::nodeId(folder)).trimmed();
                if (!c.isEmpty())
                    code = c;
            } catch (const DbError&) {
                // The entry goes to the top level.
            }
        }
        // code places the entry under its folder, while NextChildCode supplies the entry's own
        // code.
        const int id = InsertProgramEntryId(stored, title, code, NextChildCode());
        QTreeWidgetItem* node = NavigatorTree::makeNode(title, id, picture);
        if (folder && code != QLatin1String("0"))
            folder->addChild(node);
        else
            TreeView1->addTopLevelItem(node);
        if (!session().PermittedModules.contains(title))
            session().PermittedModules.append(title);
    } else {
        RenameApplicationFile(NavigatorTree::nodeId(selected), title, stored);
        // The role holds the number and the icon the drawing; both change together so that they
        // keep agreeing.
        selected->setData(0, NavigatorNode::PictureRole, picture);
        selected->setIcon(0, NavigatorPicture(picture));
        LastProgramFile = file;
    }
    openRegistryCursor();
    NavigatorChanged = true;
}

// ---- Renaming, deleting, moving, order ----------------------------------------------------------

void TfrmMain::RenameNodeExecute()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    // Only opens the editor. The outcome arrives later in TreeView1Edited through editedHandler,
    // so the flag set next may cost a needless rebuild if the name stays the same.
    TreeView1->editNode(item);
    NavigatorChanged = true;
}

// Takes the finished edit to the registry and then brings the node into line with the result: the
// old text returns on a duplicate, an unchanged or empty name or an exception, and the trimmed new
// title stays on success.
void TfrmMain::TreeView1Edited(QTreeWidgetItem* item, const QString& oldText, const QString& newText)
{
    const QString title = newText.trimmed();
    auto restore = [&](const QString& text) {
        // setText makes the tree emit itemChanged; blocked, the correction can't be taken for
        // another edit.
        const QSignalBlocker block(TreeView1);
        item->setText(0, text);
        item->setToolTip(0, text);
    };
    RenameResult result = RenameResult::Unchanged;
    try {
        // A name of blanks only is never sent to the registry and counts as unchanged.
        result = title.isEmpty() ? RenameResult::Unchanged : RenameNavigatorEntry(NavigatorTree::nodeId(item), title);
    } catch (...) {
        // Nothing was renamed: the node keeps its name and the failure is shown.
        restore(oldText);
        throw;
    }
    switch (result) {
    case RenameResult::Duplicate:
        ShowMessageBox(QStringLiteral("应用已经存在,修改错误!"), MessageIcon::Error);
        restore(oldText);
        return;
    case RenameResult::Unchanged:
        restore(oldText);
        return;
    case RenameResult::Renamed:
        break;
    }
    item->setData(0, NavigatorNode::TitleRole, title);
    // Despite its name, restore here writes the accepted title, so "  Sales " typed by the user
    // shows as "Sales".
    restore(title);
    // The title is exchanged in place to keep the application permitted under its new name. One
    // that was not in the list is not added by renaming.
    const qsizetype at = session().PermittedModules.indexOf(oldText);
    if (at >= 0)
        session().PermittedModules[at] = title;
    // A cursor that is open still holds the old title and is opened again; a closed one is left
    // closed.
    if (Table1->isActive())
        openRegistryCursor();
    NavigatorChanged = true;
}

// Deletes the selected entry after a question, but only if nothing lies below it, in the tree or
// in the registry.
void TfrmMain::deleteNodeExecute()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    const QString title = item->text(0);
    const int id = NavigatorTree::nodeId(item);
    // Rows below it in the registry count as well as the nodes below it.
    RegistryNode row;
    bool hasChildren = item->childCount() > 0;
    if (!hasChildren && ReadRegistryNode(id, row) && !row.child.isEmpty()) {
        // A row whose parent code is its own code turns up among its own children. It is skipped
        // by id, or it could never be deleted.
        for (const ChildEntry& c : ChildEntries(row.child))
            if (c.id != id)
                hasChildren = true;
    }
    if (hasChildren) {
        ShowMessageBox(QStringLiteral("该结点包含子结点，请先删除其子结点后，再对其进行删除！"), MessageIcon::Error);
        return;
    }
    // Folders and picture 4, the number nodePictureOf gives to other kinds, are asked about by
    // title alone; the rest are named as a table or a form.
    const int picture = NavigatorTree::nodePicture(item);
    const QString question = picture == PictureFolder || picture == 4
        ? QStringLiteral("是否确定要删除:[") + title + QStringLiteral("]?")
        : QStringLiteral("是否确定要删除")
            + (picture == PictureTableWindow ? QStringLiteral("数据表格") : QStringLiteral("数据窗体"))
            + QStringLiteral(":[") + title + QStringLiteral("]?");
    if (QMessageBox::question(this, QStringLiteral("系统提示"), question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    WriteLog(QStringLiteral("删除"), title);
    // The registry comes first: if this throws, the node stays in the tree. Deleting the item
    // afterwards also takes it out of the tree.
    DeleteApplication(id);
    delete item;
    NavigatorChanged = true;
}

// Returns true only when both the registry and the tree have been changed. The refusals come
// before the question, so the user is asked only about a move that can be made.
bool TfrmMain::TreeView1DragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    if (session().UserLevel != 0 || !dragged)
        return false;
    // Refused without a word: no target, itself, its own folder, out of a record form, into its
    // own subtree, or onto anything but a folder.
    if (!target || target == dragged || target == dragged->parent())
        return false;
    if (NavigatorTree::nodePicture(dragged->parent()) == PictureRecordForm)
        return false;
    // A node moved into its own subtree would lose its link to the root together with everything
    // below it.
    if (isBelow(target, dragged))
        return false;
    if (NavigatorTree::nodePicture(target) != PictureFolder)
        return false;
    if (QMessageBox::question(this, QStringLiteral("确认信息"), QStringLiteral("是否确认要移动该节点?"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    // The target folder is the first argument and the moved entry the second. An exception here
    // leaves the tree as it was.
    MoveApplication(NavigatorTree::nodeId(target), NavigatorTree::nodeId(dragged));
    // The node must leave its old place first, as addChild ignores an item that still has a
    // parent.
    if (QTreeWidgetItem* parent = dragged->parent())
        parent->removeChild(dragged);
    else
        TreeView1->takeTopLevelItem(TreeView1->indexOfTopLevelItem(dragged));
    target->addChild(dragged);
    target->setExpanded(true);
    // Taking the node out moved the selection elsewhere, so it is set back on the moved node.
    TreeView1->setCurrentItem(dragged);
    NavigatorChanged = true;
    return true;
}

void TfrmMain::OrderClick()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    // A cancelled dialog leaves the navigation and the flag as they are.
    if (ShowModuleOrder(NavigatorTree::nodeId(item)) == ModalResultOk) {
        buildNavigation();
        NavigatorChanged = true;
    }
}

// ---- Properties, clicks, music ------------------------------------------------------------------

void TfrmMain::P2Click()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    const int picture = NavigatorTree::nodePicture(item);
    if (!item || picture == PictureFolder)
        return;
    CurAppTitle = item->text(0);
    // The flag follows from the picture: "1" for a table window, "0" for numbers below
    // PictureStatistics, "2" for the rest. It only serves the search by title below.
    const QString flag = picture == PictureTableWindow ? QStringLiteral("1")
        : picture < PictureStatistics                  ? QStringLiteral("0")
                                                       : QStringLiteral("2");
    // Besides finding the entry, this places Table1 on its row, from which the next statement
    // reads the id. Title and flag are tried only when the id is not found.
    if (!Table1->locate(QStringLiteral("ID"), {NavigatorTree::nodeId(item)}) && !locateApp(CurAppTitle, flag))
        return;
    ShowAppProperty(CurAppTitle, int(Table1->fieldByName(QStringLiteral("ID"))->asInteger()),
                    picture != PictureTableWindow);
    openRegistryCursor();
}

// A single click opens a built-in tool at once; for other nodes it only prepares the menu, the
// tooltip and LastProgramFile, and opening is left to a double click or Enter.
void TfrmMain::TreeView1Click(QTreeWidgetItem* item)
{
    if (!item || (frmDBGrid && frmDBGrid->GridWindowActive))
        return;
    // Hidden before anything is known about the node, so the returns below can't leave the entry
    // over from an earlier click.
    action(QStringLiteral("mnuMusic"))->setVisible(false);
    const int picture = NavigatorTree::nodePicture(item);
    if (picture == PictureTool) {
        CurAppTitle = item->text(0);
        OpenBuiltinTool(item->text(0));
        return;
    }
    action(QStringLiteral("EditExtApp"))->setVisible(picture > PictureCodeTable);
    if (picture <= PictureCodeTable) {
        TreeView1->setToolTip(QString());
        return;
    }
    // The search moves Table1 to the row, and the Flag is then read from that row, so only a real
    // external entry gets past.
    if (!locateApp(item->text(0), QStringLiteral("2")) || table1Text("Flag").trimmed() != QLatin1String("2"))
        return;
    QString file = table1Text("ExeFileName").trimmed();
    // A stored path such as "tools/x.exe" is first tried below the program folder. If nothing is
    // there, the text is used as stored, which also keeps web addresses whole.
    if (!file.isEmpty() && QFileInfo::exists(ProgramDir + file))
        file = ProgramDir + file;
    TreeView1->setToolTip(file);
    // Kept for later commands: EditExtAppClick offers this path for editing and mnuMusicClick
    // stores it.
    LastProgramFile = file;
    action(QStringLiteral("mnuMusic"))->setVisible(isMediaFile(file));
}

void TfrmMain::mnuMusicClick()
{
    // Only the setting is written here. The file is the one from the last click on an external
    // entry, without the program folder, so the setting holds if that folder moves.
    settings::ControlMusic.write(*SettingsIni, withoutProgramDir(LastProgramFile));
}

void TfrmMain::SetOutlookIcon(const QString& caption, int picture)
{
    // No caption means no button or header was picked, and no row could be meant.
    if (caption.isEmpty())
        return;
    // Rows are matched by title, so entries sharing the caption get the same picture.
    LibraryConnection().execute(QStringLiteral("update usys_system  set IconIndex=:Index where Apptitle=:Apptitle "),
                                {{QStringLiteral("Index"), picture}, {QStringLiteral("Apptitle"), caption}});
    // The bar shows the new picture only after it is built again from the registry.
    buildNavigation();
}
