/*
 * Ties Qt input widgets to dataset fields. Each bind() fills a FieldLink::Control with functions
 * that show a field, return the held value and set read-only, and gives it to a new FieldLink
 * between widget and DataSource. Typing reaches the link through userChanged(), a finished choice
 * through userChose(). The show and value functions have to mirror each other, or a control would
 * hand back something other than what it was shown. The attachment line has no link.
 */
#include "platform/ui/DbControls.h"

#include "platform/db/Field.h"
#include "platform/ui/CharacterLimit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace zel::ui {

using zel::db::Field;

// ---- DbEdit --------------------------------------------------------------------------------

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent) {}

void DbEdit::bind(DataSource* source, const QString& fieldName)
{
    // Binding again replaces the link, and the connections that have the old one as receiver or
    // context end with it. Before the first bind link_ is null, which delete accepts.
    delete link_;
    FieldLink::Control side;
    side.show = [this](const Field* f, bool editing) {
        const QString text = !f ? QString() : editing ? f->asString() : f->displayText();
        // A record shown again unchanged, the control holding nothing of its own: the same text would
        // leave it exactly as it is (text, cursor at the start, no selection, no undo steps), so
        // the line edit's work of taking a new text is spared.
        if (!editing && QLineEdit::text() == text && cursorPosition() == 0 && !hasSelectedText() && !isModified()
            && !isUndoAvailable() && !isRedoAvailable() && inputMask().isEmpty())
            return;
        setText(text);
        if (!editing)
            setCursorPosition(0); // the start of a long text in view
    };
    side.value = [this] { return QVariant(text()); };
    side.setReadOnly = [this](bool on) { QLineEdit::setReadOnly(on); };
    side.reportsFocus = true; // an edit's events are many: none is looked at for the focus
    link_ = new FieldLink(this, side, source, fieldName);
    // textEdited comes from the user's editing and not from setText(), so showing a record does
    // not count as a change.
    connect(this, &QLineEdit::textEdited, link_, &FieldLink::userChanged);
}

void DbEdit::focusInEvent(QFocusEvent* event)
{
    if (link_)
        link_->focusEvent(event);
    QLineEdit::focusInEvent(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    if (link_)
        link_->focusEvent(event);
    QLineEdit::focusOutEvent(event);
}

// A later call replaces the limit; 0 or less removes it. The old validator is taken off only while
// it is still in place, so one set from elsewhere stays. It is shared, so it is not deleted here.
void DbEdit::setLimit(int maxLength)
{
    // A longer paste is refused whole rather than cut to the size (QLineEdit::maxLength cuts).
    // The edits of one size share its validator; each says a refusal itself.
    if (limit_ && validator() == limit_)
        setValidator(nullptr);
    // Without this, a second limit would answer one refused input with two messages, one of them
    // naming the old size.
    disconnect(limitRefusal_);
    limit_ = maxLength > 0 ? CharacterLimit::shared(maxLength) : nullptr;
    if (limit_) {
        setValidator(limit_);
        limitRefusal_ = connect(this, &QLineEdit::inputRejected, this,
                                [this, maxLength] { CharacterLimit::showRefusal(this, maxLength); });
    }
}

// ---- DbComboBox ----------------------------------------------------------------------------

DbComboBox::DbComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void DbComboBox::setDropDownList(bool on)
{
    setEditable(!on);
    if (!on) {
        setInsertPolicy(QComboBox::NoInsert);
        // Making the box editable again creates a new line edit, which does not know the read-only
        // state yet.
        lineEdit()->setReadOnly(readOnly_);
    }
    if (link_)
        link_->reset();
}

void DbComboBox::setReadOnly(bool on)
{
    readOnly_ = on;
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

void DbComboBox::showPopup()
{
    if (!readOnly_)
        QComboBox::showPopup();
}

int DbComboBox::findValue(const QString& value) const
{
    for (int i = 0; i < count(); ++i) {
        // Data takes the place of the text: an item "Yes" with data "1" is found by "1" but not by
        // "Yes". The match is exact and the first one wins.
        const QVariant data = itemData(i, Qt::UserRole);
        if ((data.isValid() ? data.toString() : itemText(i)) == value)
            return i;
    }
    return -1;
}

QVariant DbComboBox::heldValue() const
{
    const int i = currentIndex();
    // Typing can leave the current index where it was, so the item counts only while its text is
    // still the one in the box. Otherwise the typed text is the value.
    if (i >= 0 && itemText(i) == currentText()) {
        const QVariant data = itemData(i, Qt::UserRole);
        return data.isValid() ? data : QVariant(itemText(i));
    }
    return isEditable() ? QVariant(currentText()) : QVariant();
}

void DbComboBox::bind(DataSource* source, const QString& fieldName)
{
    delete link_;
    FieldLink::Control side;
    side.show = [this](const Field* f, bool) {
        const QString value = f ? f->asString() : QString();
        const int i = f && !f->isNull() ? findValue(value) : -1;
        setCurrentIndex(i);
        // This has to follow setCurrentIndex(), which empties the edit when the index changes to
        // -1.
        if (isEditable() && i < 0)
            setEditText(f ? f->displayText() : QString());
        // A mark left over from typing would make a text set by the box itself look typed to the
        // editTextChanged handler below.
        if (lineEdit())
            lineEdit()->setModified(false);
        Q_EMIT shown();
    };
    side.value = [this] { return heldValue(); };
    side.setReadOnly = [this](bool on) { setReadOnly(on); };
    link_ = new FieldLink(this, side, source, fieldName);
    connect(this, &QComboBox::activated, link_, &FieldLink::userChose);
    // Typed text (the edit's modified mark tells it from texts the box sets itself).
    connect(this, &QComboBox::editTextChanged, link_, [this] {
        if (lineEdit() && lineEdit()->isModified())
            link_->userChanged();
    });
}

// ---- DbRadioGroup --------------------------------------------------------------------------

DbRadioGroup::DbRadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), grid_(new QGridLayout(this))
{
    buttons_->setExclusive(true);
}

void DbRadioGroup::bind(DataSource* source, const QString& fieldName)
{
    delete link_;
    FieldLink::Control side;
    side.show = [this](const Field* f, bool) {
        int index = -1;
        // The first item whose value equals the trimmed field text wins. A null field or an
        // unknown value leaves -1, for which setItemIndex() unchecks every button.
        if (f && !f->isNull())
            for (int i = 0; i < items_.size() && index < 0; ++i)
                if (valueOf(i) == f->asString().trimmed())
                    index = i;
        setItemIndex(index);
    };
    side.value = [this] {
        const int i = itemIndex();
        return i >= 0 ? QVariant(valueOf(i)) : QVariant();
    };
    side.setReadOnly = [this](bool on) { setReadOnly(on); };
    link_ = new FieldLink(this, side, source, fieldName);
    connect(buttons_, &QButtonGroup::idClicked, link_, [this](int id) {
        link_->userChose();
        emit chosen(id);
    });
}

void DbRadioGroup::setValues(const QStringList& values)
{
    values_ = values;
    if (link_)
        link_->reset();
}

// The fallback works item by item: with items A and B and the single value "1", index 0 gives "1"
// and index 1 gives "B". The index must be that of an existing item.
QString DbRadioGroup::valueOf(int index) const
{
    return index < values_.size() ? values_.at(index) : items_.at(index);
}

void DbRadioGroup::setItems(const QStringList& items)
{
    items_ = items;
    arrange();
    if (link_)
        link_->reset();
}

void DbRadioGroup::setColumns(int columns)
{
    // arrange() divides by this number, so it is kept at 1 or more.
    columns_ = qMax(1, columns);
    arrange();
}

void DbRadioGroup::arrange()
{
    const QList<QAbstractButton*> old = buttons_->buttons();
    for (QAbstractButton* b : old) {
        buttons_->removeButton(b);
        delete b;
    }
    // Rounds up: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 rows, so items 0 to 2 fill the
    // first column and item 3 starts the second at row 0.
    const int rows = (int(items_.size()) + columns_ - 1) / columns_;
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(items_.at(i), this);
        // The item's index serves as the button's id, so checkedId() is the item index, or -1 when
        // none is checked.
        buttons_->addButton(b, i);
        grid_->addWidget(b, i % qMax(1, rows), i / qMax(1, rows));
    }
}

void DbRadioGroup::setReadOnly(bool on)
{
    // Clicks go nowhere; the buttons keep their look.
    for (QAbstractButton* b : buttons_->buttons()) {
        // This stops the mouse; the focus policy stops the keyboard, which could otherwise still
        // reach a button by Tab.
        b->setAttribute(Qt::WA_TransparentForMouseEvents, on);
        b->setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
    }
}

int DbRadioGroup::itemIndex() const
{
    return buttons_->checkedId();
}

void DbRadioGroup::setItemIndex(int index)
{
    // An index without a button, such as -1, falls through to the unchecking below.
    if (QAbstractButton* b = buttons_->button(index)) {
        b->setChecked(true);
        return;
    }
    buttons_->setExclusive(false); // an exclusive group cannot uncheck its last button
    for (QAbstractButton* b : buttons_->buttons())
        b->setChecked(false);
    buttons_->setExclusive(true);
}

// ---- DbCheckBox ----------------------------------------------------------------------------

DbCheckBox::DbCheckBox(QWidget* parent) : QCheckBox(parent) {}

void DbCheckBox::bind(DataSource* source, const QString& fieldName)
{
    delete link_;
    FieldLink::Control side;
    side.show = [this](const Field* f, bool) { setChecked(f && f->asBoolean()); };
    side.value = [this] { return QVariant(isChecked()); };
    side.setReadOnly = [this](bool on) { setReadOnly(on); };
    link_ = new FieldLink(this, side, source, fieldName);
    // clicked is not sent for setChecked(), so showing a record is not taken for a choice.
    connect(this, &QCheckBox::clicked, link_, &FieldLink::userChose);
}

void DbCheckBox::setReadOnly(bool on)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
    setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
}

// ---- DbMemo --------------------------------------------------------------------------------

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void DbMemo::bind(DataSource* source, const QString& fieldName)
{
    delete link_;
    FieldLink::Control side;
    side.show = [this](const Field* f, bool) {
        // The box separates lines with line feeds, so the field's own break is turned into them
        // here and back again in value. Both read lineBreak_ when called, so it may be set after
        // bind().
        QString text = f ? f->asString() : QString();
        if (!lineBreak_.isEmpty())
            text.replace(lineBreak_, QStringLiteral("\n"));
        setPlainText(text);
    };
    side.value = [this] {
        QString text = toPlainText();
        if (!lineBreak_.isEmpty())
            text.replace(QLatin1Char('\n'), lineBreak_);
        return QVariant(text);
    };
    side.setReadOnly = [this](bool on) { QPlainTextEdit::setReadOnly(on); };
    link_ = new FieldLink(this, side, source, fieldName);
    // Unlike the line edit's textEdited, this signal is also sent for setPlainText(), so
    // userChanged() is called while show fills the box too.
    connect(this, &QPlainTextEdit::textChanged, link_, &FieldLink::userChanged);
}

// ---- AttachmentEdit ------------------------------------------------------------------------

AttachmentEdit::AttachmentEdit(QWidget* parent) : QLineEdit(parent)
{
    // The text is fixed here; nothing in this class reads the value of the field it stands for.
    setReadOnly(true);
    setText(QStringLiteral("包含附件双击打开,右键编辑附件!"));
}

void AttachmentEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

} // namespace zel::ui
