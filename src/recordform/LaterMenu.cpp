/*
 * Keeps a list of menu entries and turns it into a real QMenu when menu() is first called. Actions
 * and separators added after that go both into the list and straight into the existing menu.
 */
#include "recordform/LaterMenu.h"

#include <QAction>
#include <QMenu>

LaterMenu::~LaterMenu() = default;

QAction* LaterMenu::add(QObject* owner, const char* name, const QString& text)
{
    auto* a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    add(a);
    return a;
}

void LaterMenu::add(QAction* action)
{
    Entry e;
    e.action = action;
    entries_.push_back(std::move(e));
    if (menu_)
        menu_->addAction(action);
}

void LaterMenu::addSeparator()
{
    Entry e;
    e.separator = true;
    entries_.push_back(std::move(e));
    if (menu_)
        menu_->addSeparator();
}

LaterMenu& LaterMenu::addMenu(const QString& title)
{
    Entry e;
    // Held by pointer, so the reference returned here stays valid when entries_ grows and moves
    // its elements.
    e.sub = std::make_unique<LaterMenu>(nullptr, QString());
    e.sub->title_ = title;
    LaterMenu& sub = *e.sub;
    entries_.push_back(std::move(e));
    return sub;
}

void LaterMenu::fill(QMenu* menu)
{
    for (Entry& e : entries_) {
        if (e.separator) {
            menu->addSeparator();
        } else if (e.sub) {
            QMenu* sub = menu->addMenu(e.sub->title_);
            e.sub->menu_ = sub;
            e.sub->fill(sub);
        } else if (e.action) {
            // An action deleted before the menu is made has become null in its QPointer and is
            // passed over.
            menu->addAction(e.action);
        }
    }
}

QMenu* LaterMenu::menu()
{
    // Also true again once the menu has been destroyed with its parent; it is then rebuilt from
    // the entries.
    if (!menu_) {
        menu_ = new QMenu(parent_);
        menu_->setObjectName(name_);
        fill(menu_);
    }
    return menu_;
}
