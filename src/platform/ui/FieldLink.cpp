#include "platform/ui/FieldLink.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"
#include "platform/ui/DataSource.h"

#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

namespace zel::ui {

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;

FieldLink::FieldLink(QWidget* control, Control side, DataSource* source, const QString& fieldName)
    : QObject(control), control_(control), side_(std::move(side)), source_(source), fieldName_(fieldName)
{
    if (!side_.reportsFocus)
        control->installEventFilter(this);
    if (source) {
        connect(source, &DataSource::dataChange, this, &FieldLink::refresh);
        // A switch drops what the control held; the change the source reports right after it
        // shows the new dataset's field.
        connect(source, &DataSource::dataSetChanged, this, [this] { modified_ = false; });
        connect(source, &DataSource::updateRecordRequested, this, &FieldLink::beforePost);
    }
    refresh();
}

Field* FieldLink::field() const
{
    DataSet* ds = source_ ? source_->dataSet() : nullptr;
    return ds && ds->isActive() ? ds->findField(fieldName_) : nullptr;
}

bool FieldLink::isReadOnly() const
{
    return readOnlyWith(field());
}

bool FieldLink::readOnlyWith(const Field* f) const
{
    return readOnly_ || !f || f->isReadOnly() || f->isCalculated() || !f->dataSet()->canModify();
}

void FieldLink::setReadOnly(bool on)
{
    readOnly_ = on;
    if (on)
        modified_ = false;
    refresh();
}

void FieldLink::applyState(const Field* f)
{
    if (side_.setReadOnly)
        side_.setReadOnly(readOnlyWith(f));
    // Enabled only as the field comes and goes: the window may disable the control itself.
    const int has = f ? 1 : 0;
    if (has != hadField_ && control_)
        control_->setEnabled(has);
    hadField_ = has;
}

void FieldLink::refresh()
{
    if (!control_)
        return;
    Field* f = field();
    const DataSet* ds = f ? f->dataSet() : nullptr;
    const bool editing = ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
    if (!f || !editing)
        modified_ = false; // a post or cancel ended the change
    applyState(f);
    if (modified_)
        return; // what the user typed stays while the record is edited
    showing_ = true;
    if (side_.show)
        side_.show(f, control_->hasFocus());
    showing_ = false;
}

void FieldLink::reset()
{
    modified_ = false;
    refresh();
}

void FieldLink::userChanged()
{
    if (showing_ || !control_)
        return;
    Field* f = field();
    if (!f || isReadOnly()) {
        reset();
        return;
    }
    if (!modified_) {
        DataSet* ds = f->dataSet();
        modified_ = true; // before edit(): its signals must not overwrite the change
        if (ds->state() == DataSet::State::Browse) {
            try {
                ds->edit();
            } catch (const DbError& e) {
                reset();
                refuse(e.message(), true);
                return;
            }
            if (ds->state() == DataSet::State::Browse) { // refused by a handler
                reset();
                return;
            }
        }
    }
}

void FieldLink::userChose()
{
    userChanged();
    QString message;
    if (modified_ && !write(&message))
        refuse(message, true);
}

bool FieldLink::write(QString* message)
{
    if (!modified_)
        return true;
    Field* f = field();
    if (!f || isReadOnly()) {
        reset();
        return true;
    }
    DataSet* ds = f->dataSet();
    try {
        if (ds->state() == DataSet::State::Browse) {
            ds->edit();
            if (ds->state() == DataSet::State::Browse) {
                reset();
                return true;
            }
        }
        const QVariant value = side_.value ? side_.value() : QVariant();
        if (zel::db::isSizedText(f->type()) && f->size() > 0) {
            const qsizetype length = zel::db::textLength(value.toString());
            if (length > f->size())
                throw DbError(QStringLiteral("“%1”最多可以输入 %2 个字符，现在的内容有 %3 个字符。")
                                  .arg(f->displayLabel())
                                  .arg(f->size())
                                  .arg(length));
        }
        modified_ = false; // the field's change signals now show what was written
        try {
            f->setValue(value);
        } catch (...) {
            modified_ = true;
            throw;
        }
    } catch (const DbError& e) {
        if (message)
            *message = e.message();
        return false;
    }
    refresh();
    return true;
}

// Before a post: a refused value stops it; the poster says why, and the control keeps it.
void FieldLink::beforePost()
{
    QString message;
    if (write(&message))
        return;
    refuse(message, false);
    throw DbError(message);
}

// The refusal is said from the event loop (not inside a focus change), then the control takes
// the focus back with what it holds.
void FieldLink::refuse(const QString& message, bool report)
{
    if (reporting_)
        return;
    reporting_ = true;
    QTimer::singleShot(0, this, [this, message, report] {
        if (report && source_)
            source_->reportRefusal(message, control_);
        if (control_)
            control_->setFocus(Qt::OtherFocusReason);
        reporting_ = false;
    });
}

bool FieldLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        focusEvent(static_cast<QFocusEvent*>(event));
    return false;
}

void FieldLink::focusEvent(QFocusEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (!modified_)
            refresh();
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = event->reason();
        // A menu or another window taking the focus for a while is no leaving of the control.
        if (reporting_ || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return;
        QString message;
        if (!write(&message))
            refuse(message, true);
        else if (!modified_)
            QTimer::singleShot(0, this, [this] {
                if (!modified_)
                    refresh(); // the formatted text once the focus is gone
            });
    }
}

} // namespace zel::ui
