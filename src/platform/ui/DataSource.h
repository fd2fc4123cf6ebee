#pragma once
// The link between a window's controls and the dataset they show: the window switches it between
// datasets (the table's own, a query result) at run time, and it reports every change of the
// current record, its values or the dataset's state as one signal. The bound controls
// (FieldLink) follow it: they show the new dataset's fields after a switch and hand over what
// they hold before every post.

#include <QObject>
#include <QPointer>
#include <functional>

namespace zel::db {
class DataSet;
}

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}

    zel::db::DataSet* dataSet() const;
    // Follows another dataset (or none); reports a change.
    void setDataSet(zel::db::DataSet* dataSet);

    // Asks the bound controls to write what they hold into the current record (a value typed and
    // not handed over yet). Throws the field's DbError when a control's value is refused; the
    // control keeps it.
    void updateRecord();

    // Shows why a bound control's value was refused; without it, a warning box captioned
    // "系统提示". The window sets it once for all its controls.
    std::function<void(const QString& message)> showRefusal;
    void reportRefusal(const QString& message, QWidget* control) const;

Q_SIGNALS:
    // The current record moved, its values or the rows changed, the dataset opened, closed or
    // changed its state.
    void dataChange();
    // Another dataset (or none) is followed now; dataChange comes right after it.
    void dataSetChanged();
    // The bound controls are asked to write what they hold (before a post, or updateRecord()).
    void updateRecordRequested();

private:
    QPointer<zel::db::DataSet> dataSet_;
};
