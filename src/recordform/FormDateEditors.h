#pragma once
// The date edits of a record form: while one has the focus it is 16 pixels narrower and a
// calendar button stands in the freed space; the button opens a calendar, and the date picked
// there is written into the field as "YYYY-MM-DD" (a date-time field keeps its time of day).

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>

class QCalendarWidget;
class QLineEdit;
class QToolButton;
class QWidget;
class TfrmMdiChildNew;

// A calendar that pops up under a date editor (hidden until shown), named for the tests.
QCalendarWidget* NewPopupCalendar(QWidget* parent, const QString& name);

class FormDateEditors : public QObject {
    Q_OBJECT
public:
    explicit FormDateEditors(TfrmMdiChildNew& form);

    // Binds the form's date edits (after the controls are made).
    void install();

    // The focus entered a date edit: a read-only one is left alone; else the lookups' search list
    // hides, the edit narrows and the calendar button shows at its right end.
    void DateEnter(QLineEdit* edit);
    // The focus left the date edit: it takes its width again and the button hides.
    void DateExit(QLineEdit* edit);
    // A date was picked: the record is edited, the field gets the date, the calendar hides.
    void DateTimePicker1Change(const QDate& date);
    // Opens the calendar under the date edit, on the edit's date (today when it holds none).
    void showCalendar();

    // The calendar button (hidden while no date edit has the focus) and the calendar (made when
    // it is first opened).
    QToolButton* DateTimePicker1 = nullptr;
    QCalendarWidget* Calendar = nullptr;
    // The name of the date edit entered last.
    QString DateEditName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The calendar, made at its first use.
    QCalendarWidget* calendar();
    // The date the calendar shows, set without signalling a pick.
    void setCalendarDate(const QDate& date);

    TfrmMdiChildNew& form_;
    QList<QPointer<QLineEdit>> dateEdits_;
    QPointer<QLineEdit> narrowed_; // the edit narrowed now
    int fullWidth_ = 0;            // its width before
    QString targetField_;          // the field of the date edit entered last
};
