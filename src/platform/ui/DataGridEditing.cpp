// Cell editing of the data grid: the editors, the hand-over of their text to the record, the
// edit state a typed change starts, and what the grid does when the record refuses a value.
//
// One editor is open at a time, on the current record. Its text goes to the field when the editor
// is left (Enter, Tab, another cell, the focus elsewhere, a post). Where edits are held, typing
// into it puts a saved record in the edit state at once (as 修改 does), so that the window's 保存
// and 取消 apply. A text the field refuses (no date of a date field) is said, and its editor stays
// open with it; the grid does not leave the record meanwhile. Enter is handled once: the editor
// hands over and closes, then the grid takes the key as on a cell (the window's Enter mode moves
// on).

#include "platform/ui/DataGridEditing.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/CharacterLimit.h"
#include "platform/ui/DataGridModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>

#include <algorithm>

namespace zel::ui {

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;

namespace {

QLineEdit* lineEditOf(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(editor);
}

QString editorText(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    return {};
}

} // namespace

// ---- the delegate's editors ----------------------------------------------------------------

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const GridColumn& col = grid_->gridColumn(index.column());
    QWidget* editor = nullptr;
    // The installed editors make the cell's editor of its kind (a drop-down list of the pick list).
    if (const int kind = grid_->editorKind(index.column()); kind > 0)
        if (const Field* f = grid_->columnField(index.column()))
            editor = grid_->cellEditors()->createEditor(kind, parent, col, *f);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setFont(option.font);
        combo->setFrame(false);
        // Its keys come here first: Tab and Enter are the grid's, not the edit's.
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(const_cast<DataGridDelegate*>(this));
        connect(combo, &QComboBox::activated, grid_, [g = grid_, combo] { g->beginRecordEdit(combo); });
    } else if (!editor) {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (QLineEdit* line = lineEditOf(editor)) {
        const Field* f = grid_->columnField(index.column());
        if (f && f->size() > 0 && zel::db::isSizedText(f->type()))
            new CharacterLimit(f->size(), line);
        connect(line, &QLineEdit::textEdited, grid_, [g = grid_, e = QPointer<QWidget>(editor)] {
            if (e)
                g->beginRecordEdit(e);
        });
    }
    grid_->ed->editor = editor;
    grid_->ed->index = index;
    return editor;
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // What the user has typed stays when the record's values change meanwhile.
    if (QLineEdit* line = lineEditOf(editor); line && line->isModified())
        return;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int i = combo->findText(text);
        combo->setCurrentIndex(i);
        if (QLineEdit* line = combo->lineEdit()) {
            combo->setEditText(text);
            line->selectAll(); // as in a text cell, a key typed replaces the value
        }
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A closed list on a value it does not hold, left without a choice: the value stays.
        if (!combo->isEditable() && combo->currentIndex() < 0)
            return;
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// A drop-down editor is at least as wide as its values need, also in a narrow column; it stays
// inside the rows' area where it can.
void DataGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    QRect r = editor->geometry();
    const int wanted = combo->sizeHint().width();
    if (r.width() >= wanted)
        return;
    r.setWidth(wanted);
    const int right = grid_->viewport()->width();
    if (r.right() >= right)
        r.moveRight(std::max(r.width() - 1, right - 1));
    editor->setGeometry(r);
}

bool DataGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // A kind that takes clicks and keys itself (a check box toggled by a click anywhere in its cell).
    if (const int kind = grid_->editorKind(index.column());
        kind > 0 && grid_->cellEditors()->cellEvent(kind, event, model, option, index))
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Enter and Tab are handled here once, for the editor and for a drop-down's own edit alike: the
// text goes to the record, and only when it is taken does the editor close (Tab opens the next
// cell's editor; Enter goes on to the grid). Left to the base, Enter would be handed over later,
// after the window's Enter mode had already moved on and closed the editor.
bool DataGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(object);
    QWidget* editor = widget;
    if (widget && qobject_cast<QComboBox*>(widget->parentWidget()) && grid_->ownsEditor(widget->parentWidget()))
        editor = widget->parentWidget(); // a drop-down's edit
    if (!grid_->ownsEditor(editor))
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        auto* combo = qobject_cast<QComboBox*>(editor);
        const bool listOpen = combo && combo->view() && combo->view()->isVisible();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !listOpen) {
            grid_->commitData(editor);
            if (grid_->ed->kept == editor)
                return true; // refused: the editor stays with the text
            grid_->closeEditor(editor, QAbstractItemDelegate::NoHint);
            grid_->passEnterKey(*key);
            return true;
        }
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && plain) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            grid_->commitData(editor);
            grid_->closeEditor(editor,
                               back ? QAbstractItemDelegate::EditPreviousItem : QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    // A drop-down's edit losing the focus leaves the drop-down, unless the focus went to its list.
    if (editor != object)
        return event->type() == QEvent::FocusOut && QStyledItemDelegate::eventFilter(editor, event);
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- the grid's side -----------------------------------------------------------------------

bool DataGrid::ownsEditor(const QWidget* editor) const
{
    return editor && ed->index.isValid() && indexWidget(ed->index) == editor;
}

// Hands the editor's text to the model; false with the reason when the record refused it (an
// empty reason: a handler refused without a word).
bool DataGrid::commitEditorValue(QWidget* editor, QString& message)
{
    ed->committing = true;
    ed->refusal.reset();
    QTableView::commitData(editor);
    ed->committing = false;
    if (!ed->refusal)
        return true;
    message = *ed->refusal;
    ed->refusal.reset();
    return false;
}

void DataGrid::commitData(QWidget* editor)
{
    if (!ownsEditor(editor))
        return; // closed already
    QString message;
    if (commitEditorValue(editor, message)) {
        if (ed->kept == editor)
            ed->kept = nullptr;
        return;
    }
    // A text the field cannot take stays in its editor; a silent refusal by a handler (no right
    // to change the record) lets the editor close without it.
    ed->kept = message.isEmpty() ? nullptr : editor;
    reportRefusal(message);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!ownsEditor(editor))
        return; // closed already
    if (editor == ed->kept && hint != QAbstractItemDelegate::RevertModelCache)
        return; // the refused text stays for the user to correct, or to drop with Esc
    ed->kept = nullptr;
    QTableView::closeEditor(editor, hint);
}

// A click on the current cell opens its editor only once the double-click time is over; until
// then the view would take typed keys for a keyboard search, and they would be lost. A key stops
// that wait (an edit for the current cell's change stops it and opens nothing) and opens the
// editor with itself.
bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger == AnyKeyPressed)
        QTableView::edit(index, CurrentChanged, nullptr);
    return QTableView::edit(index, trigger, event);
}

// A typed change: the record goes into the edit state now, so that saving and cancelling apply
// to it. Refused (no right to change the record), the editor closes and the record stays as it
// was.
void DataGrid::beginRecordEdit(QWidget* editor)
{
    DataSet* ds = dataSet();
    if (!holdsEdits() || !ownsEditor(editor) || !ds || !ds->isActive() || ds->state() != DataSet::State::Browse)
        return;
    if (editorText(editor) == ed->index.data(Qt::EditRole).toString())
        return; // nothing changed yet
    if (!gridModel()->editRow(ed->index.row()) && ownsEditor(editor))
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// The Enter of an editor that has handed over and closed: the grid's key filters see it as
// Enter on the cell; the grid itself does not open the editor again.
void DataGrid::passEnterKey(const QKeyEvent& key)
{
    QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text());
    ed->enterFromEditor = true;
    QCoreApplication::sendEvent(this, &copy);
    ed->enterFromEditor = false;
}

void DataGrid::onModelRefused(const QString& message)
{
    if (ed->committing)
        ed->refusal = message; // the commit under way decides what follows
    else
        reportRefusal(message);
}

// Signals the refusal at once; its message and the return to a kept editor follow from the event
// loop, once for all the refusals of one user action (a click elsewhere hands the editor over
// on losing the focus and again when the current cell moves).
void DataGrid::reportRefusal(const QString& message)
{
    Q_EMIT editRefused(message);
    if (!message.isEmpty() && !ed->messageWaiting) {
        ed->messageWaiting = true;
        ed->message = message;
    }
    if (ed->afterRefusalQueued)
        return;
    ed->afterRefusalQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { afterRefusal(); }, Qt::QueuedConnection);
}

void DataGrid::afterRefusal()
{
    returnToEditor(); // the cell in view while the message is read
    if (ed->messageWaiting) {
        if (showRefusal)
            showRefusal(ed->message);
        else
            QMessageBox::warning(this, QStringLiteral("系统提示"), ed->message);
    }
    ed->messageWaiting = false;
    ed->afterRefusalQueued = false;
    returnToEditor();
}

// Back to the editor whose text was refused: its cell current again, the focus in it.
void DataGrid::returnToEditor()
{
    if (!ownsEditor(ed->kept))
        return;
    if (currentIndex() != QModelIndex(ed->index))
        selectionModel()->setCurrentIndex(ed->index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ed->kept->setFocus();
}

// Before the record is posted (or checked for a post), the open editor's text goes to it. A text
// the field cannot take stops the post: the editor stays with it, and the error goes to whoever
// posts, who says it (the grid's own message for the same refusal is dropped).
void DataGrid::commitOpenEditor()
{
    QWidget* editor = ed->editor;
    if (ed->committing || !ownsEditor(editor))
        return; // a commit under way posts the record itself
    QString message;
    const bool taken = commitEditorValue(editor, message);
    if (!taken && !message.isEmpty()) {
        ed->kept = editor;
        ed->messageWaiting = false;
        throw DbError(message);
    }
    ed->kept = nullptr;
    QTableView::closeEditor(editor, taken ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

// A posted or cancelled record: the editor on it closes without handing anything over.
void DataGrid::closeEditorAfterPost()
{
    DataSet* ds = dataSet();
    if (!ds || ds->state() != DataSet::State::Browse)
        return;
    // An editor whose value is being handed over is closed by whoever hands it over (Tab goes on
    // to the next cell).
    if (!ed->committing && ownsEditor(ed->editor)) {
        ed->kept = nullptr;
        QTableView::closeEditor(ed->editor, QAbstractItemDelegate::RevertModelCache);
    }
    // The record posted or cancelled stays in view (a removed row is seen to on its removal).
    showCurrent();
}

} // namespace zel::ui
