#pragma once
// The attachments and file fields of a record form. An attachment field is a binary field F with
// a companion "Fkzm" holding the file's extension (a binary object field of an old table is one
// without companion); a file field ("文件名称", "文件", "附件名称") holds a file's full path. The
// attachment lines of the form have the menu "PopupMenu_Ole" (插入文件, 打开文件, 删除文件); the
// cells of the form's grids have "PopupMenu_Ole1" with the same commands on the clicked field, and
// a picture cell shows its picture in the viewer. An attachment opens as a copy in the program's
// temporary folder; a program or script is never opened.

#include "recordform/LaterMenu.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class TfrmMdiChildNew;
namespace zel::db {
class DataSet;
}
namespace zel::ui {
class AttachmentEdit;
class DataGrid;
} // namespace zel::ui

class FormAttachments : public QObject {
    Q_OBJECT
public:
    explicit FormAttachments(TfrmMdiChildNew& form);

    // The grid menu's commands and the cell clicks of the form's grids.
    void install();
    // The menu of an attachment line or a binary object control.
    void attach(QWidget* control);
    // Follows the form's grids again (after the detail grids are made anew).
    void attachGrids();

    // PopupMenu_Ole on a control.
    void N9Click(QWidget* control);  // 插入文件
    void N12Click(QWidget* control); // 打开文件
    void N30Click(QWidget* control); // 删除文件
    // The double click of an attachment line.
    void openFromEdit(zel::ui::AttachmentEdit* edit);

    // A click on a grid cell: the grid menu for a file or attachment field, the viewer for a
    // picture field.
    void DBGridEh1CellClick(zel::ui::DataGrid* grid, int column);
    // PopupMenu_Ole1 on OleFieldName of the grid OleGridName.
    void InsertOLEFileClick();
    void OpenOLEFileClick();
    void DeleteOLEFileClick();

    LaterMenu PopupMenu_Ole; // made when first wanted
    QAction* N9 = nullptr;
    QAction* N12 = nullptr;
    QAction* N30 = nullptr;
    LaterMenu PopupMenu_Ole1; // made when first wanted
    QAction* OpenOLEFile = nullptr;

    QString OleFieldName;
    QString OleGridName;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString fieldOf(QWidget* control) const;
    bool mayChange() const;
    QString insertFilter() const;
    void showEditText(QWidget* control);
    void open(const QString& field, zel::db::DataSet* ds);
    zel::db::DataSet* gridData() const;

    TfrmMdiChildNew& form_;
    QPointer<QWidget> current_;
    QPointer<zel::ui::DataGrid> oleGrid_;
};
