#pragma once
// The data-aware controls of a record form, each bound to one field through its FieldLink (see
// FieldLink.h): a line edit, a combo box, a radio group, a check box, a memo, and the attachment
// line. bind() links a control to a field of a DataSource; an unbound control shows nothing and
// writes nothing. The window names, places and colours them.

#include "platform/ui/FieldLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

class QButtonGroup;
class QGridLayout;

namespace zel::ui {

class CharacterLimit;

// A text field in a line edit; maxLength limits what can be typed (0: no limit): typing stops
// there and a longer paste is refused whole.
class DbEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    FieldLink* link() const { return link_; }
    void setLimit(int maxLength);

protected:
    // The link hears of the focus first.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    FieldLink* link_ = nullptr;
    CharacterLimit* limit_ = nullptr; // shared by the edits of one limit
    QMetaObject::Connection limitRefusal_;
};

// A combo box of values; editable unless it is a drop-down list. The field gets the chosen item's
// value: its Qt::UserRole data when it has some, else its text. A value no item has shows as
// typed text in an editable box, as no choice in a drop-down list.
class DbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DbComboBox(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    FieldLink* link() const { return link_; }
    void setDropDownList(bool on);
    bool isDropDownList() const { return !isEditable(); }
    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }

    // The item that stands for a value (-1: none).
    int findValue(const QString& value) const;
    // The value the box holds now (Null for no choice in a drop-down list).
    QVariant heldValue() const;
    void showPopup() override;

Q_SIGNALS:
    // The link has shown the field's value (a window may show it otherwise afterwards).
    void shown();

private:
    FieldLink* link_ = nullptr;
    bool readOnly_ = false;
};

// Radio buttons for the items in a number of columns (filled column by column); the field gets
// the chosen item's value (its text when no values are set). No button is checked when the value
// is none of them.
class DbRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DbRadioGroup(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    FieldLink* link() const { return link_; }
    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    // The stored value of each item, in item order.
    void setValues(const QStringList& values);
    void setColumns(int columns);
    int columns() const { return columns_; }
    void setReadOnly(bool on);
    // The index of the checked item, -1 when none is.
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    // The user chose an item (after the field got its value).
    void chosen(int index);

private:
    void arrange();
    QString valueOf(int index) const;

    FieldLink* link_ = nullptr;
    QStringList items_;
    QStringList values_;
    int columns_ = 1;
    QButtonGroup* buttons_;
    QGridLayout* grid_;
};

// A Boolean field in a check box.
class DbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    FieldLink* link() const { return link_; }
    void setReadOnly(bool on);

private:
    FieldLink* link_ = nullptr;
};

// A multi-line text field.
class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    FieldLink* link() const { return link_; }
    // The line break the field gets between lines (empty: a line feed, as the box holds them).
    void setLineBreak(const QString& lineBreak) { lineBreak_ = lineBreak; }

private:
    FieldLink* link_ = nullptr;
    QString lineBreak_;
};

// The line of an attachment field: read-only, it says how to reach the attachment; the window
// attaches its commands (double click, context menu).
class AttachmentEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AttachmentEdit(QWidget* parent = nullptr);
    // The attachment field it stands for.
    void setFieldName(const QString& fieldName) { fieldName_ = fieldName; }
    QString fieldName() const { return fieldName_; }

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString fieldName_;
};

} // namespace zel::ui
