#pragma once
// The application a data window shows, kept by the window itself: given by the opener when the
// window opens an application, or by the window that opens it, and passed to every routine that
// needs it. Another window opened later has its own; the window's state stays as it was.

#include "library/directory/Rights.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

struct AppContext {
    // The application, as the launcher loads it from its registry row.
    QString title;        // key of the dictionary and of the view settings
    int appId = 0;        // its registry id
    QString appIdText;    // the id as text
    QString appTable;     // its first table
    QString fieldList;    // the fields of the window's statement
    QString appRowFilter; // its row filter (a dataset filter, no "where")
    QString deptField;    // the department column
    QString groupHints;   // the grouping tree's root caption
    QString reportTitle;
    QString recordHints;
    QString queryField;
    QString ddlSql;  // the statement run after a record is saved
    QString ddlHint; // the message after that statement
    int pageCount = 0;
    QString pageField;
    QString pageCaption;
    quint8 formStyle = 0;
    bool shortCut = false;
    bool hasForm = false;
    bool queryMode = false;
    bool updateMode = false; // the application is read-only
    bool shareFlag = false;  // a shared application: every right without a rights row

    // The window's own opening state.
    QString openedTable;        // the FROM table of the window's statement
    QString openedTitle;        // the title the window was opened for; its caption
    QString gridRowFilter;      // the effective row filter (a dataset filter, no "where")
    QString deptRowFilter;      // the department condition computed for the window
    bool treeShowCount = false; // the grouping tree shows record counts (its menu item mnuRecord)
    QString importKey;          // the key column chosen for the window's import (modes 1 and 2)
    int importMode = 0;         // the window's import mode: 0 append, 1 append and update, 2 update only
    bool directSource = false;  // the window shows a table as it stands, not an application
    // The department or category preset chosen in the window's grouping tree (its table and up to
    // three comma-separated levels); empty when the tree groups by the application's own fields.
    // A record form opened from the window groups the same way.
    QString groupPresetTable;
    QString groupPresetFields;

    TAppRights rights;
    // The fields of the application the user may not read (UnreadableFields): left out of every
    // grid, list, dialog and output of the window.
    QStringList hiddenFields;

    // Field rules of the dictionary for the window's fields (one item a line in the library's
    // lists; here one item an entry).
    QStringList requiredFieldNames;
    QStringList requiredFieldCaptions;
    QStringList uniqueFields;
    QStringList uniqueOldValues;
    QStringList autoAddFields;
    QStringList defaultValues; // field name and value alternating
    // The rows the defaults were read from (all of the dictionary's, with the computed ones):
    // each field with its default as stored.
    QList<std::pair<QString, QString>> defaultRows;
    QStringList docFields;
    bool hasBlobField = false;

    // Reads the dictionary's required (names and captions), unique, auto-number and default-valued
    // fields among the comma-separated fields of the window's statement. Database errors throw.
    void loadFieldRules(const QString& fieldList);

    // Reads what the logged-in user may do with this application (appId), from its own registry
    // row and rights rows, whatever another window opened before: shareFlag from the registry,
    // the six rights (for a user other than an administrator, outside an external source) and
    // hiddenFields. Database errors throw; what was read before stays.
    void loadRights();

    // The application alone (the fields above the window's opening state), as a window opened
    // from this one on the same application starts.
    AppContext applicationOnly() const;
};

} // namespace zel
