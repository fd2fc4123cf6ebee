/*
 * Handles files and pictures held in grid cells, in the main grid and the detail grids.
 * AttachFileCells gives a grid its painting and click handlers. A click notes the field, and for
 * an attachment also the grid, in FileCellState; the menu commands act on that note, so they do
 * nothing before a first click. enableFileMenu brings the menu items in line with the same note
 * each time the menu opens, and InstallFileCells registers the hook and the commands.
 */
#include "tablewindow/FileCellCommands.h"

#include "dataview/FieldEditorRegistry.h"
#include "dataview/FileCells.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/records/FileFields.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

using zel::db::DataSet;
using zel::db::Field;
using zel::ui::DataGrid;

using namespace zel;

namespace {

// The window's state of the file commands: the last clicked binary field and its grid.
class FileCellState : public QObject {
public:
    explicit FileCellState(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("FileCellState")); }
    QString currentBlobField;
    // A detail grid can be destroyed when the pages are rebuilt; the pointer then reads null and
    // attachmentData returns no dataset.
    QPointer<DataGrid> oleGrid;

    // Creates the state at its first use, so callers need no null check; as a child object it is
    // deleted with the window.
    static FileCellState* of(TfrmDBGrid& w)
    {
        auto* s = w.findChild<FileCellState*>(QStringLiteral("FileCellState"), Qt::FindDirectChildrenOnly);
        return s ? s : new FileCellState(&w);
    }
};

// The dataset of the attachment field last clicked, or none.
DataSet* attachmentData(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    if (!s->oleGrid || !s->oleGrid->dataSet() || s->currentBlobField.isEmpty())
        return nullptr;
    return s->oleGrid->dataSet();
}

void insertAttachment(TfrmDBGrid& w)
{
    if (DataSet* ds = attachmentData(w))
        InsertAttachmentFile(&w, *ds, FileCellState::of(w)->currentBlobField);
}

void openAttachment(TfrmDBGrid& w)
{
    if (DataSet* ds = attachmentData(w))
        OpenAttachmentFile(*ds, FileCellState::of(w)->currentBlobField);
}

void deleteAttachment(TfrmDBGrid& w)
{
    if (DataSet* ds = attachmentData(w))
        DeleteAttachmentFile(*ds, FileCellState::of(w)->currentBlobField);
}

void insertPicture(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    // The picture commands work on the main grid's dataset, whereas the attachment commands use
    // the grid noted in oleGrid.
    DataSet* ds = w.DBGrid1->dataSet();
    if (!ds || s->currentBlobField.isEmpty())
        return;
    InsertPictureFile(&w, *ds, s->currentBlobField);
}

void clearPicture(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    DataSet* ds = w.DBGrid1->dataSet();
    if (!ds || s->currentBlobField.isEmpty())
        return;
    ClearPictureField(*ds, s->currentBlobField);
}

void cellClicked(TfrmDBGrid& w, DataGrid& grid, int column)
{
    const Field* f = grid.columnField(column);
    DataSet* ds = grid.dataSet();
    if (!f || !ds)
        return;
    FileCellState* s = FileCellState::of(w);
    // Noted before the test for a file field: after a click on a plain column the name no longer
    // denotes a file, and enableFileMenu switches the file items off.
    s->currentBlobField = f->name();
    if (!IsFileField(*f))
        return;
    // The companion field for the extension is what marks an attachment. A file field without one
    // is treated as a picture and leaves oleGrid unchanged.
    if (ds->findField(AttachmentExtensionField(f->name())))
        s->oleGrid = &grid;
    ClickFileCell(&w, grid, *f);
}

void cellDoubleClicked(TfrmDBGrid& w, DataGrid& grid, int column)
{
    if (!w.SetupDone)
        return;
    const Field* f = grid.columnField(column);
    // File fields are already served by the single click in cellClicked.
    if (!f || IsFileField(*f))
        return;
    const QString value = f->asString().trimmed();
    const QString name = f->name();
    // These three names count as file names in every application; docFields adds the application's
    // own.
    const bool fileField = name == QStringLiteral("附件名称") || name == QStringLiteral("文件名称")
        || name == QStringLiteral("文件");
    const bool docField = w.context().docFields.contains(name, Qt::CaseInsensitive);
    if (fileField && !value.isEmpty()) {
        OpenDocumentValue(value);
        return;
    }
    // An external source's table has no document fields and no find-bar link.
    if (session().ExternalSourceMode)
        return;
    // An empty document field ends here, while an empty cell under one of the three fixed names
    // goes on to the find bar.
    if (docField) {
        if (!value.isEmpty())
            OpenDocumentValue(value);
        return;
    }
    // The find bar takes the clicked field and the cell's text.
    auto* take = w.findChild<QCheckBox*>(QStringLiteral("chkFilterGrid"));
    // The find bar is filled only while it is visible and its check box is ticked.
    if (!w.FindPanel || !w.FindPanel->isVisible() || !take || !take->isChecked())
        return;
    QString caption = name;
    // The combo box is searched by caption, so the dictionary is asked for the field's caption;
    // for a direct source the field name itself is searched.
    if (!w.context().directSource)
        CaptionOfField(w.context().title, name, caption);
    // findText matches the whole text and its case by default; without a match the find bar keeps
    // its field and value.
    const int index = w.FieldComboBox->findText(caption.trimmed());
    if (index < 0)
        return;
    w.FieldComboBox->setCurrentIndex(index);
    w.edtValue->setText(f->displayText());
}

// Decides by the noted field as it stands in the main grid's current record, so the items follow
// the record and not only the last click.
void enableFileMenu(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    DataSet* ds = w.DBGrid1->dataSet();
    const Field* f = ds && !s->currentBlobField.isEmpty() ? ds->findField(s->currentBlobField) : nullptr;
    const bool attachment = f && ds->findField(AttachmentExtensionField(f->name()));
    // Opening the menu for an attachment field of the main grid also makes that grid the target of
    // the attachment commands.
    if (attachment)
        s->oleGrid = w.DBGrid1;
    // Opening, deleting and clearing need a value, while inserting works on an empty field too.
    const bool has = f && !f->isNull();
    for (const char* name : {"InsertOLEFile"})
        if (QAction* a = w.item(QString::fromLatin1(name)))
            a->setEnabled(attachment);
    for (const char* name : {"OpenOLEFile", "DeleteOLEFile"})
        if (QAction* a = w.item(QString::fromLatin1(name)))
            a->setEnabled(attachment && has);
    // A binary field without an extension column holds a picture.
    const bool picture = f && !attachment && IsFileField(*f) && !w.DBGrid1->isReadOnly();
    if (QAction* a = w.item(QStringLiteral("N60")))
        a->setEnabled(picture);
    if (QAction* a = w.item(QStringLiteral("N59")))
        a->setEnabled(picture && has);
}

} // namespace

void AttachFileCells(TfrmDBGrid& window, DataGrid& grid)
{
    TfrmDBGrid* w = &window;
    DataGrid* g = &grid;
    FieldEditorRegistry::standard().installOn(grid); // drop-downs, check boxes, pictures, attachments
    // An exception must not escape into Qt's painting code, so any fault is answered with false,
    // the cell counting as not painted here.
    grid.paintCell = [w, g](QPainter* painter, const QStyleOptionViewItem& option, int position, int column) {
        try {
            // Document fields are the application's own: the main grid's.
            return PaintFileCell(*g, painter, option, position, column,
                                 g == w->DBGrid1 ? w->context().docFields : QStringList());
        } catch (...) {
            return false;
        }
    };
    // With the grid as context object the connection ends when the grid is destroyed, so the
    // captured grid pointer is not used afterwards.
    QObject::connect(&grid, &QAbstractItemView::clicked, &grid,
                     Guarded([w, g](const QModelIndex& index) { cellClicked(*w, *g, index.column()); }));
    QObject::connect(&grid, &QAbstractItemView::doubleClicked, &grid,
                     Guarded([w, g](const QModelIndex& index) { cellDoubleClicked(*w, *g, index.column()); }));
    if (g == window.DBGrid1) {
        if (window.context().title == QStringLiteral("记账"))
            grid.setTitleSort(false);
        // The menu belongs to the window, so it is connected for the main grid only; doing it for
        // each detail grid would run enableFileMenu several times per opening.
        if (QAction* fileOp = window.item(QStringLiteral("mnuFileOP")); fileOp && fileOp->menu())
            QObject::connect(fileOp->menu(), &QMenu::aboutToShow, &window, Guarded([w] { enableFileMenu(*w); }));
    }
}

void InstallFileCells()
{
    // To be run once: a second call would add the hook again, and each click would then be handled
    // twice.
    GridSeams().gridAttached.push_back(AttachFileCells);
    auto& commands = GridCommands();
    // Several menu items share one command, so each of their names gets its own entry.
    for (const char* name : {"InsertOLEFile", "inserFile", "N57"})
        commands.insert(QString::fromLatin1(name), insertAttachment);
    for (const char* name : {"OpenOLEFile", "N48", "N55"})
        commands.insert(QString::fromLatin1(name), openAttachment);
    for (const char* name : {"DeleteOLEFile", "N49", "N53"})
        commands.insert(QString::fromLatin1(name), deleteAttachment);
    for (const char* name : {"MenuInsertPict", "N60"})
        commands.insert(QString::fromLatin1(name), insertPicture);
    for (const char* name : {"MenudeletePict", "N59"})
        commands.insert(QString::fromLatin1(name), clearPicture);
}
