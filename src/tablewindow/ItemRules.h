#pragma once
// Which of the table window's menu items and buttons are shown, enabled or captioned how, by the
// application's title, the user's rights and the current record. The rules give lists of changes
// by item name; the window applies them to its items of those names.

#include "library/directory/Rights.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

enum class ItemProperty { Visible, Enabled, Caption, Hint, Checked, ReadOnly };

struct ItemChange {
    QString item; // the object name of a menu item, button or the grid
    ItemProperty property;
    QVariant value;
    bool operator==(const ItemChange&) const = default;
};
using ItemChanges = QList<ItemChange>;

// The buttons whose presence follows the editing rights: btnAdd, btnDel, btnModi, btnSave,
// btnCancel, btnEdit.
const QStringList& EditButtonNames();

// Items keyed on the window caption at every activation (menus of the equipment, scrapping,
// stock and loan applications).
ItemChanges TitleKeyedItems(const QString& caption);

// Buttons keyed on the window caption at the set-up (party fee, leave, secret files, labels,
// postcodes, equipment hand-over).
ItemChanges TitleKeyedButtons(const QString& caption);

struct RightsInput {
    bool administrator = false;
    bool externalSource = false;
    zel::TAppRights rights;  // the user's rights (read for users other than an administrator)
    bool updateMode = false; // the application is read-only
    bool queryMode = false;  // the application is shown for querying only
    bool hasLookupFields = false;
    bool hasValueLists = false;
    QString title;            // the window's application
    bool emptyEnabled = true; // mnuEmpty as it is before the rules
};

// The rights of the user and the application's modes applied to the window's buttons and menu
// items (for a window that is not an MDI child), then the title rules of the edit buttons and of
// mnuEmpty.
ItemChanges RightsItems(const RightsInput& in);
// The title rules alone, for an MDI child.
ItemChanges TitleEditItems(const RightsInput& in);

// What the user may do with the records of the window's grids, the main grid's and the detail
// grids' alike: an administrator and a user of an external source everything the application
// allows, other users what their Add, Update and Delete rights allow. A read-only application
// takes no new records and loses none; one shown for querying takes no change at all.
zel::RecordEditRights GridRecordRights(const RightsInput& in);

struct RecordInput {
    QString caption;
    bool hasRecords = false;
    bool editing = false; // a record is being edited or inserted
    // Whether a field of the current record is null or an empty text (also when the dataset has
    // no such field).
    std::function<bool(const QString& field)> fieldEmpty;
};

// The buttons that follow the current record: delete, modify and print with records, save and
// cancel while editing, and the title-keyed record buttons and mnuAge.
ItemChanges RecordItems(const RecordInput& in);
