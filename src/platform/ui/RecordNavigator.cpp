/*
 * Keeps a grid's cursor and a dataset's current record in step, and builds the row of buttons that
 * moves the record. Dataset signals drive the grid, and the grid's selection drives the dataset.
 * Both directions compare positions before acting, which ends the echo between them. Cursor moves
 * and button moves both run through the caller's guard.
 */
#include "platform/ui/RecordNavigator.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/StandardIcons.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QStyle>
#include <QToolButton>

namespace zel::ui {

// May be called for several datasets on one grid: each call adds the dataset's own connections,
// while the grid's side is connected once.
void followDataSet(DataGrid* grid, zel::db::DataSet* dataSet, const CommandGuard& guard)
{
    auto showCurrent = [grid, dataSet] {
        if (grid->dataSet() != dataSet || !dataSet->isActive())
            return;
        // Record numbers count from 1 and grid rows from 0, so record 5 is row 4; a record number
        // of 0 gives -1 and leaves the cursor alone.
        const int row = dataSet->recNo() - 1;
        if (row < 0 || grid->currentIndex().row() == row)
            return;
        // Keeps the user's column; a grid without a current cell gives -1, which becomes column 0.
        const int column = qMax(0, grid->currentIndex().column());
        grid->setCurrentIndex(grid->model()->index(row, column));
    };
    auto showRows = [grid, dataSet, showCurrent] {
        if (grid->dataSet() != dataSet)
            return;
        // An inactive dataset counts as 0 rows. A different count has the grid take the dataset
        // again; an equal count needs just a repaint.
        const int rows = dataSet->isActive() ? dataSet->recordCount() : 0;
        if (grid->model()->rowCount() != rows)
            grid->setDataSet(dataSet);
        else
            grid->viewport()->update();
        showCurrent();
    };
    QObject::connect(dataSet, &zel::db::DataSet::scrolled, grid, showCurrent);
    QObject::connect(dataSet, &zel::db::DataSet::layoutChanged, grid, showRows);
    QObject::connect(dataSet, &zel::db::DataSet::dataChanged, grid, showRows);
    // The handler below looks up the grid's dataset when it runs, so one connection serves them
    // all; a second would move the record twice over. It keeps the guard of the first call.
    if (grid->property("followsDataSet").toBool())
        return;
    grid->setProperty("followsDataSet", true);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [grid, guard](const QModelIndex& current) {
                         zel::db::DataSet* data = grid->dataSet();
                         if (!data || !data->isActive() || !current.isValid() || current.row() + 1 == data->recNo())
                             return;
                         // The command refers to locals, so the guard must run it before
                         // returning.
                         guard([&] { data->setRecNo(current.row() + 1); });
                     });
}

RecordNavigator::RecordNavigator(const CommandGuard& guard, QWidget* parent) : QFrame(parent), guard_(guard)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    firstButton = addButton(QStyle::SP_MediaSkipBackward, "nbFirst", QStringLiteral("第一条"));
    priorButton = addButton(QStyle::SP_MediaSeekBackward, "nbPrior", QStringLiteral("上一条"));
    nextButton = addButton(QStyle::SP_MediaSeekForward, "nbNext", QStringLiteral("下一条"));
    lastButton = addButton(QStyle::SP_MediaSkipForward, "nbLast", QStringLiteral("最后一条"));
    deleteButton = addButton(QStyle::SP_TrashIcon, "nbDelete", QStringLiteral("删除"));
    deleteButton->hide();
    // Builds a click handler from a DataSet member function. It reads dataSet_ at the click, so
    // the dataset may be set or changed later, and null does nothing.
    auto move = [this, guard](void (zel::db::DataSet::*step)()) {
        return [this, guard, step] {
            guard([this, step] {
                if (dataSet_ && dataSet_->isActive())
                    (dataSet_->*step)();
            });
        };
    };
    connect(firstButton, &QToolButton::clicked, this, move(&zel::db::DataSet::first));
    connect(priorButton, &QToolButton::clicked, this, move(&zel::db::DataSet::prior));
    connect(nextButton, &QToolButton::clicked, this, move(&zel::db::DataSet::next));
    connect(lastButton, &QToolButton::clicked, this, move(&zel::db::DataSet::last));
    connect(deleteButton, &QToolButton::clicked, this, &RecordNavigator::deleteClicked);
}

// Needs the layout to be installed already, because the button is added through layout().
QToolButton* RecordNavigator::addButton(QStyle::StandardPixmap pixmap, const char* name, const QString& hint)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(standardIcon(pixmap));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    layout()->addWidget(b);
    return b;
}

// Stores the pointer without owning it.
void RecordNavigator::setDataSet(zel::db::DataSet* dataSet)
{
    dataSet_ = dataSet;
}

void RecordNavigator::setDeleteVisible(bool visible)
{
    deleteButton->setVisible(visible);
}

} // namespace zel::ui
