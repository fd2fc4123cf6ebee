/*
 * Connects record editing to the table window. InstallRecordEditing fills the seams and the
 * command table; attachRules then prepares a window, giving it the key filter and a RecordRules
 * object and renewing the context of the rules on later calls. The commands fetch the dataset and,
 * where they need them, the rules afresh at each click, and do nothing when one is missing. The
 * read-only flag of the main grid is the one editing switch: setEditing writes it, and the Enter
 * key, the popup items and the toolbar commands work beside it without a copy of their own.
 */
#include "tablewindow/RecordEditing.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/query/TreeConditions.h"
#include "library/records/AppComputations.h"
#include "library/records/IdCards.h"
#include "library/records/RecordRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/CarryPanel.h"
#include "tablewindow/GroupTreePanel.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>

#include <optional>

using zel::db::DataSet;

using namespace zel;

namespace {

// Object name that links attachRules, which gives it to the rules, with WindowRecordRules, which
// searches for it.
const char* const RulesName = "RecordRules";

// Goes through the data source, so the commands act on whatever dataset it holds at that moment;
// callers must expect null.
DataSet* currentDataSet(TfrmDBGrid& w)
{
    return w.DataSource1 ? w.DataSource1->dataSet() : nullptr;
}

// The popup items that change records are enabled exactly while the grid takes edits.
void enablePopupEditing(TfrmDBGrid& w)
{
    const bool editable = !w.DBGrid1->isReadOnly();
    for (const char* name : {"mnuEdit", "DataInput", "InsertOLEFile", "DeleteOLEFile"})
        if (QAction* a = w.item(QString::fromLatin1(name)))
            a->setEnabled(editable);
}

// The grid's keys and mouse buttons. The Enter key: to the next column (on the last, to the
// first column of the next record) while "回车方式" is checked or missing, else to the next
// record. Any mouse button: the popup's editing items follow the editing switch.
class EnterKeys : public QObject {
public:
    explicit EnterKeys(TfrmDBGrid& w) : QObject(&w), w_(w) { setObjectName(QStringLiteral("EnterKeys")); }

protected:
    // Watches the grid and its viewport, because mouse presses arrive at the viewport and keys at
    // the grid. Returning false lets the event go on to the grid; true ends it here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            enablePopupEditing(w_);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        zel::ui::DataGrid* grid = w_.DBGrid1;
        const QModelIndex at = grid->currentIndex();
        if (!at.isValid())
            return false;
        QAction* mode = w_.item(QStringLiteral("mnuEnter"));
        // Only a checkable, unchecked mnuEnter selects the downward move; a missing or plain item
        // counts as rightward.
        const bool right = !mode || !mode->isCheckable() || mode->isChecked();
        const int columns = grid->model()->columnCount();
        const int rows = grid->model()->rowCount();
        // With 3 columns and 2 rows, Enter in row 0, column 2 goes to row 1, column 0; in row 1,
        // column 2 there is no next record, so it returns to column 0 of the same row.
        if (right) {
            if (at.column() + 1 < columns)
                grid->setCurrentIndex(at.siblingAtColumn(at.column() + 1));
            else if (at.row() + 1 < rows)
                grid->setCurrentIndex(grid->model()->index(at.row() + 1, 0));
            else
                grid->setCurrentIndex(at.siblingAtColumn(0));
            // The key is used up, so the grid does not act on it as well.
            return true;
        }
        // Keeps the column and stays put on the last row. The key is still passed on to the grid
        // after the move.
        if (at.row() + 1 < rows)
            grid->setCurrentIndex(at.siblingAtRow(at.row() + 1));
        return false;
    }

private:
    TfrmDBGrid& w_;
};

// The condition of the grouping tree's selected nodes (empty without a tree or a selection).
QString treeCondition(TfrmDBGrid& w, const GroupTreePanel* panel)
{
    if (!panel || !w.TreeView1)
        return {};
    QList<const GroupNode*> selected;
    // A node without a tree item counts as not selected.
    for (const GroupNode* node : panel->tree().nodes())
        if (QTreeWidgetItem* item = panel->itemOf(node); item && item->isSelected())
            selected << node;
    QString condition;
    // With nothing selected the condition stays empty and ConditionFromTree is not asked.
    if (!selected.isEmpty())
        ConditionFromTree(w.context().title, selected, w.DataSource1->dataSet(), condition);
    return condition;
}

// Can run more than once for a window. The lookups by object name keep it from adding a second key
// filter, which would move two rows for one Enter in the downward mode, or a second rules object.
void attachRules(TfrmDBGrid& w)
{
    if (!w.findChild<EnterKeys*>(QStringLiteral("EnterKeys"), Qt::FindDirectChildrenOnly)) {
        auto* keys = new EnterKeys(w);
        w.DBGrid1->installEventFilter(keys);
        w.DBGrid1->viewport()->installEventFilter(keys);
    }
    RecordRules* rules = WindowRecordRules(w);
    if (!rules) {
        RecordRulesOptions options;
        // GridHost is asked at each call, so a picture function set later is still found; without
        // one the result is an empty array.
        options.qrPicture = [](const QString& text) {
            return GridHost().qrPicture ? GridHost().qrPicture(text) : QByteArray();
        };
        // The callbacks hold a guarded pointer, which turns null when the window is destroyed;
        // they then answer false or an empty text instead of touching it.
        QPointer<TfrmDBGrid> window(&w);
        options.bulkInProgress = [window] { return window && window->ImportInProgress; };
        // Asked for every new record: the tree panel, once made, is kept.
        options.treeCondition = [window, panel = QPointer<GroupTreePanel>()]() mutable {
            if (!window)
                return QString();
            if (!panel)
                panel = window->findChild<GroupTreePanel*>(QString(), Qt::FindDirectChildrenOnly);
            return treeCondition(*window, panel);
        };
        // A field with a computed default takes the text its calculated column shows.
        options.computedText = [](DataSet& ds, const QString& name) {
            zel::db::Field* f = ds.findField(name);
            return f && f->getText ? f->getText(*f) : QString();
        };
        // The window is the parent and so owns the rules; they are deleted with it.
        rules = new RecordRules({}, options, &w);
        rules->setObjectName(QString::fromLatin1(RulesName));
    }
    // Done on every call, also for rules that already exist, so that they follow the window's
    // present context and layout.
    rules->setContext(RulesContextOf(w.context()));
    rules->setSpecialLayout(w.SpecialLayout);
    rules->attach(*w.ADOQuery);
    rules->attach(*w.ADOQuery1);
    const AppContext& g = w.context();
    // Query and read-only mode bar the switch for everyone, level 0 included. Otherwise level 0
    // passes without rights, and another user needs just one of Add and Update.
    if (QAction* a = w.item(QStringLiteral("EditMode")))
        a->setEnabled(!g.queryMode && !g.updateMode && (session().UserLevel == 0 || g.rights.Add || g.rights.Update));
}

// Editing in the grid: the grid takes edits, the switch shows it.
void setEditing(TfrmDBGrid& w, bool on)
{
    // Must precede the status refresh at the end, which reports this flag.
    w.DBGrid1->setReadOnly(!on);
    for (const char* name : {"EditMode", "btnEdit"})
        if (QAction* a = w.item(QString::fromLatin1(name))) {
            // An action that is not checkable ignores setChecked, so this comes first.
            a->setCheckable(true);
            a->setChecked(on);
        }
    // The status bar says whether the grid is read-only.
    w.DataSource1DataChange();
}

bool editing(TfrmDBGrid& w)
{
    return !w.DBGrid1->isReadOnly();
}

// Turns editing on before the record is begun, so that it can be typed into. With mnucarr checked
// the rules copy the current record; otherwise an empty one is inserted or appended, provided
// checkBrowseMode returns true.
void newRecord(TfrmDBGrid& w, bool insert)
{
    DataSet* ds = currentDataSet(w);
    RecordRules* rules = WindowRecordRules(w);
    if (!ds || !ds->isActive() || !rules)
        return;
    setEditing(w, true);
    QAction* carry = w.item(QStringLiteral("mnucarr"));
    if (carry && carry->isChecked())
        rules->copyCurrentRecord(*ds, insert);
    else if (ds->checkBrowseMode())
        insert ? ds->insert() : ds->append();
}

// The record form for adding ("add"), changing ("edit") or showing ("display") a record; the
// record set is read again afterwards.
void recordForm(TfrmDBGrid& w, const QString& mode)
{
    DataSet* ds = currentDataSet(w);
    if (!ds)
        return;
    // Stays NoBookmark when adding, and when the dataset is closed or empty; otherwise it tells
    // the form which record to work on. It is taken before the dataset is closed below.
    zel::db::Bookmark current = zel::db::NoBookmark;
    if (mode != QLatin1String("add") && ds->isActive() && !ds->isEmpty())
        current = ds->bookmark();
    QAction* detail = w.item(QStringLiteral("btnDetail"));
    // Disabled while the form is shown, so that a second click cannot open another.
    if (mode == QLatin1String("display") && detail)
        detail->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor and enables btnDetail however the function is left, also
    // by an exception from the form or from reopening the dataset.
    struct Restore {
        QAction* detail;
        ~Restore()
        {
            QGuiApplication::restoreOverrideCursor();
            if (detail)
                detail->setEnabled(true);
        }
    } restore{detail};
    if (GridHost().showRecordForm)
        GridHost().showRecordForm(w.context(), w.context().openedTable, w.windowTitle(), ds, mode,
                                  w.context().gridRowFilter, current);
    // Runs even when no form function is set.
    ds->close();
    ds->open();
}

// Chooses between form and grid. The form is used when the application has one, the grid is not in
// editing mode and btnDetail is visible; once editing is on, the same buttons work in the grid.
void toolAddOrModify(TfrmDBGrid& w, bool add)
{
    // Clicks that come before the window's set-up is complete are ignored.
    if (!w.SetupDone)
        return;
    QAction* detail = w.item(QStringLiteral("btnDetail"));
    if (w.context().hasForm && !editing(w) && detail && detail->isVisible()) {
        recordForm(w, add ? QStringLiteral("add") : QStringLiteral("edit"));
        return;
    }
    DataSet* ds = currentDataSet(w);
    if (!ds || !ds->isActive())
        return;
    setEditing(w, true);
    // Carry mode takes precedence and passes the rules the fields to carry. Without it, or without
    // rules, newRecord decides; modifying needs an existing record.
    if (add && CarryModeOn(w) && WindowRecordRules(w))
        WindowRecordRules(w)->carryNewRecord(*ds, CarriedFields(w), false);
    else if (add)
        newRecord(w, false);
    else if (!ds->isEmpty())
        ds->edit();
}

// Calls the dataset directly and asks no question here, unlike multiDelete and deleteAll.
void removeRecord(TfrmDBGrid& w)
{
    DataSet* ds = currentDataSet(w);
    if (ds && ds->isActive() && !ds->isEmpty())
        ds->remove();
}

// Posts through the rules, not through the dataset, so without attached rules nothing is saved.
void save(TfrmDBGrid& w)
{
    DataSet* ds = currentDataSet(w);
    RecordRules* rules = WindowRecordRules(w);
    if (!ds || !rules)
        return;
    try {
        // Only database errors are reported here; other exceptions pass to the caller.
        rules->post(*ds);
    } catch (const zel::db::DbError& e) {
        // A text in a cell editor that its field cannot take: the editor keeps it, the record
        // stays as it is.
        ShowMessageBox(e.message(), MessageIcon::Warning);
    }
}

// Works on the rows selected in the main grid; an empty selection ends it without a message.
void multiCopy(TfrmDBGrid& w)
{
    DataSet* ds = currentDataSet(w);
    RecordRules* rules = WindowRecordRules(w);
    const QList<zel::db::Bookmark> marks = w.DBGrid1->selectedBookmarks();
    if (!ds || !rules || marks.isEmpty())
        return;
    rules->copyRecords(*ds, marks);
}

// The selection is read before the question, so the number shown and the records deleted come from
// the same list: three marked rows ask about 3 records.
void multiDelete(TfrmDBGrid& w)
{
    DataSet* ds = currentDataSet(w);
    RecordRules* rules = WindowRecordRules(w);
    const QList<zel::db::Bookmark> marks = w.DBGrid1->selectedBookmarks();
    if (!ds || !rules || marks.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("是否要删除当前选择的%1条数据记录?").arg(marks.size())))
        return;
    rules->deleteRecords(*ds, marks);
}

// Needs an open dataset and a yes to the question; the progress bar exists only for the duration
// of the deletion.
void deleteAll(TfrmDBGrid& w)
{
    DataSet* ds = currentDataSet(w);
    RecordRules* rules = WindowRecordRules(w);
    if (!ds || !rules || !ds->isActive())
        return;
    if (!AskYesNo(QStringLiteral("是否要删除当前集合中的数据?")))
        return;
    auto* bar = new QProgressBar(w.StatusBar);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setTextVisible(false);
    // The bar covers the first status panel, or 200 pixels when there is none.
    const int width = w.StatusPanels[0] ? w.StatusPanels[0]->width() : 200;
    bar->setGeometry(0, 0, width, w.StatusBar->height());
    // The maximum is at least 1, because a QProgressBar with the range 0 to 0 shows a busy
    // animation; an empty set gives max(1, 0) = 1.
    bar->setMaximum(std::max(1, ds->recordCount()));
    bar->show();
    rules->deleteAll(*ds, [bar](int done, int total) {
        bar->setMaximum(std::max(1, total));
        bar->setValue(done);
        // Lets the bar repaint during the loop while holding back keys and clicks, so that no
        // other command can start in the middle of the deletion.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Comes after deleteAll has returned, since the callback uses this pointer.
    delete bar;
}

// Copies the current record whether or not mnucarr is checked, unlike newRecord; insert is handed
// on to the rules.
void copyCurrent(TfrmDBGrid& w, bool insert)
{
    DataSet* ds = currentDataSet(w);
    RecordRules* rules = WindowRecordRules(w);
    if (!ds || !rules)
        return;
    setEditing(w, true);
    rules->copyCurrentRecord(*ds, insert);
}

// Keeps three items in step: for right, Enter1 and mnuEnter are checked and Enter2 is not. The key
// filter reads mnuEnter alone.
void setEnterMode(TfrmDBGrid& w, bool right)
{
    // Must come before the check marks are set, and the key filter takes an mnuEnter that is not
    // checkable as rightward.
    for (const char* name : {"mnuEnter", "Enter1", "Enter2"})
        if (QAction* a = w.item(QString::fromLatin1(name)))
            a->setCheckable(true);
    if (QAction* a = w.item(QStringLiteral("Enter1")))
        a->setChecked(right);
    if (QAction* a = w.item(QStringLiteral("Enter2")))
        a->setChecked(!right);
    if (QAction* a = w.item(QStringLiteral("mnuEnter")))
        a->setChecked(right);
}

} // namespace

// Searches the window's direct children by name at each call, so no pointer to the rules has to be
// kept elsewhere.
RecordRules* WindowRecordRules(TfrmDBGrid& window)
{
    return window.findChild<RecordRules*>(QString::fromLatin1(RulesName), Qt::FindDirectChildrenOnly);
}

// Meant to run once: the gridAttached hook is appended, so a second call would add it again,
// whereas a command inserted under the same name replaces the earlier one.
void InstallRecordEditing()
{
    InstallCarryPanel();
    GridSeams().attachRecordRules = attachRules;
    // A grid's refused edits are said as the window's other messages are. The window's 保存 and
    // 取消 act on the main grid's record, so a change typed there waits for them (or for the row
    // to be left).
    GridSeams().gridAttached.push_back([](TfrmDBGrid& w, zel::ui::DataGrid& grid) {
        grid.showRefusal = [](const QString& message) { ShowMessageBox(message, MessageIcon::Warning); };
        if (&grid == w.DBGrid1)
            grid.setHoldEdits(true);
    });
    auto& c = GridCommands();
    const auto toggle = [](TfrmDBGrid& w) { setEditing(w, !editing(w)); };
    c.insert(QStringLiteral("EditMode"), toggle);
    c.insert(QStringLiteral("btnEdit"), toggle);
    // These names go straight to the grid; btnAdd below may open the record form instead.
    for (const char* n : {"add", "mnuAdd"})
        c.insert(QString::fromLatin1(n), [](TfrmDBGrid& w) { newRecord(w, false); });
    for (const char* n : {"insert", "mnuIns"})
        c.insert(QString::fromLatin1(n), [](TfrmDBGrid& w) { newRecord(w, true); });
    for (const char* n : {"dele", "mnuDel", "btnDel"})
        c.insert(QString::fromLatin1(n), removeRecord);
    c.insert(QStringLiteral("btnAdd"), [](TfrmDBGrid& w) { toolAddOrModify(w, true); });
    c.insert(QStringLiteral("btnModi"), [](TfrmDBGrid& w) { toolAddOrModify(w, false); });
    c.insert(QStringLiteral("btnDetail"), [](TfrmDBGrid& w) {
        if (w.SetupDone)
            recordForm(w, QStringLiteral("display"));
    });
    c.insert(QStringLiteral("btnSave"), save);
    c.insert(QStringLiteral("btnCancel"), [](TfrmDBGrid& w) {
        // Needs no rules, so a change can be cancelled even when none are attached.
        if (DataSet* ds = currentDataSet(w); ds && ds->isActive())
            ds->cancel();
    });
    c.insert(QStringLiteral("refresh"), [](TfrmDBGrid& w) {
        if (DataSet* ds = currentDataSet(w); ds && ds->isActive())
            ds->requery();
        // Looked up at the click, not at installation, so the order in which commands are
        // registered does not matter; an unregistered name gives an empty function, which is
        // skipped.
        if (const auto tree = GridCommands().value(QStringLiteral("mnuRefresh")))
            tree(w);
    });
    for (const char* n : {"mnuAddCopy", "N34"})
        c.insert(QString::fromLatin1(n), [](TfrmDBGrid& w) { copyCurrent(w, false); });
    for (const char* n : {"mnuInsertCopy", "N33"})
        c.insert(QString::fromLatin1(n), [](TfrmDBGrid& w) { copyCurrent(w, true); });
    for (const char* n : {"mnuMultAddCopy", "N37"})
        c.insert(QString::fromLatin1(n), multiCopy);
    for (const char* n : {"mnuMutlDelete", "N36"})
        c.insert(QString::fromLatin1(n), multiDelete);
    for (const char* n : {"DeleteAll", "mnuEmpty"})
        c.insert(QString::fromLatin1(n), deleteAll);
    for (const char* n : {"AllRow", "N1"})
        c.insert(QString::fromLatin1(n), [](TfrmDBGrid& w) { w.DBGrid1->selectAll(); });
    c.insert(QStringLiteral("Enter1"), [](TfrmDBGrid& w) { setEnterMode(w, true); });
    c.insert(QStringLiteral("Enter2"), [](TfrmDBGrid& w) { setEnterMode(w, false); });
    // The click toggled the check mark of 回车方式 itself; 回车向右 and 回车向下 stay as they are.
    c.insert(QStringLiteral("mnuEnter"), [](TfrmDBGrid&) {});
}
