#pragma once
// The record form's grids: their columns (the grid view with the calculated fields, the embedded
// detail grids, the detail tab grids), the grid that last had the focus, and the pop-up menu of
// the detail grids with the export of that grid to a file and its print preview.

#include "platform/ui/GridExportFormats.h"
#include "recordform/LaterMenu.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class TfrmMdiChildNew;
namespace zel::ui {
class DataGrid;
}

class FormGridCommands : public QObject {
    Q_OBJECT
public:
    explicit FormGridCommands(TfrmMdiChildNew& form);

    // The pop-up menu and the tracking of the grid entered last.
    void install();

    // The fields a grid of the form shows, under the key of its column list (the application's
    // title for the grid view, the detail table's name for a detail grid).
    QStringList GridColumnFields(const QString& key, const zel::ui::DataGrid& grid) const;
    // Gives the grid its columns; the grid view gets a column for each calculated field too.
    void SetupGridColumns(const QString& key, zel::ui::DataGrid& grid);

    // DBGridEh1Enter: a grid of the form received the focus.
    void DBGridEh1Enter(const zel::ui::DataGrid& grid);
    // The grid named by FocusedDetailGridName, the grid view when it names none.
    zel::ui::DataGrid* FocusedGrid() const;

    // The page change: a page whose surface is being designed switches design mode off (the
    // display twin has none); the page becomes CurrentPage.
    void PageControl2Change(int index);

    // "导出数据...": the save dialog, then the focused grid's rows into the file in the format
    // chosen (only the selected rows when more than one is selected).
    void MenuItem2Click();
    // "打印预览": the preview of the grid that has the focus; nothing when no grid has it.
    void MenuItem4Click();

    // Asks for the file and format of an export; false when the user cancels. Replaced by tests.
    std::function<bool(QString& fileName, GridExportFormat& format)> chooseExportFile;
    // Shows the print preview of a grid. Replaced by tests.
    std::function<void(zel::ui::DataGrid& grid)> previewGrid;

    // ---- State ----
    QString FocusedDetailGridName;

    // ---- Components ----
    LaterMenu PopupMenuDBGrid;     // made when first wanted
    QAction* MenuItem2 = nullptr;  // 导出数据...
    QAction* MenuItem4 = nullptr;  // 打印预览
    QAction* MenuItem18 = nullptr; // 全选

private:
    QString caption() const;

    TfrmMdiChildNew& form_;
};
