#pragma once
// What the main window calls to open the table window, and what it gives the window.

#include "platform/db/DbTypes.h"

#include <QPointer>
#include <QString>
#include <functional>

class QMdiArea;
class QWidget;
namespace zel {
struct AppContext;
}
namespace zel::db {
class DataSet;
}

// Set by the main window at its creation.
struct TableWindowHost {
    // The main window's MDI area: the table window is its child in external-source mode.
    QPointer<QMdiArea> mdiArea;
    // Hides the main window's wait panel.
    std::function<void()> hideWaitPanel;
    // Closes and reopens the main window's registry cursor after the report title changed.
    std::function<void()> reopenRegistry;
    // Places a new table window that is no MDI child before it is shown; without it the window
    // takes four fifths of the screen.
    std::function<void(QWidget* window)> placeWindow;
    // Shows the change-password dialog for a login id.
    std::function<void(const QString& userId)> changePassword;
    // The record forms, which the table window does not link: opens the form of a table over the
    // window's dataset on the window's application (ShowMdiChildNewForApp: application, table,
    // caption, dataset, mode, row filter, the record to start on); the QR-code picture of a text as
    // the bytes to store.
    std::function<void(const zel::AppContext& app, const QString& table, const QString& caption,
                       zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter,
                       zel::db::Bookmark startRecord)>
        showRecordForm;
    std::function<QByteArray(const QString& text)> qrPicture;
};
TableWindowHost& GridHost();

// Opens the table window of an application over a table with an extra row filter (a dataset
// filter, no "where"), or brings the open window forward. The window keeps its own copy of the
// application; its caption is the application's title. When a window is open already, its GridAlreadyOpen is set
// and nothing else happens: for the same application the window is only maximised; for another
// one "请先关闭当前已经打开的应用【<title>】，再进入新的应用!" is shown as well.
// The row filter is the user's department condition (users other than an administrator, when the
// table has department columns) joined with the extra filter. True when a new window opened.
bool OpenApplication(const zel::AppContext& app, const QString& table, const QString& extraFilter);

// A navigator click on a table-window application, read from its registry row (ReadApplication):
// checks that its title is permitted, opens the window over the row's table (OpenApplication, with
// the application's row filter when the library is ready) and, when it was not open yet, gives
// it its fonts, its columns and its grouping tree. Returns true when a new window opened.
// Messages: the launcher's when the user may not open the title, and when the registry has no
// such application (an empty table).
bool OpenTableApplication(const zel::AppContext& app, const QString& table);

// The code-table window "<title>-代码表维护" (TfrmCode) over the lookup tables of an application,
// shown modally; the second argument is not read. 1 after 关闭.
int ShowCodeTables(const QString& title, const QString& second = QString());
