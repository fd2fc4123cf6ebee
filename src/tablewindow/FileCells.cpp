/*
 * Draws picture, attachment and link cells in the grids of a table window and reacts to clicks on
 * them. Installation registers a hook that receives a window with one of its grids, and puts named
 * commands into the command table. A click notes the field in a state object owned by the window;
 * the menu commands later read their target from there, ask for a path where they need one, and
 * pass the work to the file-field functions. Failures come back as a result with a message, which
 * is shown in a warning box.
 */
#include "tablewindow/FileCells.h"

#include "library/directory/Dictionary.h"
#include "library/records/FileFields.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"
#include "tablewindow/TfrmPicture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;
using zel::ui::DataGrid;

namespace {

bool isBinary(const Field* f)
{
    switch (f->type()) {
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return true;
    default:
        return false;
    }
}

// A position of zero or more reads the value of that record, so painting can go through many rows
// while the current record stays put; a negative position reads the current record.
QByteArray bytesAt(const Field* f, int position)
{
    const QVariant v = position >= 0 ? f->valueAt(position) : f->value();
    return v.toByteArray();
}

QString textAt(const Field* f, int position)
{
    return position >= 0 ? f->asStringAt(position) : f->asString();
}

// The window's state of the file commands: the last clicked binary field and its grid.
class FileCellState : public QObject {
public:
    explicit FileCellState(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("FileCellState")); }
    // Name of the field clicked last in any grid of the window, plain fields included. It is empty
    // until the first click, and the commands then do nothing.
    QString currentBlobField;
    // Grid the attachment commands work on. The pointer turns null by itself when the grid is
    // destroyed, so the commands test it before use.
    QPointer<DataGrid> oleGrid;

    // Finds the state by object name among the window's direct children and creates it on first
    // need, so callers do not get null. The window owns it.
    static FileCellState* of(TfrmDBGrid& w)
    {
        auto* s = w.findChild<FileCellState*>(QStringLiteral("FileCellState"), Qt::FindDirectChildrenOnly);
        return s ? s : new FileCellState(&w);
    }
};

// Tries the binary fields first, then the links. True means the cell is dealt with, even if it
// stays blank; false means nothing was painted here.
bool paintFileCell(TfrmDBGrid& w, DataGrid& grid, QPainter* painter, const QStyleOptionViewItem& option,
                   int position, int column)
{
    const Field* f = grid.columnField(column);
    DataSet* ds = grid.dataSet();
    if (!f || !ds)
        return false;
    const QRect r = option.rect;
    if (isBinary(f)) {
        const QByteArray bytes = bytesAt(f, position);
        const Field* ext = ds->findField(AttachmentExtensionField(f->name()));
        const QString extension = ext ? textAt(ext, position).trimmed() : QString();
        // The extension field is what marks a binary field as an attachment. If it names a picture
        // type, the cell goes on to the picture drawing below, as does a field without one.
        if (ext && !IsPictureExtension(extension)) {
            painter->setPen(option.palette.color(QPalette::Text));
            painter->setFont(option.font);
            painter->drawText(r.adjusted(3, 1, -3, 0), Qt::AlignLeft | Qt::AlignTop,
                              AttachmentCellText(!bytes.isEmpty(), extension));
            return true;
        }
        // Bytes that cannot be decoded give a null image, and the cell stays blank. A decoded
        // image is stretched to the cell less one pixel on each side, so its proportions may
        // change.
        const QImage image = DecodePicture(bytes);
        if (!image.isNull())
            painter->drawImage(r.adjusted(1, 1, -1, -1), image);
        return true;
    }
    if (&grid == w.DBGrid1 && w.context().docFields.contains(f->name(), Qt::CaseInsensitive)) {
        QFont font = option.font;
        font.setUnderline(true);
        painter->setFont(font);
        painter->setPen(QColor(0, 0, 255));
        const QString text = position >= 0 ? f->displayTextAt(position) : f->displayText();
        const QRect tr = r.adjusted(3, 0, -3, 0);
        painter->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, option.fontMetrics.elidedText(text, Qt::ElideRight, tr.width()));
        return true;
    }
    return false;
}

// Needs an earlier click on an attachment cell, or the file menu opened for one, since those two
// set the grid. A cancelled dialog gives an empty path and changes nothing.
void insertAttachment(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    if (!s->oleGrid || !s->oleGrid->dataSet() || s->currentBlobField.isEmpty())
        return;
    const QString path = QFileDialog::getOpenFileName(&w, QString(), QString(),
                                                      QStringLiteral("Word文档(*.doc);;Excel文档(*.xls);;所有(*)"));
    if (path.isEmpty())
        return;
    const FileFieldResult r = InsertAttachment(*s->oleGrid->dataSet(), s->currentBlobField, path);
    if (!r.ok)
        ShowMessageBox(r.message, MessageIcon::Warning);
}

void openAttachment(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    if (!s->oleGrid || !s->oleGrid->dataSet() || s->currentBlobField.isEmpty())
        return;
    const FileFieldResult r = OpenAttachment(*s->oleGrid->dataSet(), s->currentBlobField);
    if (!r.ok) {
        ShowMessageBox(r.message, MessageIcon::Warning);
        return;
    }
    OpenDocument(r.path);
}

void deleteAttachment(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    if (!s->oleGrid || !s->oleGrid->dataSet() || s->currentBlobField.isEmpty())
        return;
    const FileFieldResult r = DeleteAttachment(*s->oleGrid->dataSet(), s->currentBlobField);
    if (!r.ok)
        ShowMessageBox(r.message, MessageIcon::Warning);
}

void saveAttachment(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    if (!s->oleGrid || !s->oleGrid->dataSet() || s->currentBlobField.isEmpty())
        return;
    DataSet& ds = *s->oleGrid->dataSet();
    // Either field may be missing; its part of the suggested name is then passed as an empty
    // string.
    const Field* name = ds.findField(QStringLiteral("附件名称"));
    const Field* ext = ds.findField(AttachmentExtensionField(s->currentBlobField));
    const QString suggested = AttachmentFileName(name ? name->asString() : QString(), ext ? ext->asString() : QString());
    const QString path = QFileDialog::getSaveFileName(&w, QString(), suggested);
    if (path.isEmpty())
        return;
    const FileFieldResult r = SaveFieldToFile(ds, s->currentBlobField, path);
    if (!r.ok)
        ShowMessageBox(r.message, MessageIcon::Warning);
}

// Works on the main grid's data set, not on the remembered grid as the attachment commands do;
// just the field name comes from the last click.
void insertPicture(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    DataSet* ds = w.DBGrid1->dataSet();
    if (!ds || s->currentBlobField.isEmpty())
        return;
    const QString path = QFileDialog::getOpenFileName(&w, QString(), QString(),
                                                      QStringLiteral("All Picture Files (*.bmp *.jpg *.jpeg *.png *.gif)"));
    if (path.isEmpty())
        return;
    const FileFieldResult r = InsertPicture(*ds, s->currentBlobField, path);
    if (!r.ok)
        ShowMessageBox(r.message, MessageIcon::Warning);
}

void clearPicture(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    DataSet* ds = w.DBGrid1->dataSet();
    if (!ds || s->currentBlobField.isEmpty())
        return;
    const FileFieldResult r = ClearPicture(*ds, s->currentBlobField);
    if (!r.ok)
        ShowMessageBox(r.message, MessageIcon::Warning);
}

void cellClicked(TfrmDBGrid& w, DataGrid& grid, int column)
{
    const Field* f = grid.columnField(column);
    DataSet* ds = grid.dataSet();
    if (!f || !ds)
        return;
    FileCellState* s = FileCellState::of(w);
    // Stored before the type test, so enableFileMenu judges the newest click even when it was on a
    // plain field.
    s->currentBlobField = f->name();
    if (!isBinary(f))
        return;
    if (ds->findField(AttachmentExtensionField(f->name()))) {
        // Must be set before the menu runs, because the handlers called below read the grid from
        // the state.
        s->oleGrid = &grid;
        // Zero bytes count as empty just like null: insert stays available while open, save and
        // delete are greyed.
        const bool has = !f->isNull() && !f->asBytes().isEmpty();
        QMenu menu(&grid);
        QAction* insert = menu.addAction(QStringLiteral("插入附件"));
        QAction* open = menu.addAction(QStringLiteral("打开附件"));
        QAction* save = menu.addAction(QStringLiteral("保存附件"));
        QAction* remove = menu.addAction(QStringLiteral("删除附件"));
        open->setEnabled(has);
        save->setEnabled(has);
        remove->setEnabled(has);
        // Blocks until the menu closes; leaving it without a choice gives null, which matches no
        // branch.
        QAction* chosen = menu.exec(QCursor::pos());
        if (chosen == insert)
            insertAttachment(w);
        else if (chosen == open)
            openAttachment(w);
        else if (chosen == save)
            saveAttachment(w);
        else if (chosen == remove)
            deleteAttachment(w);
        return;
    }
    QByteArray bytes;
    // The record is written only if the viewer returns true; otherwise it is left as it was.
    if (ShowPictureForm(DecodePicture(f->asBytes()), f->name(), bytes, &w)) {
        const FileFieldResult r = StorePictureBytes(*ds, f->name(), bytes);
        if (!r.ok)
            ShowMessageBox(r.message, MessageIcon::Warning);
    }
}

// Tries a file field, then a document field, then the find bar; the first that applies ends the
// handler.
void cellDoubleClicked(TfrmDBGrid& w, DataGrid& grid, int column)
{
    if (!w.SetupDone)
        return;
    const Field* f = grid.columnField(column);
    if (!f || isBinary(f))
        return;
    const QString value = f->asString().trimmed();
    const QString name = f->name();
    const bool fileField = name == QStringLiteral("附件名称") || name == QStringLiteral("文件名称")
                           || name == QStringLiteral("文件");
    const bool docField = w.context().docFields.contains(name, Qt::CaseInsensitive);
    // Shared by both kinds of field. The first 64 bytes of a file go to the check along with its
    // path; if the file cannot be read, the head is empty and the path alone decides.
    auto open = [&] {
        const DocumentTarget t = DocumentFieldTarget(value, ProgramDir);
        if (t.kind == DocumentTarget::File) {
            QFile file(t.target);
            const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
            if (IsExecutableFile(t.target, head)) {
                ShowMessageBox(QStringLiteral("【%1】是可执行的程序或脚本，不能打开。").arg(t.target), MessageIcon::Warning);
                return;
            }
        }
        if (t.kind != DocumentTarget::None)
            OpenDocument(t.target);
    };
    // Stands before the external-source test so that these fields open there too. An empty file
    // field goes on to the steps below.
    if (fileField && !value.isEmpty()) {
        open();
        return;
    }
    // An external source's table has no document fields and no find-bar link.
    if (ExternalSourceMode)
        return;
    if (docField) {
        if (!value.isEmpty())
            open();
        return;
    }
    // The find bar takes the clicked field and the cell's text.
    auto* take = w.findChild<QCheckBox*>(QStringLiteral("chkFilterGrid"));
    // The check box is created with the filter bar in FindBars.cpp, so it can be missing. The cell
    // is taken only while the bar is shown and the box is ticked.
    if (!w.FindPanel || !w.FindPanel->isVisible() || !take || !take->isChecked())
        return;
    QString caption = name;
    if (!StatDirectSource)
        CaptionOfField(w.context().title, name, caption);
    const int index = w.FieldComboBox->findText(caption.trimmed());
    if (index < 0)
        return;
    w.FieldComboBox->setCurrentIndex(index);
    // Text set from code does not emit textEdited, so the pinyin filter that follows typing does
    // not start.
    w.edtValue->setText(f->displayText());
}

// The remembered name is looked up again in the main grid's data set, as the click may have been
// in another grid; a name unknown there disables all three items.
void enableFileMenu(TfrmDBGrid& w)
{
    FileCellState* s = FileCellState::of(w);
    DataSet* ds = w.DBGrid1->dataSet();
    const Field* f = ds && !s->currentBlobField.isEmpty() ? ds->findField(s->currentBlobField) : nullptr;
    const bool attachment = f && ds->findField(AttachmentExtensionField(f->name()));
    // Points the attachment commands at the main grid, so a choice from this menu acts there and
    // not on a grid clicked earlier.
    if (attachment)
        s->oleGrid = w.DBGrid1;
    const bool has = f && !f->isNull();
    for (const char* name : {"InsertOLEFile"})
        if (QAction* a = w.item(QString::fromLatin1(name)))
            a->setEnabled(attachment);
    for (const char* name : {"OpenOLEFile", "DeleteOLEFile"})
        if (QAction* a = w.item(QString::fromLatin1(name)))
            a->setEnabled(attachment && has);
}

} // namespace

void AttachFileCells(TfrmDBGrid& window, DataGrid& grid)
{
    TfrmDBGrid* w = &window;
    DataGrid* g = &grid;
    grid.paintCell = [w, g](QPainter* painter, const QStyleOptionViewItem& option, int position, int column) {
        // An exception must not travel through Qt's painting, so the cell is reported as not drawn
        // instead.
        try {
            return paintFileCell(*w, *g, painter, option, position, column);
        } catch (...) {
            return false;
        }
    };
    QObject::connect(&grid, &QAbstractItemView::clicked, &grid,
                     Guarded([w, g](const QModelIndex& index) { cellClicked(*w, *g, index.column()); }));
    QObject::connect(&grid, &QAbstractItemView::doubleClicked, &grid,
                     Guarded([w, g](const QModelIndex& index) { cellDoubleClicked(*w, *g, index.column()); }));
    if (g == window.DBGrid1) {
        if (window.context().title == QStringLiteral("记账"))
            grid.setTitleSort(false);
        if (QAction* fileOp = window.item(QStringLiteral("mnuFileOP")); fileOp && fileOp->menu())
            QObject::connect(fileOp->menu(), &QMenu::aboutToShow, &window, Guarded([w] { enableFileMenu(*w); }));
    }
}

// Call it once: the hook is appended, so a second call would attach the handlers to a grid twice
// and one click would open two menus.
void InstallFileCells()
{
    GridSeams().gridAttached.push_back(AttachFileCells);
    auto& commands = GridCommands();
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
