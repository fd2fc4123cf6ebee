/*
 * Lets the user insert, open and delete files kept in a record's fields, from the form's controls
 * and from the cells of its grids. A control's menu acts on current_, the control it was last
 * opened for; a grid's menu acts on the grid and field remembered by the last cell click. The
 * commands look up the data set again when they run and leave the storing to the file field
 * functions, whose refusals are shown as warnings. The constructor builds the menu of the
 * controls, while install() adds the form's own actions and connects the grids.
 */
#include "recordform/FormAttachments.h"

#include "dataview/DetailPages.h"
#include "dataview/FileCells.h"
#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/records/FileFields.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DbControls.h"
#include "recordform/FormDetails.h"
#include "recordform/FormFieldClicks.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FieldClicks.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

using namespace zel;
using zel::db::DataSet;
using zel::db::Field;

namespace {

// Marks a grid whose clicks are already connected, so that attachGrids() can run again after
// detail grids were added.
const char* const AttachmentGridProperty = "attachmentCellsWired";

void showRefusal(const FileFieldResult& r)
{
    if (!r.ok)
        ShowMessageBox(r.message, MessageIcon::Warning);
}

} // namespace

FormAttachments::FormAttachments(TfrmMdiChildNew& form)
    : QObject(&form), PopupMenu_Ole(&form, QStringLiteral("PopupMenu_Ole")),
      PopupMenu_Ole1(&form, QStringLiteral("PopupMenu_Ole1")), form_(form)
{
    setObjectName(QStringLiteral("Attachments"));
    // All entries of the control menu share this wiring: the command runs with the control the
    // menu was opened for, and not at all when there is none.
    auto add = [this](LaterMenu& menu, const char* name, const QString& text,
                      void (FormAttachments::*command)(QWidget*)) {
        QAction* a = menu.add(this, name, text);
        connect(a, &QAction::triggered, this, Guarded([this, command] {
                    if (current_)
                        (this->*command)(current_);
                }));
        return a;
    };
    N9 = add(PopupMenu_Ole, "N9", QStringLiteral("插入文件"), &FormAttachments::N9Click);
    N12 = add(PopupMenu_Ole, "N12", QStringLiteral("打开文件"), &FormAttachments::N12Click);
    PopupMenu_Ole.addSeparator();
    N30 = add(PopupMenu_Ole, "N30", QStringLiteral("删除文件"), &FormAttachments::N30Click);

    OpenOLEFile = new QAction(QStringLiteral("打开文件"), this);
    OpenOLEFile->setObjectName(QStringLiteral("OpenOLEFile"));
}

void FormAttachments::install()
{
    // The form's two actions must exist by now. A second call of install() would connect them
    // again and run each command twice per click.
    PopupMenu_Ole1.add(form_.InsertOLEFile);
    PopupMenu_Ole1.add(OpenOLEFile);
    PopupMenu_Ole1.addSeparator();
    PopupMenu_Ole1.add(form_.DeleteOLEFile);
    connect(form_.InsertOLEFile, &QAction::triggered, this, Guarded([this] { InsertOLEFileClick(); }));
    connect(OpenOLEFile, &QAction::triggered, this, Guarded([this] { OpenOLEFileClick(); }));
    connect(form_.DeleteOLEFile, &QAction::triggered, this, Guarded([this] { DeleteOLEFileClick(); }));
    attachGrids();
}

void FormAttachments::attachGrids()
{
    // The main grid, the two detail grids and the grids of the detail pages; entries may be null
    // and are skipped below.
    QList<zel::ui::DataGrid*> grids{form_.DBGridEh1};
    if (form_.Details) {
        grids << form_.Details->DBGridEhDetail1 << form_.Details->DBGridEhDetail2;
        if (const zel::DetailPages* pages = form_.Details->pages())
            for (const auto& page : pages->pages())
                grids << page.grid;
    }
    for (zel::ui::DataGrid* grid : std::as_const(grids)) {
        if (!grid || grid->property(AttachmentGridProperty).toBool())
            continue;
        grid->setProperty(AttachmentGridProperty, true);
        connect(grid, &QAbstractItemView::clicked, this,
                Guarded([this, grid](const QModelIndex& index) { DBGridEh1CellClick(grid, index.column()); }));
    }
}

void FormAttachments::attach(QWidget* control)
{
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint& at) {
        current_ = control;
        // Worked out at each opening, since query mode and the rights can change while the form
        // lives. Opening a file needs no right to change. With the Design kind, inserting is off
        // but deleting stays possible.
        const bool change = mayChange();
        N9->setEnabled(change && form_.Config.fileCommands != zel::form::FormKind::Design);
        N30->setEnabled(change);
        PopupMenu_Ole.menu()->popup(control->mapToGlobal(at));
    });
    // A binary object control opens its menu on a left press too.
    if (!qobject_cast<zel::ui::AttachmentEdit*>(control))
        control->installEventFilter(this);
}

bool FormAttachments::eventFilter(QObject* watched, QEvent* event)
{
    // The press is turned into the same signal a right click gives, so both open the menu through
    // the handler in attach(). Returning false lets the control still receive the press.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        if (auto* w = qobject_cast<QWidget*>(watched))
            Q_EMIT w->customContextMenuRequested(static_cast<QMouseEvent*>(event)->position().toPoint());
    return false;
}

QString FormAttachments::fieldOf(QWidget* control) const
{
    // An AttachmentEdit knows its field; other controls are found by their place among the planned
    // elements. A control that is not among them gives an empty name, on which the commands do
    // nothing.
    if (auto* edit = qobject_cast<zel::ui::AttachmentEdit*>(control))
        return edit->fieldName();
    const int order = form_.elementIndex(control);
    return order >= 0 ? form_.PlannedElements[order].field : QString();
}

bool FormAttachments::mayChange() const
{
    if (form_.context().queryMode || form_.ReadOnlyView)
        return false;
    // The modify right counts only for the Record kind; the other kinds may change files whenever
    // the form is neither in query mode nor read-only.
    return form_.Config.fileCommands != zel::form::FormKind::Record || form_.Buttons.modify;
}

QString FormAttachments::insertFilter() const
{
    if (form_.Config.fileCommands == zel::form::FormKind::Display)
        return QStringLiteral("Word 文档 (*.doc *.docx);;Excel 文档 (*.xls *.xlsx);;视频文件 (*.avi);;其他类型 (*)");
    return QStringLiteral("Word 文档 (*.doc *.docx);;Excel 文件 (*.xls *.xlsx);;其他类型 (*)");
}

void FormAttachments::showEditText(QWidget* control)
{
    // Other kinds of control have no text to refresh, so the commands can call this for whichever
    // control they served.
    auto* edit = qobject_cast<zel::ui::AttachmentEdit*>(control);
    DataSet* ds = form_.dataSet();
    if (!edit || !ds)
        return;
    const Field* blob = ds->findField(edit->fieldName());
    // The extension is kept in a companion field. When the data set lacks it, the text is made
    // with an empty extension.
    const Field* ext = ds->findField(AttachmentExtensionField(edit->fieldName()));
    if (blob)
        edit->setText(AttachmentEditText(blob->isNull() || blob->asBytes().isEmpty(),
                                         ext ? ext->asString().trimmed() : QString(), form_.Buttons.modify));
}

void FormAttachments::N9Click(QWidget* control)
{
    DataSet* ds = form_.dataSet();
    const QString field = fieldOf(control);
    // The conditions of the menu are tested again here, because the command can also be reached
    // without the menu having just set its entries.
    if (!ds || field.isEmpty() || !mayChange() || form_.Config.fileCommands == zel::form::FormKind::Design
        || !form_.FieldClicks)
        return;
    const QString path = form_.FieldClicks->chooseOpenFile(QString(), insertFilter());
    if (path.isEmpty())
        return;
    showRefusal(InsertAttachment(*ds, field, path));
    // The text is read from the data set again, so after a refusal it still shows what is really
    // stored.
    showEditText(control);
}

void FormAttachments::open(const QString& field, DataSet* ds)
{
    if (!ds || field.isEmpty() || !form_.FieldClicks)
        return;
    // A missing field, a null and a value of zero bytes all count as no attachment and end without
    // a message.
    const Field* blob = ds->findField(field);
    if (!blob || blob->isNull() || blob->asBytes().isEmpty())
        return; // "无附件": nothing to open
    // The stored bytes first become a local file; its path is then opened as a URL.
    const FileFieldResult r = OpenAttachment(*ds, field);
    if (!r.ok) {
        ShowMessageBox(r.message, MessageIcon::Warning);
        return;
    }
    form_.FieldClicks->openUrl(QUrl::fromLocalFile(r.path));
}

void FormAttachments::N12Click(QWidget* control)
{
    open(fieldOf(control), form_.dataSet());
}

void FormAttachments::openFromEdit(zel::ui::AttachmentEdit* edit)
{
    N12Click(edit);
}

void FormAttachments::N30Click(QWidget* control)
{
    DataSet* ds = form_.dataSet();
    const QString field = fieldOf(control);
    if (!ds || field.isEmpty() || !mayChange())
        return;
    showRefusal(DeleteAttachment(*ds, field));
    showEditText(control);
}

DataSet* FormAttachments::gridData() const
{
    // Null until a cell has been clicked, which makes the grid commands do nothing.
    return oleGrid_ && !OleFieldName.isEmpty() ? oleGrid_->dataSet() : nullptr;
}

void FormAttachments::DBGridEh1CellClick(zel::ui::DataGrid* grid, int column)
{
    const Field* f = grid ? grid->columnField(column) : nullptr;
    DataSet* ds = grid ? grid->dataSet() : nullptr;
    if (!f || !ds)
        return;
    // Remembered for every column with a field, also plain ones, so that the grid commands never
    // act on a cell clicked earlier.
    OleFieldName = f->name();
    OleGridName = grid->objectName();
    oleGrid_ = grid;
    // A file field counts as an attachment only if its extension field is in the data set too.
    // Without one it is treated as a picture further down.
    const bool attachment = IsFileField(*f) && ds->findField(AttachmentExtensionField(f->name()));
    if (zel::form::IsFilePathField(f->name()) || attachment) {
        // An empty cell of a grid that may be changed offers only inserting; a filled cell of a
        // read-only grid offers only opening.
        const bool has = !f->isNull() && !f->asString().isEmpty();
        const bool change = !form_.context().queryMode && !grid->isReadOnly();
        form_.InsertOLEFile->setEnabled(change && form_.Buttons.fileCommands);
        form_.DeleteOLEFile->setEnabled(change && has && form_.Buttons.fileCommands);
        OpenOLEFile->setEnabled(has);
        PopupMenu_Ole1.menu()->popup(QCursor::pos());
        return;
    }
    if (!IsFileField(*f) || !form_.FieldClicks)
        return;
    // Stays empty unless the picture window hands back new bytes; then there is nothing to store.
    QByteArray bytes;
    if (!form_.FieldClicks->showPicture(DecodePicture(f->asBytes()), f->name(), bytes) || bytes.isEmpty())
        return;
    // In query mode or a read-only grid the picture can be looked at, but bytes handed back are
    // dropped.
    if (form_.context().queryMode || grid->isReadOnly())
        return;
    showRefusal(StorePictureBytes(*ds, f->name(), bytes));
}

void FormAttachments::InsertOLEFileClick()
{
    DataSet* ds = gridData();
    if (!ds || !form_.FieldClicks || form_.context().queryMode)
        return;
    const QString path = form_.FieldClicks->chooseOpenFile(
        QString(), QStringLiteral("Word 文档 (*.doc *.docx);;Excel 文档 (*.xls *.xlsx);;其他类型 (*)"));
    if (path.isEmpty())
        return;
    // A path field receives only the path of the chosen file; other fields go through
    // InsertAttachment().
    if (zel::form::IsFilePathField(OleFieldName))
        showRefusal(StoreFilePath(*ds, OleFieldName, path));
    else
        showRefusal(InsertAttachment(*ds, OleFieldName, path));
}

void FormAttachments::OpenOLEFileClick()
{
    DataSet* ds = gridData();
    if (!ds || !form_.FieldClicks)
        return;
    // The value of a path field is opened as it stands, while an attachment has to be written out
    // by open() first.
    if (zel::form::IsFilePathField(OleFieldName)) {
        if (const Field* f = ds->findField(OleFieldName))
            form_.FieldClicks->openValue(f->asString());
        return;
    }
    open(OleFieldName, ds);
}

void FormAttachments::DeleteOLEFileClick()
{
    DataSet* ds = gridData();
    if (!ds || form_.context().queryMode)
        return;
    if (zel::form::IsFilePathField(OleFieldName)) {
        if (Field* f = ds->findField(OleFieldName)) {
            // A data set that is only browsing is put into edit state before the field is cleared;
            // in another state it goes on as it is. The change is not posted here.
            if (ds->state() == DataSet::State::Browse)
                ds->edit();
            f->clear();
        }
        return;
    }
    showRefusal(DeleteAttachment(*ds, OleFieldName));
}
