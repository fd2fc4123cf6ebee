#include "tablewindow/GridRowKeys.h"

#include "library/core/SlotGuard.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/ItemRules.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QKeyEvent>
#include <QPointer>

using zel::db::DataSet;
using zel::ui::DataGrid;

using namespace zel;

namespace {

enum class RowKey { None, Append, Delete };

RowKey rowKeyOf(const QKeyEvent& event, bool onLastRow)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Insert && modifiers == Qt::NoModifier)
        return RowKey::Append;
    if (event.key() == Qt::Key_Down && modifiers == Qt::NoModifier && onLastRow)
        return RowKey::Append;
    if (event.key() == Qt::Key_Delete && modifiers == Qt::ControlModifier)
        return RowKey::Delete;
    return RowKey::None;
}

// The keys of one grid; a child of the grid, so it ends with it. A key that a cell editor does
// not take reaches the grid, and so the filter, as well.
class RowKeys : public QObject {
public:
    RowKeys(TfrmDBGrid& window, DataGrid& grid) : QObject(&grid), window_(&window), grid_(grid)
    {
        setObjectName(QStringLiteral("RowKeys"));
        grid.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !window_)
            return false;
        bool taken = false;
        RunGuarded([&] { taken = rowKey(*static_cast<QKeyEvent*>(event)); });
        return taken;
    }

private:
    bool rowKey(const QKeyEvent& event);

    QPointer<TfrmDBGrid> window_;
    DataGrid& grid_;
};

bool RowKeys::rowKey(const QKeyEvent& event)
{
    const int rows = grid_.model()->rowCount();
    const QModelIndex at = grid_.currentIndex();
    const RowKey key = rowKeyOf(event, at.isValid() ? at.row() == rows - 1 : rows == 0);
    DataSet* ds = grid_.dataSet();
    if (key == RowKey::None || !ds || !ds->canModify() || grid_.isReadOnly())
        return false;
    const RecordEditRights rights = WindowRecordRights(*window_);
    if (key == RowKey::Delete) {
        if (!rights.remove)
            return false;
        if (ds->state() == DataSet::State::Insert || !ds->isEmpty())
            ds->remove(); // a new record is dropped; a stored one goes after the question
        return true;
    }
    // Down below a part still being read is no append: the last row is not there yet.
    if (!rights.add || (event.key() == Qt::Key_Down && ds->isLoading()))
        return false;
    ds->updateRecord(); // an open cell editor hands over what it holds
    if (ds->state() == DataSet::State::Insert && !ds->isModified())
        return true; // the empty new record stays the one being entered
    if (!ds->checkBrowseMode())
        return true; // refused: the record stays as typed
    ds->append();
    return true;
}

} // namespace

RecordEditRights WindowRecordRights(const TfrmDBGrid& window)
{
    return GridRecordRights(window.rightsInput());
}

void InstallGridRowKeys()
{
    GridSeams().gridAttached.push_back([](TfrmDBGrid& window, DataGrid& grid) {
        if (!grid.findChild<RowKeys*>(QStringLiteral("RowKeys"), Qt::FindDirectChildrenOnly))
            new RowKeys(window, grid);
    });
}
