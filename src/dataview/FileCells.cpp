/*
 * Connects the user's actions on picture, attachment and document cells with the record functions
 * that store and load the contents. ClickFileCell tells an attachment from a picture by whether
 * the dataset has the matching extension field, then passes the chosen command to one of the
 * functions here, which can also be called on their own. Those ask for a file where one is needed,
 * and closing that file dialog ends the command with nothing changed. Document cells take another
 * path: PaintFileCell draws them and OpenDocumentValue opens what they point to.
 */
#include "dataview/FileCells.h"

#include "dataview/TfrmPicture.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/records/FileFields.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;
using zel::ui::DataGrid;

namespace zel {

namespace {

void showFailure(const FileFieldResult& r)
{
    if (!r.ok)
        ShowMessageBox(r.message, MessageIcon::Warning);
}

} // namespace

// Goes by the field type alone. Whether the bytes are a picture or an attachment is settled later,
// in ClickFileCell.
bool IsFileField(const Field& f)
{
    switch (f.type()) {
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return true;
    default:
        return false;
    }
}

// A false return comes before the painter is touched, so the caller can still draw the cell in its
// usual way.
bool PaintFileCell(DataGrid& grid, QPainter* painter, const QStyleOptionViewItem& option, int position, int column,
                   const QStringList& docFields)
{
    const Field* f = grid.columnField(column);
    if (!f || !docFields.contains(f->name(), Qt::CaseInsensitive))
        return false;
    QFont font = option.font;
    font.setUnderline(true);
    painter->setFont(font);
    painter->setPen(QColor(0, 0, 255));
    const QString text = position >= 0 ? f->displayTextAt(position) : f->displayText();
    // Three pixels stay free on each side: a cell 100 pixels wide leaves 94 for the text, and the
    // elision works with that same width.
    const QRect tr = option.rect.adjusted(3, 0, -3, 0);
    painter->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, tr.width()));
    return true;
}

void InsertAttachmentFile(QWidget* parent, DataSet& ds, const QString& field)
{
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral("Word文档(*.doc);;Excel文档(*.xls);;所有(*)"));
    if (path.isEmpty())
        return;
    showFailure(InsertAttachment(ds, field, path));
}

void OpenAttachmentFile(DataSet& ds, const QString& field)
{
    const FileFieldResult r = OpenAttachment(ds, field);
    // The path is used only after a success; on failure the message takes its place and nothing is
    // opened.
    if (!r.ok) {
        ShowMessageBox(r.message, MessageIcon::Warning);
        return;
    }
    OpenDocument(r.path);
}

void DeleteAttachmentFile(DataSet& ds, const QString& field)
{
    showFailure(DeleteAttachment(ds, field));
}

void SaveAttachmentFile(QWidget* parent, DataSet& ds, const QString& field)
{
    // Either field may be absent from the dataset. An empty text then stands in for it when the
    // suggested name is put together.
    const Field* name = ds.findField(QStringLiteral("附件名称"));
    const Field* ext = ds.findField(AttachmentExtensionField(field));
    const QString suggested = AttachmentFileName(name ? name->asString() : QString(),
                                                 ext ? ext->asString() : QString());
    const QString path = QFileDialog::getSaveFileName(parent, QString(), suggested);
    if (path.isEmpty())
        return;
    showFailure(SaveFieldToFile(ds, field, path));
}

void InsertPictureFile(QWidget* parent, DataSet& ds, const QString& field)
{
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral(
                                                          "All Picture Files (*.bmp *.jpg *.jpeg *.png *.gif)"));
    if (path.isEmpty())
        return;
    showFailure(InsertPicture(ds, field, path));
}

void ClearPictureField(DataSet& ds, const QString& field)
{
    showFailure(ClearPicture(ds, field));
}

bool ClickFileCell(QWidget* parent, DataGrid& grid, const Field& f)
{
    DataSet* ds = grid.dataSet();
    if (!ds || !IsFileField(f))
        return false;
    if (ds->findField(AttachmentExtensionField(f.name()))) {
        // Opening, saving and deleting need stored bytes, so a null or zero-length value disables
        // them. Inserting stays possible on an empty cell.
        const bool has = !f.isNull() && !f.asBytes().isEmpty();
        QMenu menu(&grid);
        QAction* insert = menu.addAction(QStringLiteral("插入附件"));
        QAction* open = menu.addAction(QStringLiteral("打开附件"));
        QAction* save = menu.addAction(QStringLiteral("保存附件"));
        QAction* remove = menu.addAction(QStringLiteral("删除附件"));
        open->setEnabled(has);
        save->setEnabled(has);
        remove->setEnabled(has);
        // A dismissed menu gives a null action, which matches none of the branches. The result is
        // true even then, because it reports the kind of field and not whether a command ran.
        QAction* chosen = menu.exec(QCursor::pos());
        if (chosen == insert)
            InsertAttachmentFile(parent, *ds, f.name());
        else if (chosen == open)
            OpenAttachmentFile(*ds, f.name());
        else if (chosen == save)
            SaveAttachmentFile(parent, *ds, f.name());
        else if (chosen == remove)
            DeleteAttachmentFile(*ds, f.name());
        return true;
    }
    // The form fills these bytes, and they are stored only when it returns true. The function
    // still ends with false after storing, since true is kept for attachment fields.
    QByteArray bytes;
    if (ShowPictureForm(DecodePicture(f.asBytes()), f.name(), bytes, parent))
        showFailure(StorePictureBytes(*ds, f.name(), bytes));
    return false;
}

void OpenDocumentValue(const QString& value)
{
    const DocumentTarget t = DocumentFieldTarget(value, ProgramDir);
    // Only a file target goes through the executable check. An address is passed straight to
    // OpenDocument, and a value without a target opens nothing.
    if (t.kind == DocumentTarget::File && RefuseExecutableFile(t.target))
        return;
    if (t.kind != DocumentTarget::None)
        OpenDocument(t.target);
}

bool RefuseExecutableFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be read gives an empty head, which leaves the check with the path alone.
    // Reading at most 64 bytes keeps the cost the same for large files.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
    if (!IsExecutableFile(path, head))
        return false;
    ShowMessageBox(QStringLiteral("【%1】是可执行的程序或脚本，不能打开。").arg(path), MessageIcon::Warning);
    return true;
}

} // namespace zel
