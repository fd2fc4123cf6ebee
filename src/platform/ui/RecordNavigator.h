#pragma once
// The record navigator under a grid, and the link that keeps a grid and a dataset it shows
// together. A move of the dataset can fail (a record that cannot be posted); the caller's guard
// runs each move and reports what it throws.

#include <QFrame>
#include <QStyle>
#include <functional>

class QToolButton;

namespace zel::db {
class DataSet;
}

namespace zel::ui {

class DataGrid;

// Runs a command and reports what it throws.
using CommandGuard = std::function<void(const std::function<void()>& command)>;

// Keeps a grid and a dataset it shows together: the record the user puts the grid's cursor on
// becomes the dataset's current record, the dataset's moves move the cursor, and the grid shows
// the dataset's rows again when their number changes (a filter, a requery). Call it once for
// every dataset the grid shows; it acts only while the grid shows that dataset.
void followDataSet(DataGrid* grid, zel::db::DataSet* dataSet, const CommandGuard& guard);

// The record navigator of a grid: first, prior, next, last and, when asked for, delete. The delete
// button only emits deleteClicked; the window decides what deleting means.
class RecordNavigator : public QFrame {
    Q_OBJECT
public:
    explicit RecordNavigator(const CommandGuard& guard, QWidget* parent = nullptr);
    void setDataSet(zel::db::DataSet* dataSet);
    void setDeleteVisible(bool visible);

    QToolButton* firstButton = nullptr;
    QToolButton* priorButton = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* lastButton = nullptr;
    QToolButton* deleteButton = nullptr;

Q_SIGNALS:
    void deleteClicked();

protected:
    zel::db::DataSet* dataSet() const { return dataSet_; }
    // A new button at the end of the row.
    QToolButton* addButton(QStyle::StandardPixmap pixmap, const char* name, const QString& hint);
    const CommandGuard& guard() const { return guard_; }

private:
    zel::db::DataSet* dataSet_ = nullptr;
    CommandGuard guard_;
};

} // namespace zel::ui
