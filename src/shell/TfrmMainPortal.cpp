// The portal page over the main window's client area, its address bar and its links as commands.
// Favourites, typed addresses and the browser's start page are kept in "ini\zel2000.ini"
// ([Favorites] caption=address, a key "folder\caption" in a folder; [TypedURLs] url1..url25;
// [Main] Start Page) in place of the browser settings of the Windows user.

#include "shell/TfrmMain.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/AppRegistry.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/query/Conditions.h"
#include "platform/db/Table.h"
#include "platform/sys/Paths.h"
#include "platform/text/IniFile.h"
#include "recordform/RecordFormServices.h"
#include "shell/PortalFavorites.h"
#include "shell/PortalLinks.h"
#include "shell/PortalView.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

using namespace zel;

namespace {

// AddressFindClick treats this text like an empty line: it only moves the focus there and runs
// nothing.
const QString AddressPrompt = QStringLiteral("输入模块名称或网页地址");
const QString TypedSection = QStringLiteral("TypedURLs");
const QString FavoritesSection = QStringLiteral("Favorites");
// The browser's start page ("Internet首页"), beside the favourites and typed addresses.
const QString BrowserMainSection = QStringLiteral("Main");
const QString BrowserStartPageKey = QStringLiteral("Start Page");
// Bounds both the reading of url1 to url25 in createPortal and their rewriting in
// AddressFindClick, so the two loops agree on the keys.
constexpr int TypedCount = 25;

// Keeps a child the size of its parent.
class FillParent : public QObject {
public:
    // Owned by the child, so the filter goes when the child does. It reacts to later resizes only,
    // so the creator sets the first geometry itself.
    FillParent(QWidget* child, QWidget* parent) : QObject(child), child_(child) { parent->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because the filter is installed on a QWidget alone. The rectangle is
        // taken in the parent's own coordinates, as a child's geometry needs.
        if (event->type() == QEvent::Resize)
            child_->setGeometry(static_cast<QWidget*>(watched)->rect());
        // The event is only observed; the parent still handles its own resize.
        return false;
    }

private:
    QWidget* child_;
};

// Enter in the address line runs what was typed, listed or not: the editable combo box itself
// reports Enter (as `activated`) only for the text of one of its items. The combo box has the
// focus and hands its keys to its editor directly, past the editor's filters, so both are watched.
class EnterRuns : public QObject {
public:
    // The combo box must be editable before this is built, because lineEdit() is null until then.
    EnterRuns(QComboBox* combo, std::function<void()> run) : QObject(combo), run_(std::move(run))
    {
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Returning true afterwards swallows the key. Otherwise the combo box could also report
        // Enter as `activated` for a listed text, and the same address would run twice.
        run_();
        return true;
    }

private:
    std::function<void()> run_;
};

} // namespace

void TfrmMain::createPortal()
{
    WebPanel = new PortalView(mdiArea());
    // FillParent acts on the next resize only, so the first size is set here.
    WebPanel->setGeometry(mdiArea()->rect());
    new FillParent(WebPanel, mdiArea());
    WebPanel->hide();
    // The portal shows only while no window is open in the client area: an external source's
    // table window opens there as an MDI child and would otherwise lie under the page.
    connect(mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // With no active window the pointer is null and the page is left as it is; the navigation
        // commands show it again themselves.
        if (w)
            WebPanel->hide();
    });
    // The panel asks this before following a link: true lets it navigate, false stops it. `go`
    // starts as true, so a guarded call that ends without an answer leaves the navigation to the
    // panel.
    WebPanel->linkHandler = [this](const QUrl& url, bool local) {
        bool go = true;
        RunGuarded([&] { go = WebBrowser1BeforeNavigate(url, local); });
        return go;
    };
    connect(WebPanel, &PortalView::pageLoaded, this, [this] { LinksActive = true; });
    connect(WebPanel, &PortalView::statusTextChanged, this, [this](const QString& text) {
        QString shown = text;
        if (!shown.contains(QLatin1String("http://"))) {
            shown = shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1);
            shown = shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1);
        }
        BrowserStatusText = shown.isEmpty() ? text : shown;
    });

    ToolBar2 = new QToolBar(QStringLiteral("地址及功能栏"), this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    // A row of its own under the main tool bar, above the table commands: the address line stays
    // whole while a table window shows those commands.
    insertToolBar(ActionToolBar2, ToolBar2);
    // The break goes before ActionToolBar2, which therefore starts the next row beneath this bar.
    insertToolBarBreak(ActionToolBar2);
    auto* label = new QLabel(QStringLiteral("地址(&D:)"), ToolBar2);
    ToolBar2->addWidget(label);
    URLs = new QComboBox(ToolBar2);
    URLs->setObjectName(QStringLiteral("URLs"));
    URLs->setEditable(true);
    // Keeps the combo box from adding entered text by itself. AddressFindClick decides what joins
    // the list, and adds an address only if it is not there yet.
    URLs->setInsertPolicy(QComboBox::NoInsert);
    URLs->setMinimumWidth(320);
    // Built-in command names. None contains a dot, slash or backslash, so AddressFindClick never
    // stores them among the typed addresses.
    URLs->addItems({QStringLiteral("重新登录"), QStringLiteral("锁定应用"), QStringLiteral("启动界面"),
                    QStringLiteral("界面风格"), QStringLiteral("系统设置"), QStringLiteral("数据字典"),
                    QStringLiteral("用户管理"), QStringLiteral("更改密码"), QStringLiteral("数据导入"),
                    QStringLiteral("数据导出"), QStringLiteral("在线用户"), QStringLiteral("操作日志"),
                    QStringLiteral("系统备份"), QStringLiteral("外部数据源")});
    // Empty slots are skipped, since AddressFindClick writes empty strings to the slots it does
    // not need.
    for (int i = 1; i <= TypedCount; ++i) {
        const QString typed = SettingsIni->readString(TypedSection, QStringLiteral("url%1").arg(i));
        if (!typed.isEmpty())
            URLs->addItem(typed);
    }
    // Valid only after setEditable(true), which creates the editor.
    AddressEdit = URLs->lineEdit();
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    AddressEdit->setPlaceholderText(QStringLiteral("选择或输入模块名称，网页地址"));
    AddressEdit->setToolTip(QStringLiteral("地址及功能栏"));
    // Adding items to an empty combo box selects the first one. Clearing the selection starts the
    // line empty, so that the placeholder shows.
    URLs->setCurrentIndex(-1);
    label->setBuddy(URLs);
    ToolBar2->addWidget(URLs);
    // textEdited fires for the user's typing but not for setEditText, so addresses put there by
    // code do not count as typed. The mark -1 reaches DecidePortalLink as addressTyped.
    connect(AddressEdit, &QLineEdit::textEdited, this, [this] { AddressEditTag = -1; });
    new EnterRuns(URLs, Guarded([this] {
                      AddressEditTag = -1;
                      AddressFindClick();
                  }));
    // An item picked from the list runs at once (Enter never reaches the combo box: above).
    connect(URLs, &QComboBox::activated, this, Guarded([this] { AddressFindClick(); }));

    // Makes one action of the bar, with its handler wrapped in Guarded. The returned action lets
    // the caller attach a menu. ToolBar2 must exist before the first call.
    auto tool = [this](const char* name, const QString& hint, QStyle::StandardPixmap icon, std::function<void()> f) {
        auto* a = new QAction(style()->standardIcon(icon), hint, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, Guarded(std::move(f)));
        ToolBar2->addAction(a);
        return a;
    };
    tool("AddressFind", QStringLiteral("运行"), QStyle::SP_ArrowForward, [this] { AddressFindClick(); });
    // "常用资源": the desktop programs of the tools menu.
    auto* computer = new QMenu(this);
    computer->setObjectName(QStringLiteral("Computer"));
    // These are existing actions looked up by name, not copies, so their state is shared with
    // wherever else they appear. A name without an action is passed over.
    for (const char* name : {"Computer", "Action98", "Action99", "ExtProgram", "Action100", "Action101", "Action102",
                             "Action106", "Action103", "Action104"})
        if (QAction* a = action(QString::fromLatin1(name)))
            computer->addAction(a);
    // The handler is empty because InstantPopup opens the menu on a click instead of triggering
    // the action.
    QAction* myComputer = tool("myComputer", QStringLiteral("常用资源"), QStyle::SP_ComputerIcon, [] {});
    myComputer->setMenu(computer);
    if (auto* b = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(myComputer)))
        b->setPopupMode(QToolButton::InstantPopup);
    tool("Home", QStringLiteral("主页面"), QStyle::SP_DirHomeIcon, [this] { HomeClick(); });
    // Runs the text now in the address line, or the home address if the line is empty.
    tool("ToolButton11", QStringLiteral("刷新"), QStyle::SP_BrowserReload, [this] { NavigatePortal(); });
    QAction* open = tool("ToolButton4", QStringLiteral("打开页面"), QStyle::SP_DialogOpenButton,
                         [this] { ToolButton4Click(); });
    auto* popupIESet = new QMenu(this);
    popupIESet->setObjectName(QStringLiteral("popupIESet"));
    popupIESet->addAction(QStringLiteral("进入开始页"), this, Guarded([this] { HomeClick(); }));
    popupIESet->addAction(QStringLiteral("打开Internet首页"), this, Guarded([this] { N72Click(); }))
        ->setObjectName(QStringLiteral("N72"));
    popupIESet->addSeparator();
    QMenu* start = popupIESet->addMenu(QStringLiteral("设置为开始页"));
    QAction* n74 = start->addAction(QStringLiteral("设置为开始页"), this, Guarded([this] { N74Click(); }));
    n74->setToolTip(QStringLiteral("设置显示页为系统开始页"));
    QAction* n75 = start->addAction(QStringLiteral("默认开始页"), this, Guarded([this] { N75Click(); }));
    n75->setToolTip(QStringLiteral("确省页为系统开始页"));
    QAction* n73 = popupIESet->addAction(QStringLiteral("设置为Internet首页"), this, Guarded([this] { N73Click(); }));
    n73->setObjectName(QStringLiteral("N73"));
    n73->setToolTip(QStringLiteral("当前页设置为Internet首页"));
    open->setMenu(popupIESet);
    // In this mode the button itself opens the file dialog and only its arrow opens the menu.
    if (auto* b = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(open)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    // The setting is read once here. When it is off, no menu is built, which is the case
    // FillFavorites tests for at its start.
    if (settings::ControlFavorites.read(*SettingsIni)) {
        PopupMenuFavorites = new QMenu(QStringLiteral("收藏夹"), this);
        PopupMenuFavorites->setObjectName(QStringLiteral("PopupMenuFavorites"));
        FillFavorites();
        QAction* fav = tool("ToolButton5", QStringLiteral("收藏夹"), QStyle::SP_DirLinkIcon, [] {});
        fav->setMenu(PopupMenuFavorites);
        if (auto* b = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(fav)))
            b->setPopupMode(QToolButton::InstantPopup);
    }
    auto* ie = new QAction(QStringLiteral("浏览器"), this);
    ie->setObjectName(QStringLiteral("IE"));
    connect(ie, &QAction::triggered, this, Guarded([this] { HomeClick(); }));
    auto* web = new QAction(QStringLiteral("Web控制页"), this);
    web->setObjectName(QStringLiteral("webControl"));
    connect(web, &QAction::triggered, this, Guarded([this] { webControlExecute(); }));
    // The menu is found by its caption, mnemonic included. If that caption changes, this text must
    // change too, or both actions silently stay out of the menu.
    for (QAction* top : ActionMainMenuBar1->actions())
        if (top->menu() && top->text() == QStringLiteral("系统(&S)"))
            top->menu()->addActions({ie, web});
    // Hiding the bar does not remove URLs, which the navigation methods go on reading and writing.
    ToolBar2->setVisible(settings::ControlAddress.read(*SettingsIni));

    // The load is only queued here; it runs from the event loop, after this method has finished.
    if (settings::ControlWebOpen.read(*SettingsIni))
        RequestPortalPage();
}

void TfrmMain::FillFavorites()
{
    if (!PopupMenuFavorites)
        return;
    // This removes the "add" entry as well, so the whole menu is rebuilt on each call.
    PopupMenuFavorites->clear();
    QAction* add = PopupMenuFavorites->addAction(QStringLiteral("添加到收藏夹"), this,
                                                 Guarded([this] { AddFavoriteExecute(); }));
    add->setObjectName(QStringLiteral("AddFavorite"));
    PopupMenuFavorites->addSeparator();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon pageIcon = style()->standardIcon(QStyle::SP_FileLinkIcon);
    // A std::function so that the lambda can call itself for subfolders. Within each folder the
    // subfolders come before the pages.
    std::function<void(QMenu*, const FavoriteFolder&)> fill = [&](QMenu* menu, const FavoriteFolder& folder) {
        for (const FavoriteFolder& sub : folder.folders)
            fill(menu->addMenu(folderIcon, sub.name), sub);
        // keys and captions run in parallel: the key finds the address in the settings, the
        // caption with the same index is shown.
        for (qsizetype i = 0; i < folder.keys.size(); ++i) {
            // Read while the menu is filled and captured by value, so a changed address takes
            // effect only at the next FillFavorites.
            const QString address = SettingsIni->readString(FavoritesSection, folder.keys.at(i));
            QAction* a = menu->addAction(pageIcon, FavoriteMenuCaption(folder.captions.at(i)), this,
                                         Guarded([this, address] {
                                             // Set before NavigatePortal, which writes
                                             // PortalAddress back into the address line after
                                             // navigating; otherwise the line would show the
                                             // previous address.
                                             PortalAddress = address;
                                             URLs->setEditText(address);
                                             NavigatePortal();
                                             WebPanel->show();
                                             WebPanel->raise();
                                         }));
            a->setToolTip(address);
            a->setStatusTip(address);
        }
    };
    fill(PopupMenuFavorites, ArrangeFavorites(SettingsIni->readSection(FavoritesSection)));
}

// Returns the settings key of the favourite, whether new or already kept. The result is empty when
// there is no address or the file cannot be written.
QString TfrmMain::AddFavoriteExecute()
{
    // The page shown, else the address last run.
    QString address = WebPanel->currentUrl().toString(QUrl::PreferLocalFile);
    if (address.isEmpty())
        address = PortalAddress.trimmed();
    if (address.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有可以收藏的网页。"), MessageIcon::Information);
        return {};
    }
    // Duplicates are recognised by the exact address, not the caption: a page kept under another
    // caption gives back that key and nothing is written.
    const QStringList keys = SettingsIni->readSection(FavoritesSection);
    for (const QString& key : keys)
        if (SettingsIni->readString(FavoritesSection, key) == address)
            return key; // kept already
    const QString key = NewFavoriteKey(WebPanel->currentTitle(), address, keys);
    if (!SettingsIni->writeString(FavoritesSection, key, address)) {
        ShowMessageBox(QStringLiteral("设置文件") + SettingsIni->fileName()
                           + QStringLiteral("无法写入，网页未能收藏。"),
                       MessageIcon::Error);
        return {};
    }
    // Only after a successful write, since the menu is filled from the settings.
    FillFavorites();
    return key;
}

void TfrmMain::RequestPortalPage(bool byUser)
{
    // Waits until the current handler has returned, so in HomeClick the panel is shown before the
    // load begins. The guard sits inside the timer call because the caller's own guard has ended
    // by then. With `this` as context, a destroyed window drops the call.
    QTimer::singleShot(0, this, [this, byUser] { RunGuarded([this, byUser] { loadPortalPage(byUser); }); });
}

// Picks the start page: the HttpAddress setting if it has one, else the first existing page file
// of the program folder, else ProductSiteAddress. The result becomes both the current and the home
// address.
void TfrmMain::loadPortalPage(bool byUser)
{
    QString candidate = ProgramDir + QStringLiteral("web/index.html");
    // Tried in this order, the first existing file winning; web/index.html remains as the last
    // choice.
    for (const char* name : {"index.htm", "index.html", "web/index.htm"}) {
        const QString file = zel::sys::nativePath(QString::fromLatin1(name), ProgramDir);
        if (QFileInfo(file).isFile()) {
            candidate = file;
            break;
        }
    }
    QString address = settings::HttpAddress.read(*SettingsIni);
    if (address.isEmpty())
        address = candidate;
    // A relative setting is looked up in the program folder: "web/a.htm" becomes the full path if
    // that file exists. This reads back what N74Click stores in shortened form.
    const QString below = zel::sys::nativePath(address, ProgramDir);
    if (!QFileInfo(address).isAbsolute() && QFileInfo(below).isFile())
        address = below;
    // Catches a setting that names no file as well as a program folder without any of the page
    // files. Anything containing "http" passes as a web address.
    if (!QFileInfo(address).isFile() && !address.contains(QLatin1String("http")))
        address = ProductSiteAddress;
    PortalAddress = address;
    PortalHomeAddress = address;
    URLs->setEditText(address);
    WebPanel->show();
    WebPanel->raise();
    LinksActive = true;
    const QString target = URLs->currentText().trimmed();
    WebPanel->navigate(target.isEmpty() ? PortalHomeAddress : target, byUser);
    // Leaves the line showing the chosen address, whatever the navigation did to it.
    URLs->setEditText(PortalAddress);
}

// Goes to the address line's text, or to the home address when it is blank. Code that brings a new
// address sets PortalAddress and the line together beforehand, because the line is overwritten
// with PortalAddress at the end.
void TfrmMain::NavigatePortal()
{
    LinksActive = true;
    const QString target = URLs->currentText().trimmed();
    WebPanel->navigate(target.isEmpty() ? PortalHomeAddress : target, true);
    // A blank line stays blank, even though the home page is being loaded.
    if (!target.isEmpty())
        URLs->setEditText(PortalAddress);
}

void TfrmMain::HomeClick()
{
    // Blank only until the queued loadPortalPage fills in the start address. The typed mark is
    // cleared too, so this navigation is not taken for something the user typed.
    URLs->setEditText(QString());
    AddressEditTag = 0;
    // The user asks for the page: without the panel's browser it opens in the desktop's.
    RequestPortalPage(true);
    WebPanel->show();
    WebPanel->raise();
}

void TfrmMain::AddressFindClick()
{
    const QString text = URLs->currentText().trimmed();
    if (text.isEmpty() || text == AddressPrompt) {
        AddressEdit->setFocus();
        return;
    }
    // Must precede NavigatePortal, which copies it back into the line.
    PortalAddress = text;
    AddressEditTag = -1;
    // An address that is neither a built-in name nor an application is kept among the typed ones.
    if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'))) {
        // The new address goes first and the stored ones follow without duplicates. With
        // url1=a.htm and url2=b.htm, running b.htm gives url1=b.htm, url2=a.htm. All slots are
        // read before the first is written, or the old entries would be lost.
        QStringList typed{text};
        for (int i = 1; i <= TypedCount; ++i) {
            const QString t = SettingsIni->readString(TypedSection, QStringLiteral("url%1").arg(i));
            if (!t.isEmpty() && !typed.contains(t))
                typed << t;
        }
        // Up to 26 addresses may be collected, and the oldest falls off here. Past the end of the
        // list value(i) is empty, which clears the unused slots.
        for (int i = 0; i < TypedCount; ++i)
            SettingsIni->writeString(TypedSection, QStringLiteral("url%1").arg(i + 1), typed.value(i));
        // A new address is appended to the open list; its place at the front shows when the list
        // is next read from the settings.
        if (URLs->findText(text) < 0)
            URLs->addItem(text);
    }
    WebPanel->show();
    WebPanel->raise();
    if (!WebPanel->webViewActive()) {
        // Without the web view the typed name is decided here, as the view's navigation would be.
        if (WebBrowser1BeforeNavigate(QUrl::fromUserInput(text), false))
            WebPanel->navigate(text, true);
        return;
    }
    NavigatePortal();
}

void TfrmMain::ToolButton4Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral("选择网页文件");
    request.filter = OpenDialogWebFilter;
    request.folder = ProgramDir;
    // An empty name means that no file was chosen, and the page and address stay as they are.
    const QString file = FileDialogHook(request);
    if (file.isEmpty())
        return;
    URLs->setEditText(file);
    PortalAddress = file;
    NavigatePortal();
    WebPanel->show();
    WebPanel->raise();
}

void TfrmMain::N74Click()
{
    const QString text = URLs->currentText();
    if (QMessageBox::question(this, QStringLiteral("确认信息"),
                              QStringLiteral("确认将") + text + QStringLiteral("保存为程序的开始页吗?"))
        != QMessageBox::Yes)
        return;
    QString stored = text;
    // A page inside the program folder is stored relative to it: with "C:/zel/" as the folder,
    // "C:/zel/web/a.htm" is kept as "web/a.htm". loadPortalPage completes it again, so the setting
    // still works when the folder is moved. An empty line stores an empty setting, the same as
    // N75Click.
    const QString folder = ProgramDir;
    if (stored.startsWith(folder))
        stored = stored.mid(folder.size());
    settings::HttpAddress.write(*SettingsIni, stored);
}

void TfrmMain::N75Click()
{
    // An empty setting sends loadPortalPage back to its search for page files.
    settings::HttpAddress.write(*SettingsIni, QString());
}

void TfrmMain::N72Click()
{
    // Saved by N73Click and separate from the program's own start page in HttpAddress.
    const QString home = SettingsIni->readString(BrowserMainSection, BrowserStartPageKey).trimmed();
    if (home.isEmpty()) {
        ShowMessageBox(QStringLiteral("还没有设置Internet首页：打开一个网页后，用“设置为Internet首页”保存它。"),
                       MessageIcon::Information);
        return;
    }
    URLs->setEditText(home);
    PortalAddress = home;
    NavigatePortal();
    WebPanel->show();
    WebPanel->raise();
}

void TfrmMain::N73Click()
{
    const QString text = URLs->currentText().trimmed();
    if (text.isEmpty()) {
        ShowMessageBox(QStringLiteral("地址栏是空的，没有可以设置为Internet首页的网页。"), MessageIcon::Information);
        return;
    }
    if (QMessageBox::question(this, QStringLiteral("确认信息"),
                              QStringLiteral("确认将") + text + QStringLiteral("保存为Internet的主页吗?"))
        != QMessageBox::Yes)
        return;
    // The address is stored as it stands in the line, without the shortening N74Click does. A
    // failed write is reported, as nothing else would show it.
    if (!SettingsIni->writeString(BrowserMainSection, BrowserStartPageKey, text))
        ShowMessageBox(QStringLiteral("设置文件") + SettingsIni->fileName()
                           + QStringLiteral("无法写入，Internet首页没有保存。"),
                       MessageIcon::Error);
}

void TfrmMain::webControlExecute()
{
    // loadPortalPage does not look for this file name by itself; the page becomes the start page
    // only if HttpAddress names it.
    WriteResourceCentrePage(ProgramDir + QStringLiteral("webindex.htm"));
}

// Decides on a navigation before it happens. True lets the view go on by itself; false stops it,
// and whatever replaces it is queued to run after this method has returned. Called by the panel's
// linkHandler, and directly by AddressFindClick when there is no web view.
bool TfrmMain::WebBrowser1BeforeNavigate(const QUrl& url, bool fromLocalPage)
{
    PortalNavigation nav;
    // A local file without a query as its path; anything else (a query carries appid= and rowid=)
    // as the address.
    nav.url = url.toString(QUrl::PreferLocalFile);
    // A link on the generated page or a local file names its target relative to the page: the
    // browser resolved it to a file of the program folder, which the last part then names.
    nav.fromLocalPage = fromLocalPage;
    nav.waitPanelVisible = Panel_wait && Panel_wait->isVisible();
    nav.linksActive = LinksActive;
    nav.urlsText = URLs->currentText();
    nav.addressTyped = AddressEditTag == -1;
    nav.permittedModules = session().PermittedModules;
    nav.libraryReady = session().LibraryReady;
    // Relative names are checked against the program folder, not the current directory of the
    // process.
    nav.fileExists = [](const QString& name) { return QFileInfo(zel::sys::nativePath(name, ProgramDir)).isFile(); };
    const PortalDecision d = DecidePortalLink(nav);
    // The typed mark counts for one decision; left standing, the next link clicked on a page would
    // also pass as typed.
    if (d.typedConsumed)
        AddressEditTag = 0;
    switch (d.action) {
    case PortalAction::Navigate:
        return true;
    case PortalAction::NavigateTo:
        // Queued so that the refused navigation is over before the new one starts. The address is
        // copied, since `d` is gone by then.
        QTimer::singleShot(0, this, [this, u = d.url] { WebPanel->navigate(u, true); });
        return false;
    case PortalAction::Cancel:
        return false;
    case PortalAction::Command:
        // The name and kind are copied for the same reason. LinksActive is set again only once
        // OpenModule has returned normally.
        QTimer::singleShot(0, this, [this, name = d.name, kind = d.kind] {
            RunGuarded([&] {
                OpenAsGrid = true;
                OpenModule(name, kind);
                LinksActive = true;
            });
        });
        return false;
    case PortalAction::DirectOpen:
        break;
    }
    // A direct open: the application's row, its first table and row filter, then the application
    // or the display form of the record. A title without a row is refused.
    const QString title = d.title;
    // Copied out of `d` for the queued call. A negative value means that no particular record was
    // asked for.
    const qint64 rowId = d.rowId;
    QTimer::singleShot(0, this, [this, title, rowId] {
        RunGuarded([&] {
            if (!locateApp(title, QString()))
                return;
            // The form reads the application's pages, fields and styles as its other openers
            // leave them.
            takeApplicationRow(title);
            CurAppTitle = title;
            QString firstTable;
            try {
                // If the first table cannot be determined, the name stays empty and the
                // application itself is opened below instead of a record form.
                firstTable = GetAppFirstTable(title);
            } catch (const std::exception&) {
                firstTable.clear();
            }
            // Cleared first because the expansion below may be skipped, and the filter of the
            // application opened before would then still apply.
            app_.appRowFilter.clear();
            const QString filter = table1Text("sFilter");
            // The filter USERID=USERNAME, in any letter case, is expanded only at UserLevel 3; at
            // other levels appRowFilter stays empty. Every other filter is expanded at each level.
            if (session().UserLevel == 3 || filter.toUpper() != QLatin1String("USERID=USERNAME"))
                ExpandMacros(filter, app_.appRowFilter);
            // Flag 1 or 3, or a missing first table, opens the application as a whole, and rowId
            // is not used. Otherwise the display form opens: rowId 17 gives " where id =17", a
            // negative one gives no condition.
            const QString flag = table1Text("Flag").trimmed();
            if (flag == QLatin1String("3") || flag == QLatin1String("1") || firstTable.isEmpty())
                OpenModule(CurAppTitle, QString());
            else
                ShowDisplayForm(app_, firstTable,
                                rowId >= 0 ? QStringLiteral(" where id =") + QString::number(rowId) : QString());
        });
    });
    return false;
}
