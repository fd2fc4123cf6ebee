#include "shell/Navigator.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Settings.h"
#include "platform/db/DbTypes.h"
#include "platform/text/DelphiColor.h"
#include "platform/ui/NavigatorPictures.h"
#include "platform/ui/OutlookBar.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTreeWidget>

using zel::ui::OutlookBar;

using namespace zel;

namespace {

// The holder of the menus and items of the current build; replaced by the next build.
const QString MenuRootName = QStringLiteral("MainMenu1");
// The holder of the outlook bar's click connection of the current build.
const QString ClickLinkName = QStringLiteral("NavigatorClicks");

// Drops the menus of the previous build and gives a fresh holder for the new ones.
QWidget* newMenuRoot(QMenuBar* menuBar)
{
    menuBar->clear();
    if (QWidget* old = menuBar->findChild<QWidget*>(MenuRootName, Qt::FindDirectChildrenOnly)) {
        // The build may run from a click on one of these items: delete them once it returns.
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto* root = new QWidget(menuBar);
    root->setObjectName(MenuRootName);
    root->hide();
    return root;
}

QIcon pictureIcon(const NavigatorMenuEntry& entry)
{
    if (entry.picture == PictureOfFile)
        return QFileIconProvider().icon(QFileInfo(entry.iconFile));
    return NavigatorPicture(entry.picture);
}

QMenu* submenuOf(QAction* action, QWidget* root)
{
    if (!action->menu()) {
        auto* menu = new QMenu(action->text(), root);
        action->setMenu(menu);
    }
    return action->menu();
}

void buildMenus(const NavigatorPlan& plan, QMenuBar* menuBar, QWidget* root,
                const std::function<void(const QString&, int)>& menuItemClick)
{
    QHash<QString, QAction*> byName; // upper-cased names, as names are compared
    for (const NavigatorMenuEntry& entry : plan.menu) {
        QAction* parent = entry.parentName.isEmpty() ? nullptr : byName.value(entry.parentName.toUpper());
        QAction* action = nullptr;
        if (entry.submenu) {
            auto* menu = new QMenu(entry.caption, root);
            action = menu->menuAction();
        } else {
            action = new QAction(entry.caption, root);
        }
        if (parent) {
            // A menu bar shows an icon in place of the caption, so only items inside menus get one.
            action->setIcon(pictureIcon(entry));
            submenuOf(parent, root)->addAction(action);
        } else {
            menuBar->addAction(action);
        }
        if (!entry.name.isEmpty()) {
            action->setObjectName(entry.name);
            if (!byName.contains(entry.name.toUpper()))
                byName.insert(entry.name.toUpper(), action);
        }
        if (entry.opens && menuItemClick) {
            const QString caption = entry.caption;
            const int picture = entry.picture == PictureOfFile ? PictureProgram : entry.picture;
            QObject::connect(action, &QAction::triggered, root,
                             [menuItemClick, caption, picture] { menuItemClick(caption, picture); });
        }
    }
}

void buildOutlook(const NavigatorPlan& plan, OutlookBar* bar, QMenu* headerMenu,
                  const std::function<void(const QString&, int)>& outlookItemClick)
{
    if (QObject* old = bar->findChild<QObject*>(ClickLinkName, Qt::FindDirectChildrenOnly)) {
        QObject::disconnect(bar, nullptr, old, nullptr);
        old->setObjectName(QString());
        old->deleteLater();
    }
    if (bar->pictures().isEmpty())
        bar->setPictures(NavigatorPictures());

    const int first = bar->groupCount();
    for (const NavigatorHeader& header : plan.headers) {
        const int group = bar->addGroup(header.caption, header.picture, headerMenu, header.open);
        for (const NavigatorButton& button : header.buttons)
            bar->addButton(group, button.caption, button.picture, button.tag, button.kind);
    }
    const int end = bar->groupCount();

    auto* link = new QObject(bar);
    link->setObjectName(ClickLinkName);
    QObject::connect(bar, &OutlookBar::buttonClicked, link, [bar, first, end, outlookItemClick](int group, int button) {
        // Only the groups of this build; the system group answers its clicks itself.
        if (group < first || group >= end || !outlookItemClick)
            return;
        outlookItemClick(bar->buttonCaption(group, button), bar->buttonTag(group, button));
    });
}

} // namespace

bool BuildNavigation(NavigatorTargets& targets)
{
    if (targets.tree)
        targets.tree->clear();

    if (!FullUIMode) {
        try {
            BuildNavigationTree(QStringLiteral("0"));
        } catch (const zel::db::DbError& e) {
            ShowMessageBox(e.message(), MessageIcon::Error);
            return false;
        }
        return true;
    }

    QWidget* menuRoot = targets.menuBar ? newMenuRoot(targets.menuBar) : nullptr;

    OutlookBar* bar = targets.outlookBar;
    if (bar) {
        const int stored = targets.settingsIni ? settings::OutlookStyle.read(*targets.settingsIni)
                                               : settings::OutlookStyle.defaultValue;
        bar->setLook(OutlookBar::lookFromNumber(stored));
        if (stored != int(OutlookBar::Look::Outlook) && stored != int(OutlookBar::Look::Office2000)) {
            const int color = targets.settingsIni ? settings::ControlColor.read(*targets.settingsIni)
                                                  : settings::ControlColor.defaultValue;
            bar->setNavigatorColor(zel::text::colorFromDelphi(color));
        }
        bar->clear();
    }

    if (targets.menuBar && targets.fileMenu)
        targets.menuBar->addMenu(targets.fileMenu);

    bool ok = true;
    NavigatorPlan plan;
    try {
        plan = ReadNavigation();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        ok = false;
    }

    if (targets.menuBar)
        buildMenus(plan, targets.menuBar, menuRoot, targets.menuItemClick);
    if (bar) {
        buildOutlook(plan, bar, targets.headerMenu, targets.outlookItemClick);
        if (bar->groupCount() > 0)
            bar->setActiveGroup(0);
    }

    if (targets.addSystemHeader)
        targets.addSystemHeader();
    if (bar && bar->parentWidget())
        bar->raise();

    if (targets.settingsIni && settings::ControlMenu.read(*targets.settingsIni, false))
        AssignMenuAccelerators(targets);
    return ok;
}

void AssignMenuAccelerators(NavigatorTargets& targets)
{
    QMenuBar* menuBar = targets.menuBar;
    if (!menuBar)
        return;
    static const QRegularExpression given(QStringLiteral("\\(&[^()]+\\)$"));
    QList<QAction*> actions = menuBar->actions();
    if (targets.helpMenu)
        actions.removeAll(targets.helpMenu->menuAction());
    QStringList captions;
    for (int i = 0; i < actions.size(); ++i) {
        QString caption = actions.at(i)->text();
        if (i > 0)
            caption.remove(given);
        captions << caption;
    }
    const QStringList accelerated = AcceleratedMenuCaptions(captions);
    for (int i = 1; i < actions.size(); ++i)
        actions.at(i)->setText(accelerated.at(i));

    if (FullUIMode && actions.size() > 2 && targets.useClassicMenu)
        targets.useClassicMenu();
    if (targets.helpMenu && !menuBar->actions().contains(targets.helpMenu->menuAction()))
        menuBar->addMenu(targets.helpMenu);
}
