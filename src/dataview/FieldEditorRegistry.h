#pragma once
// One set of field editors for both data windows: for each kind of control, the control a record
// form places for a field and the way a grid draws and edits a cell of such a field.

#include <QString>
#include <QStringList>

class DataSource;
class QWidget;
namespace zel::db {
class Field;
}
namespace zel::ui {
class DataGrid;
struct GridColumn;
} // namespace zel::ui

namespace zel {

enum class ControlKind {
    Edit,         // DbEdit
    ComboBox,     // DbComboBox
    RadioGroup,   // DbRadioGroup
    CheckBox,     // DbCheckBox
    Memo,         // DbMemo
    Picture,      // PictureBox
    Attachment,   // AttachmentEdit
    BinaryObject, // BinaryObjectView
};

// What a record form asks for one field.
struct FieldEditorSpec {
    ControlKind kind = ControlKind::Edit;
    QString field;             // the field it shows
    QStringList items;         // combo box and radio group entries
    int columns = 1;           // radio group columns
    bool dropDownList = false; // combo box: only listed values can be chosen
    bool readOnly = false;
    bool bound = true; // false: not linked to the field at all (a field the user may not read)
    int maxLength = 0; // edits: at most this many characters, 0 no limit
};

class FieldEditorRegistry {
public:
    // The registry with every kind of this program.
    static const FieldEditorRegistry& standard();

    // A new control for the field, linked to the source's dataset (unless spec.bound is false), a
    // child of parent. The caller names, places and styles it.
    QWidget* createControl(const FieldEditorSpec& spec, DataSource* source, QWidget* parent) const;

    // The grid's side: the grid draws and edits its cells with the same editors (drop-down lists of
    // pick lists, check boxes, pictures, attachments). Installed once per grid; without
    // drawFiles the grid shows picture and attachment cells as it shows any other cell.
    void installOn(zel::ui::DataGrid& grid, bool drawFiles = true) const;
    // The kind of a grid column's cells: a pick list is a combo box, a Boolean a check box, a blob
    // an attachment (when the dataset has its extension field) or a picture, the rest an edit.
    static ControlKind cellKind(const zel::ui::GridColumn& column, const zel::db::Field& field);
};

} // namespace zel
