/*
 * Decides which control a field gets and creates it, for grid cells and for form fields. A grid
 * given its cell editors by installOn() asks for a cell's kind, worked out by cellKind(), and that
 * number then selects the editor, the painting and the handling of clicks and keys.
 * createControl() serves forms instead: it takes a ready specification, builds the widget and
 * links most kinds to the data source. Both ways share the drop-down builder and the picture
 * decoding.
 */
#include "dataview/FieldEditorRegistry.h"

#include "dataview/FileCells.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/records/FileFields.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/BinaryObjectView.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/PictureBox.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

using zel::db::Field;
using zel::db::FieldType;
using zel::ui::GridColumn;

namespace zel {

namespace {

// The drop-down of a list of values, for a form's field and a grid's cell alike.
ui::DbComboBox* newChoiceBox(const QStringList& items, bool dropDownList, QWidget* parent)
{
    auto* box = new ui::DbComboBox(parent);
    box->addItems(items);
    box->setDropDownList(dropDownList);
    // Filling an empty box selects its first item, so the selection is cleared; otherwise a field
    // without a value would seem to hold the first choice.
    box->setCurrentIndex(-1);
    return box;
}

// Opens a copy of a blob with the desktop's program; a program or script is refused.
bool openBlobCopy(const QString& path)
{
    QFile file(path);
    // The first 64 bytes let the check judge the content as well as the name. If the file cannot
    // be read, head is empty and the name alone decides.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
    if (IsExecutableFile(QFileInfo(path).fileName(), head)) {
        ShowMessageBox(QStringLiteral("【%1】是可执行的程序或脚本，不能打开。").arg(path), MessageIcon::Warning);
        return false;
    }
    return OpenDocument(path);
}

// A position of 0 or more reads that row; a negative one means no row was given and reads the
// field's present value.
QVariant valueAt(const Field& f, int position)
{
    return position >= 0 ? f.valueAt(position) : f.value();
}

// A picture drawn over its cell; an attachment's text, or its picture when it is one.
bool paintFileCell(ControlKind kind, QPainter* painter, const QStyleOptionViewItem& option, const Field& f,
                   int position)
{
    // Every path of this function returns true, even when nothing could be drawn, so the grid does
    // not add its own text to the cell.
    const QByteArray bytes = valueAt(f, position).toByteArray();
    const QRect r = option.rect;
    if (kind == ControlKind::Attachment) {
        // The extension sits in a companion field and must be read at the same position as the
        // bytes, or a row would be drawn by another row's file type.
        const Field* ext = f.dataSet()->findField(AttachmentExtensionField(f.name()));
        const QString extension = ext ? valueAt(*ext, position).toString().trimmed() : QString();
        if (!IsPictureExtension(extension)) {
            painter->setPen(option.palette.color(QPalette::Text));
            painter->setFont(option.font);
            painter->drawText(r.adjusted(3, 1, -3, 0), Qt::AlignLeft | Qt::AlignTop,
                              AttachmentCellText(!bytes.isEmpty(), extension));
            return true;
        }
    }
    // Bytes that do not decode leave the cell blank. A decoded picture is stretched to the cell
    // less a one-pixel border, without keeping its proportions.
    const QImage image = DecodePicture(bytes);
    if (!image.isNull())
        painter->drawImage(r.adjusted(1, 1, -1, -1), image);
    return true;
}

// A Boolean cell toggles on a click anywhere in it, and on Space.
bool toggleCheckCell(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index)
{
    // The model decides through its flags whether the cell may be toggled; if not, the event is
    // left unhandled.
    if (!(model->flags(index) & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // the release already toggled
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle)
        return false;
    // Anything other than Checked, a partial state included, turns to Checked. The event counts as
    // handled even if the model refuses the new value.
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

// The cell behaviour handed to grids. It holds nothing but one fixed flag and its methods are
// const, so a single object can serve many grids at once.
class GridCells : public ui::CellEditors {
public:
    explicit GridCells(bool drawFiles) : drawFiles_(drawFiles) {}
    int kindOf(const GridColumn& column, const Field& field) const override
    {
        // The kind travels through the grid as a plain int, and the other methods cast it back to
        // ControlKind, so both sides must use the same enum values.
        return int(FieldEditorRegistry::cellKind(column, field));
    }
    QWidget* createEditor(int kind, QWidget* parent, const GridColumn& column, const Field&) const override
    {
        // Only a pick list gets a widget from here. A check box needs none, because cellEvent()
        // changes it in place.
        if (ControlKind(kind) == ControlKind::ComboBox)
            return newChoiceBox(column.pickList, column.pickListOnly, parent);
        return nullptr;
    }
    bool paint(int kind, QPainter* painter, const QStyleOptionViewItem& option, const Field& field,
               int position) const override
    {
        const auto k = ControlKind(kind);
        // With drawFiles_ off, picture and attachment cells fall through to false and are left to
        // the grid.
        if (drawFiles_ && (k == ControlKind::Picture || k == ControlKind::Attachment))
            return paintFileCell(k, painter, option, field, position);
        return false; // the grid draws texts and check marks
    }
    bool cellEvent(int kind, QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override
    {
        return ControlKind(kind) == ControlKind::CheckBox && toggleCheckCell(event, model, option, index);
    }

private:
    bool drawFiles_;
};

} // namespace

// The registry is created on the first call and shared from then on.
const FieldEditorRegistry& FieldEditorRegistry::standard()
{
    static const FieldEditorRegistry registry;
    return registry;
}

// The order of the tests matters: a pick list wins over the field's type, so a Boolean field with
// a list gets a drop-down and not a check box. A file field is an attachment when its dataset also
// has the matching extension field, otherwise a picture; it must therefore belong to a dataset.
ControlKind FieldEditorRegistry::cellKind(const GridColumn& column, const Field& field)
{
    if (!column.pickList.isEmpty())
        return ControlKind::ComboBox;
    if (field.type() == FieldType::Boolean)
        return ControlKind::CheckBox;
    if (IsFileField(field))
        return field.dataSet()->findField(AttachmentExtensionField(field.name())) ? ControlKind::Attachment
                                                                                  : ControlKind::Picture;
    return ControlKind::Edit;
}

// Both variants are made once and shared by all grids, so installing costs no new object per grid.
void FieldEditorRegistry::installOn(ui::DataGrid& grid, bool drawFiles) const
{
    static const auto cells = std::make_shared<const GridCells>(true);
    static const auto plainFiles = std::make_shared<const GridCells>(false);
    grid.setCellEditors(drawFiles ? cells : plainFiles);
}

// Each widget is created with the given parent, which owns it. spec.bound decides whether the
// source is used at all.
QWidget* FieldEditorRegistry::createControl(const FieldEditorSpec& spec, DataSource* source, QWidget* parent) const
{
    // An unreadable field gets a control that is linked to nothing and shows nothing.
    DataSource* from = spec.bound ? source : nullptr;
    // Generic, so that one helper serves the different widget classes. The link is reached only
    // after bind(), and its read-only mark is set when the specification asks for it.
    auto bind = [&](auto* control) {
        control->bind(from, spec.field);
        if (spec.readOnly)
            control->link()->setReadOnly(true);
        return control;
    };
    switch (spec.kind) {
    case ControlKind::Edit: {
        auto* edit = new ui::DbEdit(parent);
        edit->setLimit(spec.maxLength);
        return bind(edit);
    }
    case ControlKind::ComboBox:
        return bind(newChoiceBox(spec.items, spec.dropDownList, parent));
    case ControlKind::RadioGroup: {
        auto* group = new ui::DbRadioGroup(parent);
        group->setColumns(spec.columns);
        group->setItems(spec.items);
        return bind(group);
    }
    case ControlKind::CheckBox:
        return bind(new ui::DbCheckBox(parent));
    case ControlKind::Memo:
        return bind(new ui::DbMemo(parent));
    case ControlKind::Picture: {
        auto* picture = new ui::PictureBox(parent);
        // The decoder is given a size limit here, unlike the one for grid cells, which decodes the
        // picture whole.
        picture->decode = [](const QByteArray& bytes, const QSize& atMost) { return DecodePicture(bytes, atMost); };
        picture->bind(from, spec.field);
        return picture;
    }
    case ControlKind::Attachment: {
        auto* attachment = new ui::AttachmentEdit(parent);
        // An attachment receives only its field name; it is not linked to the source here, so
        // spec.bound has no effect on it.
        attachment->setFieldName(spec.field);
        return attachment;
    }
    case ControlKind::BinaryObject: {
        auto* view = new ui::BinaryObjectView(parent);
        // Files opened from the view pass through openBlobCopy, and so through its refusal of
        // programs and scripts.
        view->openFile = openBlobCopy;
        view->bind(from, spec.field);
        return view;
    }
    }
    // Reached when the kind matches no case above, so a caller has to allow for null.
    return nullptr;
}

} // namespace zel
