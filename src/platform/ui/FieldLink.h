#pragma once
// Binds one control to one field of a DataSource's dataset, by the field's name (looked up in the
// dataset the source follows now, so a switch or a reopen is followed). Without the focus the
// control shows the field's displayText, with it the text an edit starts from. The user's first
// change puts the record in the edit state (its AfterEdit handlers run then); an edit a handler
// refuses shows the field again. What the control holds is written when it loses the focus and
// before every post; a value the field refuses is said and stays in the control, which keeps the
// focus. A read-only control never starts an edit. Without an active dataset or the field the
// control is empty and disabled.

#include "platform/ui/DataSource.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QFocusEvent;
class QWidget;

namespace zel::db {
class Field;
}

namespace zel::ui {

class FieldLink : public QObject {
    Q_OBJECT
public:
    // The control's side of the link.
    struct Control {
        // Shows the field's value; nullptr: no field, the control empty. editing: the control has
        // the focus (a text edit shows the text an edit starts from, not the formatted one).
        std::function<void(const zel::db::Field* field, bool editing)> show;
        // The value the control holds, as the field takes it.
        std::function<QVariant()> value;
        // Read-only as Qt shows it (the window decides colours).
        std::function<void(bool readOnly)> setReadOnly;
        // The control hands its focus events to focusEvent() itself, before its own handling,
        // instead of the link watching all its events.
        bool reportsFocus = false;
    };

    // A child of the control.
    FieldLink(QWidget* control, Control side, DataSource* source, const QString& fieldName);

    QWidget* control() const { return control_; }
    DataSource* source() const { return source_; }
    QString fieldName() const { return fieldName_; }
    // The field in the source's dataset now; nullptr without an active dataset or such a field.
    zel::db::Field* field() const;

    // Read-only by the window's choice; a read-only field, a calculated one or a dataset that
    // cannot be changed make the control read-only too.
    void setReadOnly(bool on);
    bool isReadOnly() const;
    // The control holds a change not written yet.
    bool isModified() const { return modified_; }

    // The control calls it when the user changed its value.
    void userChanged();
    // A choice the user made (check box, radio button, list item): written at once.
    void userChose();
    // Writes what the control holds into the field; false, with the reason, when the field
    // refuses it (the control keeps it).
    bool write(QString* message = nullptr);
    // Shows the field again, dropping a change not written.
    void reset();
    // The control got or lost the focus (called by a control that reports its focus).
    void focusEvent(QFocusEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void beforePost();
    void refuse(const QString& message, bool report);
    void applyState(const zel::db::Field* field);
    // isReadOnly() with the field already looked up.
    bool readOnlyWith(const zel::db::Field* field) const;

    QPointer<QWidget> control_;
    Control side_;
    QPointer<DataSource> source_;
    QString fieldName_;
    bool readOnly_ = false;
    bool modified_ = false;
    bool showing_ = false;   // the link itself is putting a value into the control
    bool reporting_ = false; // a refusal is being said; focus moves meanwhile are no leaving
    int hadField_ = -1;      // the enabled state last given (-1: none yet)
};

} // namespace zel::ui
