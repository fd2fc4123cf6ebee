#pragma once
// File cells of a data window's grids, over a grid and its dataset: document fields drawn as links
// (pictures and attachment texts are drawn by the grid's field editors, FieldEditorRegistry); the
// attachment menu and the picture viewer of a clicked cell; the attachment and picture commands on
// a field of a dataset; a document cell's file or address opened.

#include <QString>
#include <QStringList>

class QPainter;
class QStyleOptionViewItem;
class QWidget;
namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
}

namespace zel {

// True for the fields that hold a picture or an attachment.
bool IsFileField(const zel::db::Field& field);

// Draws the cell of a document field named in docFields as a link; false for any other cell.
bool PaintFileCell(zel::ui::DataGrid& grid, QPainter* painter, const QStyleOptionViewItem& option, int position,
                   int column, const QStringList& docFields);

// A click on a file cell of the grid's current record: the attachment menu of an attachment field
// (its commands act on that field), the picture viewer of a picture field (a picture taken or
// loaded there is stored). True when the field is an attachment field.
bool ClickFileCell(QWidget* parent, zel::ui::DataGrid& grid, const zel::db::Field& field);

// The attachment and picture commands on a field of the dataset's current record; a failure is
// shown.
void InsertAttachmentFile(QWidget* parent, zel::db::DataSet& dataSet, const QString& field);
void OpenAttachmentFile(zel::db::DataSet& dataSet, const QString& field);
void DeleteAttachmentFile(zel::db::DataSet& dataSet, const QString& field);
void SaveAttachmentFile(QWidget* parent, zel::db::DataSet& dataSet, const QString& field);
void InsertPictureFile(QWidget* parent, zel::db::DataSet& dataSet, const QString& field);
void ClearPictureField(zel::db::DataSet& dataSet, const QString& field);

// Opens a document field's file (below the program folder) or address; a program or script is
// refused with a message.
void OpenDocumentValue(const QString& value);
// True, after saying so, when the file is a program or a script (by its name or its first bytes):
// such a file is never handed to the desktop's opener.
bool RefuseExecutableFile(const QString& path);

} // namespace zel
