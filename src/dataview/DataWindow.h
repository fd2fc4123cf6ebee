#pragma once
// A window that shows an application's records: the table window, and the record form beside it.
// The main window's record, table and print commands and its action states reach whichever data
// window is active through this interface.

#include <QString>

class QAction;
class QWidget;

namespace zel {

struct AppContext;
class GroupTree;
namespace db {
class DataSet;
}

class DataWindow {
public:
    virtual ~DataWindow() = default;

    // ---- State ----
    // The window itself: its caption, focus and closing.
    virtual QWidget* widget() = 0;
    // The application the window shows: title, table, modes and rights.
    virtual AppContext& context() = 0;
    // The dataset the record commands act on (a query result while one is shown); null before one
    // is open.
    virtual zel::db::DataSet* dataSet() const = 0;
    // The library table of the window's records.
    virtual QString tableName() const = 0;
    // A menu item or button of the window by its object name; null when it has none.
    virtual QAction* item(const QString& name) const = 0;
    // The grouping tree the window shows beside its records; null when it shows none.
    virtual const GroupTree* groupTree() const { return nullptr; }

    // ---- Records ----
    virtual void firstRecord() = 0;
    virtual void priorRecord() = 0;
    virtual void nextRecord() = 0;
    virtual void lastRecord() = 0;
    virtual void addRecord() = 0;    // a new record at the end
    virtual void insertRecord() = 0; // a new record before the current one
    virtual void deleteRecord() = 0;
    virtual void cancelRecord() = 0;
    // Reads the records again; a database error throws.
    virtual void refreshRecords() = 0;
    // Whether the window takes edits (the edit mode).
    virtual void setEditMode(bool on) = 0;

    // ---- Finding and output ----
    virtual void findRecord() = 0;
    virtual void replaceValues() = 0;
    // The query dialog, whose result the window then shows; while a result is shown, back to the
    // application's records.
    virtual void queryRecords() = 0;
    virtual void printRecords(bool preview) = 0;

protected:
    DataWindow() = default;
    DataWindow(const DataWindow&) = default;
    DataWindow& operator=(const DataWindow&) = default;
};

// The open table window (frmDBGrid) as a data window, for the record form that shows a copy of its
// tree; the table window sets it. Null when it is not set; the function returns null while no
// table window is open.
inline DataWindow* (*OpenTableWindow)() = nullptr;

} // namespace zel
