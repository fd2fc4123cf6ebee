#pragma once
// A context menu whose widget is made when it first pops up. Its items are actions that exist
// from the start (named, enabled and wired as ever); a form whose user never asks for the menu
// does not build it.

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QWidget;

class LaterMenu {
public:
    // The menu named name, a child of parent once made (a submenu has no parent of its own).
    LaterMenu(QWidget* parent, const QString& name) : parent_(parent), name_(name) {}
    ~LaterMenu();
    LaterMenu(const LaterMenu&) = delete;
    LaterMenu& operator=(const LaterMenu&) = delete;

    // An item of text, named name, an action of owner.
    QAction* add(QObject* owner, const char* name, const QString& text);
    // An action that exists already.
    void add(QAction* action);
    // A separator line.
    void addSeparator();
    // A submenu of title, made with this menu.
    LaterMenu& addMenu(const QString& title);

    // The menu, made with its items on the first call.
    QMenu* menu();

private:
    struct Entry {
        QPointer<QAction> action;       // an item
        std::unique_ptr<LaterMenu> sub; // a submenu
        bool separator = false;
    };
    void fill(QMenu* menu);

    QWidget* parent_;
    QString name_;
    QString title_;
    std::vector<Entry> entries_;
    QPointer<QMenu> menu_;
};
