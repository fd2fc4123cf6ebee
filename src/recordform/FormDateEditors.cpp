#include "recordform/FormDateEditors.h"

#include "library/core/Clock.h"
#include "library/core/SlotGuard.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/FieldLink.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/DatePick.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>

using namespace zel;

namespace {

// The width of the calendar button, taken from the edit.
constexpr int ButtonWidth = 16;

} // namespace

QCalendarWidget* NewPopupCalendar(QWidget* parent, const QString& name)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(name);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->hide();
    return calendar;
}

FormDateEditors::FormDateEditors(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormDateEditors"));
}

void FormDateEditors::install()
{
    for (const QPointer<QLineEdit>& edit : dateEdits_)
        if (edit)
            edit->removeEventFilter(this);
    dateEdits_.clear();
    for (qsizetype i = 0; i < form_.ElementWidgets.size(); ++i) {
        const form::LayoutElement& e = form_.PlannedElements[i];
        auto* edit = qobject_cast<QLineEdit*>(form_.ElementWidgets[i].data());
        if (!edit || e.kind != form::ElementKind::DataEdit || !e.dateField)
            continue;
        edit->installEventFilter(this);
        dateEdits_ << edit;
    }
    // The button is made for a form that has date edits, its calendar when it is first opened.
    if (dateEdits_.isEmpty())
        return;
    if (!DateTimePicker1) {
        DateTimePicker1 = new QToolButton(&form_);
        DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
        DateTimePicker1->setArrowType(Qt::DownArrow);
        DateTimePicker1->setToolTip(QStringLiteral("选择日期"));
        // A click on the button gives the focus to the edit it serves (its focus proxy), which
        // has it already: the edit is not left. Without a policy the click would give the focus
        // to the page behind the button.
        DateTimePicker1->setFocusPolicy(Qt::ClickFocus);
        DateTimePicker1->hide();
        connect(DateTimePicker1, &QToolButton::clicked, this, [this] { RunGuarded([this] { showCalendar(); }); });
    }
}

QCalendarWidget* FormDateEditors::calendar()
{
    if (Calendar)
        return Calendar;
    Calendar = NewPopupCalendar(&form_, QStringLiteral("DateCalendar"));
    Calendar->installEventFilter(this);
    auto picked = [this](QDate date) { RunGuarded([this, date] { DateTimePicker1Change(date); }); };
    connect(Calendar, &QCalendarWidget::clicked, this, picked);
    connect(Calendar, &QCalendarWidget::activated, this, picked);
    return Calendar;
}

bool FormDateEditors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Calendar) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Calendar->hide();
            return true;
        }
        return false;
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut))
        return false;
    // The focus going to a pop-up (the calendar, a context menu) and coming back from it is no
    // leaving and no entering: the edit stays as it is.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
        return false;
    RunGuarded([&] {
        if (event->type() == QEvent::FocusIn)
            DateEnter(edit);
        else
            DateExit(edit);
    });
    return false;
}

void FormDateEditors::DateEnter(QLineEdit* edit)
{
    if (!edit || edit->isReadOnly())
        return;
    if (auto* searchList = form_.findChild<QWidget*>(QStringLiteral("SearchList")))
        searchList->hide();
    if (narrowed_ && narrowed_ != edit)
        DateExit(narrowed_);
    if (narrowed_ != edit) {
        fullWidth_ = edit->width();
        edit->resize(qMax(0, fullWidth_ - ButtonWidth), edit->height());
        narrowed_ = edit;
    }
    DateTimePicker1->setParent(edit->parentWidget());
    DateTimePicker1->setFocusProxy(edit);
    DateTimePicker1->setFont(edit->font());
    DateTimePicker1->setGeometry(edit->x() + edit->width(), edit->y(), ButtonWidth, edit->height());
    DateTimePicker1->show();
    DateTimePicker1->raise();
    DateEditName = edit->objectName();
    targetField_ = form_.PlannedElements.value(form_.elementIndex(edit)).field;
    if (Calendar)
        setCalendarDate(form::PickerStartDate(edit->text(), CurrentDate()));
}

void FormDateEditors::DateExit(QLineEdit* edit)
{
    // Only the edit narrowed takes its width again (a read-only one never was).
    if (!edit || edit != narrowed_)
        return;
    narrowed_->resize(fullWidth_, narrowed_->height());
    narrowed_ = nullptr;
    if (DateTimePicker1)
        DateTimePicker1->hide();
}

void FormDateEditors::setCalendarDate(const QDate& date)
{
    const QSignalBlocker block(Calendar);
    Calendar->setSelectedDate(date);
    Calendar->setCurrentPage(date.year(), date.month());
}

void FormDateEditors::showCalendar()
{
    if (!narrowed_)
        return;
    calendar();
    setCalendarDate(form::PickerStartDate(narrowed_->text(), CurrentDate()));
    Calendar->adjustSize();
    QPoint at = narrowed_->mapToGlobal(QPoint(0, narrowed_->height()));
    // Above the edit where the screen ends below it.
    if (const QScreen* screen = narrowed_->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + Calendar->height() > area.bottom())
            at.setY(narrowed_->mapToGlobal(QPoint(0, 0)).y() - Calendar->height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - Calendar->width())));
    }
    Calendar->move(at);
    Calendar->show();
    Calendar->setFocus(Qt::PopupFocusReason);
}

void FormDateEditors::DateTimePicker1Change(const QDate& date)
{
    if (Calendar)
        Calendar->hide();
    db::DataSet* ds = form_.dataSet();
    if (!ds || !ds->isActive() || targetField_.isEmpty())
        return;
    db::Field* field = ds->findField(targetField_);
    if (!field)
        return;
    QDateTime current;
    if (field->type() == db::FieldType::DateTime && !field->isNull()) {
        try {
            current = field->asDateTime();
        } catch (const db::DbError&) {
            // A stored text that is no date has no time to keep.
        }
    }
    if (ds->state() != db::DataSet::State::Edit && ds->state() != db::DataSet::State::Insert)
        ds->edit();
    field->setAsString(form::PickedDateText(date, field->type(), current));
    // The edit shows the picked date, dropping what was typed and not written yet.
    if (auto* edit = qobject_cast<ui::DbEdit*>(narrowed_.data()); edit && edit->link())
        edit->link()->reset();
}
