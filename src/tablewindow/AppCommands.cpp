/*
 * Adds title-dependent behaviour to the table window: commands that stamp, recalculate or process
 * records, and the special layouts for birthdays and students. InstallAppCommands enters the
 * handlers in GridCommands and GridSeams, through which they are reached. What a window must
 * remember between calls lives in one AppState child object, fetched by stateOf. Age, balance and
 * student commands write through batchPass or processCheckedStudents, each of which uses a single
 * transaction. The listeners set by hookDataSet stay quiet while an import or another bulk pass is
 * running.
 */
#include "tablewindow/AppCommands.h"

#include "definition/DefinitionServices.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/query/TreeConditions.h"
#include "library/records/AppComputations.h"
#include "library/records/IdCards.h"
#include "library/records/RecordRules.h"
#include "library/records/TitleRules.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/RecordEditing.h"
#include "tablewindow/RowFilter.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"
#include "tablewindow/TfrmPromotion.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;

using namespace zel;

namespace {

// Null while the window has no data source or the source has no dataset; callers test for it
// before use.
DataSet* currentDataSet(TfrmDBGrid& w)
{
    return w.DataSource1 ? w.DataSource1->dataSet() : nullptr;
}

// The window's state of this part, kept as a child object of the window.
class AppState : public QObject {
public:
    // The window is the parent, so the state is deleted with it, and the object name is the key by
    // which stateOf finds it again.
    explicit AppState(TfrmDBGrid& w) : QObject(&w) { setObjectName(QStringLiteral("AppCommandsState")); }

    QString birthdayField; // BirthdayField
    // Null until birthdayLayout has built the choices, which is also how it knows whether to build
    // them.
    QButtonGroup* birthdayItems = nullptr;
    QTreeWidget* students = nullptr; // ListView1
    QString currentClass;            // the class of the selected tree node
    // Kept only for comparison, so that no dataset gets the listeners twice; the pointers are not
    // followed.
    QList<DataSet*> hooked;          // datasets that have the title rules' listeners
};

// Creates the state on first use. AppState has no Q_OBJECT of its own, so the type alone would
// match any child object: the name must stay unique among the window's direct children, or the
// cast would return something else.
AppState& stateOf(TfrmDBGrid& w)
{
    if (auto* s = w.findChild<AppState*>(QStringLiteral("AppCommandsState"), Qt::FindDirectChildrenOnly))
        return *s;
    return *new AppState(w);
}

// True during an import into this window or a pass that has set the rules to bulk; without rules
// only the import flag counts.
bool bulkRunning(TfrmDBGrid& w, const RecordRules* rules)
{
    return w.ImportInProgress || (rules && rules->bulk());
}

// Posts the record under the window's rules (or as it is without them); true when it was written.
bool postRecord(TfrmDBGrid& w, DataSet& ds)
{
    // With rules, their own result decides whether the record counts as written; without them, a
    // dataset back in Browse state is the sign of success.
    if (RecordRules* rules = WindowRecordRules(w))
        return rules->post(ds);
    ds.post();
    return ds.state() == DataSet::State::Browse;
}

// ---- Rules on the window's datasets ---------------------------------------------------------

// The listeners run for every record of a pass (an import through the main window's commands
// among them): each looks at its title first, and reads the clock and the settings only when the
// title has a rule.
void hookDataSet(TfrmDBGrid& w, DataSet& ds, RecordRules* windowRules)
{
    AppState& s = stateOf(w);
    // Attaching the rules again must not add a second set of listeners, or each new record would
    // be numbered twice.
    if (s.hooked.contains(&ds))
        return;
    s.hooked << &ds;
    TfrmDBGrid* window = &w;
    // Guarded pointer: if the rules are deleted before the dataset stops sending events, the
    // listeners see null and go by the import flag alone.
    const QPointer<RecordRules> rules(windowRules);
    // The title is read from the window at the time of the event, so a window that has changed its
    // title follows the rule of the new one.
    const auto stamp = [window, rules](DataSet& d) {
        if (TitleStampsEdits(window->context().title) && !bulkRunning(*window, rules))
            StampTitleEdit(window->context().title, d, CurrentDateTime());
    };
    ds.afterEdit.add(&s, stamp);
    ds.afterInsert.add(&s, stamp);
    ds.onNewRecord.add(&s, [window, rules](DataSet& d) {
        // Numbering is chosen by the window title, while the settings section below and the edit
        // stamp go by the context's title; the two must not be swapped.
        if (!TitleNumbersRecords(window->windowTitle()) || bulkRunning(*window, rules))
            return;
        const zel::text::IniFile ini(settings::viewFilePath());
        // The loan period counts as 7 days when the view file has no entry for this title.
        const int loanDays = ini.readInteger(window->context().title, QStringLiteral("应归还时间"), 7);
        RunTitleNumbering(window->windowTitle(), d, window->context().autoAddFields, loanDays, CurrentDate());
    });
}

void attachTitleRules(TfrmDBGrid& w)
{
    RecordRules* rules = WindowRecordRules(w);
    if (!rules)
        return;
    TfrmDBGrid* window = &w;
    // The rules call this back for the title's computations; as the title is looked up on each
    // call, it need not be attached again when the title changes.
    rules->options().titleRules = [window](DataSet& ds) { RunTitleComputations(window->context().title, ds); };
    // Both of the window's queries get the listeners, since either may be the one that is edited.
    hookDataSet(w, *w.ADOQuery, rules);
    hookDataSet(w, *w.ADOQuery1, rules);
}

// 装备出库: records that are not in stock are written in blue.
void attachRowColour(TfrmDBGrid& w, zel::ui::DataGrid& grid)
{
    if (&grid != w.DBGrid1)
        return;
    TfrmDBGrid* window = &w;
    // The handler that was there before is kept and called last, so its colours win over the blue
    // where it sets the text colour too.
    auto previous = grid.cellParams;
    grid.cellParams = [window, previous](int position, int column, QColor& background, QColor& text) {
        // A negative position stands for no record and must not reach asStringAt.
        if (position >= 0 && window->context().title == QStringLiteral("装备出库"))
            if (DataSet* ds = currentDataSet(*window); ds && ds->isActive())
                if (Field* f = ds->findField(QStringLiteral("使用情况")))
                    if (f->asStringAt(position) != QStringLiteral("库存，未使用"))
                        text = QColor(0, 0, 255);
        if (previous)
            previous(position, column, background, text);
    };
}

// ---- Record commands ------------------------------------------------------------------------

// 销假 and 归还: the record's time field gets the current time and is posted.
void stampAndPost(TfrmDBGrid& w, const QString& field, const QString& done)
{
    DataSet* ds = currentDataSet(w);
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    if (!ds->findField(field)) {
        ShowMessageBox(QStringLiteral("当前数据表没有字段【") + field + QStringLiteral("】!"), MessageIcon::Warning);
        return;
    }
    // A record already being edited or inserted is left in that state, and its pending changes are
    // posted together with the time.
    if (ds->state() == DataSet::State::Browse)
        ds->edit();
    ds->fieldByName(field)->setAsDateTime(CurrentDateTime());
    // The completion message appears only when the record was really written, not when the rules
    // turned the post down.
    if (postRecord(w, *ds))
        ShowMessageBox(done, MessageIcon::Information, QStringLiteral("系统提示!"));
}

// A pass over every record of the dataset: each is put in edit state, changed by `step` and
// posted, with the per-record rules aside (so that no identity number fills its record's fields
// unasked). All records are written in one
// transaction: a failure leaves the library as it was, reads the records again and says why.
bool batchPass(TfrmDBGrid& w, DataSet& ds, const std::function<void(DataSet&, int)>& step)
{
    RecordRules* rules = WindowRecordRules(w);
    // The former bulk state is put back at the end, so a pass started inside another bulk
    // operation does not switch the rules on again too early.
    const bool oldBulk = rules && rules->bulk();
    if (rules)
        rules->setBulk(true);
    QString failure;
    ds.disableControls();
    try {
        ds.checkBrowseMode();
        // The user stays on the record that was current.
        const zel::db::Bookmark at = ds.isEmpty() ? zel::db::NoBookmark : ds.bookmark();
        zel::db::Transaction t(*ds.connection());
        int n = 0;
        // The counter starts at 0 and follows the dataset's order; RecalcBalance relies on this to
        // match each record with its precomputed balance.
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            step(ds, n++);
            ds.post();
        }
        t.commit();
        // For an empty dataset the bookmark is NoBookmark, so there may be no place to return to.
        if (ds.bookmarkValid(at))
            ds.gotoBookmark(at);
    } catch (const DbError& e) {
        failure = e.message();
    } catch (const ConversionError& e) {
        failure = e.message();
    }
    // The failed record can still be in edit state; it is cancelled before the controls come back
    // on and before the requery further down.
    if (!failure.isEmpty() && ds.state() != DataSet::State::Browse)
        RunGuarded([&] { ds.cancel(); });
    ds.enableControls();
    if (rules)
        rules->setBulk(oldBulk);
    if (failure.isEmpty())
        return true;
    RunGuarded([&] { ds.requery(); }); // the records as the library still holds them
    ShowMessageBox(QStringLiteral("处理没有完成，记录未作任何修改：\n") + failure, MessageIcon::Error);
    return false;
}

// Null and blank both mean no amount, which is kept apart from zero. Float fields are converted
// from their number, other types from their text; callers expect a ConversionError from text that
// is not a number.
std::optional<Amount> amountOf(const Field& f)
{
    if (f.isNull() || f.asString().trimmed().isEmpty())
        return std::nullopt;
    if (f.type() == zel::db::FieldType::Float)
        return Amount::fromDouble(f.asFloat());
    return Amount::fromText(f.asString());
}

void ageClick(TfrmDBGrid& w)
{
    DataSet* ds = currentDataSet(w);
    if (!ds || !ds->isActive())
        return;
    QAction* menu = w.item(QStringLiteral("mnuAge"));
    // The menu's caption picks the mode: with 出生日期生成 the fields are filled from the identity
    // number, with any other caption, or without the menu item, age and seniority are worked out.
    const bool birthData = menu && menu->text() == QStringLiteral("出生日期生成");
    const QString title = w.context().title;
    batchPass(w, *ds, [birthData, title](DataSet& d, int) {
        if (birthData) {
            FillFromIdNumber(d, title);
        } else {
            FillAgeAndSeniority(d);
        }
    });
}

void scrapBatchClick(TfrmDBGrid& w)
{
    // Level 0 is the administrator; every other level is turned away before anything is imported
    // or deleted.
    if (session().UserLevel != 0) {
        ShowMessageBox(QStringLiteral("批量报废功能只对管理员用户进行开放!"), MessageIcon::Information);
        return;
    }
    if (GridSeams().importData) {
        // While this flag is set, bulkRunning is true and the imported records are neither stamped
        // nor numbered by the listeners.
        w.ImportInProgress = true;
        // Clears the flag from a destructor, so that it is reset even when the import leaves by an
        // exception; otherwise the title rules would stay off for this window.
        struct Clear {
            TfrmDBGrid& w;
            ~Clear() { w.ImportInProgress = false; }
        } clear{w};
        GridSeams().importData(w, true);
    }
    try {
        // Runs after the import, so that devices just added to 设备报废 leave 设备管理 too. It goes by the
        // whole scrap table, not only by the rows of this import.
        LibraryConnection().execute(QStringLiteral("DELETE * FROM 设备管理 WHERE 编号 in(select 编号 from 设备报废)"));
    } catch (const DbError&) {
        // A library without the equipment register: nothing to remove.
    }
}

// ---- Birthday list --------------------------------------------------------------------------

SqlDialect libraryDialect()
{
    // Oracle is tested first and so takes precedence when network mode is set as well.
    if (session().OracleMode)
        return SqlDialect::Oracle;
    return session().NetworkMode ? SqlDialect::SqlServer : SqlDialect::Jet;
}

void birthdayItemClicked(TfrmDBGrid& w)
{
    AppState& s = stateOf(w);
    const int item = s.birthdayItems ? s.birthdayItems->checkedId() : 0;
    // checkedId gives -1 when no button is checked; the bounds turn that into 0, the first choice,
    // and keep the value within the five ranges.
    const QString condition = BirthdayListCondition(BirthdayRange(qBound(0, item, 4)), libraryDialect(),
                                                    s.birthdayField, CurrentDate());
    // Also stored on the window, so that the condition stays known after this statement has been
    // built.
    w.BirthdayCondition = QStringLiteral(" where ") + condition;
    const AppContext& c = w.context();
    const GridStatement st = GridQueryStatement(c.title, session().UserLevel == 0, session().CurrentUserName,
                                                c.openedTable, c.fieldList, w.BirthdayCondition);
    try {
        w.ADOQuery->close();
        w.ADOQuery->setSql(st.sql);
        // Parameters of the former statement are dropped before the new ones are set, as the two
        // statements need not use the same names.
        w.ADOQuery->clearParams();
        for (const auto& [name, value] : st.params)
            w.ADOQuery->setParam(name, value);
        w.ADOQuery->open();
    } catch (const DbError&) {
        // A birthday field the table lacks: the list stays empty.
    }
}

void birthdayLayout(TfrmDBGrid& w, const QString& field)
{
    AppState& s = stateOf(w);
    s.birthdayField = field.trimmed();
    // The controls are built only once; a later call changes just the field and runs the list
    // again.
    if (!s.birthdayItems) {
        auto* box = new QGroupBox(w.birthday);
        box->setObjectName(QStringLiteral("RadioGroup1"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(6, 2, 6, 2);
        s.birthdayItems = new QButtonGroup(box);
        int id = 0;
        // The order of the captions sets the button ids 0 to 4, which are cast straight to
        // BirthdayRange: 本月生日 gets 3. A caption moved here would select a different range.
        for (const char* caption : {"今天生日", "本周生日", "下周生日", "本月生日", "下月生日"}) {
            auto* radio = new QRadioButton(QString::fromUtf8(caption), box);
            s.birthdayItems->addButton(radio, id++);
            row->addWidget(radio);
        }
        s.birthdayItems->button(0)->setChecked(true);
        auto* print = new QToolButton(w.birthday);
        print->setObjectName(QStringLiteral("SpeedButton1"));
        print->setText(QStringLiteral("打印"));
        // The cast is unchecked, so the birthday panel must have been given a box layout
        // beforehand.
        auto* layout = static_cast<QBoxLayout*>(w.birthday->layout());
        layout->insertWidget(0, box);
        layout->insertWidget(1, print);
        TfrmDBGrid* window = &w;
        QObject::connect(s.birthdayItems, &QButtonGroup::idClicked, &s,
                         [window](int) { RunGuarded([window] { birthdayItemClicked(*window); }); });
        QObject::connect(print, &QToolButton::clicked, &s, [window] {
            RunGuarded([window] {
                // The handler is looked up at the click, not when the button is made, so one
                // registered or replaced later is the one that runs.
                if (const auto handler = GridCommands().value(QStringLiteral("SpeedButton1")))
                    handler(*window);
            });
        });
    }
    // Checking a button by program does not emit idClicked, so the first list has to be asked for
    // here.
    birthdayItemClicked(w);
}

// ---- Students -------------------------------------------------------------------------------

QString firstExisting(const DataSet& ds, const QString& a, const QString& b)
{
    // The first name wins when both fields exist. An empty result means neither does, and the
    // callers then go on with the Chinese name.
    if (ds.findField(a))
        return a;
    return ds.findField(b) ? b : QString();
}

void setStudentColumns(TfrmDBGrid& w, DataSet& ds)
{
    QTreeWidget* list = stateOf(w).students;
    list->clear();
    QStringList captions;
    for (Field* f : ds.fields()) {
        // The same test in fillStudentList picks the cells, so headings and values stay in step;
        // changing it in one place alone would shift the columns.
        if (!StudentListField(f->name()))
            continue;
        QString title;
        // BH keeps an empty heading but is still added, because its values take up a column in the
        // rows.
        if (f->name().compare(QLatin1String("BH"), Qt::CaseInsensitive) != 0) {
            GridTitleOfField(w.context().title, f->name(), title);
            if (title.isEmpty())
                title = f->name();
        }
        captions << title;
    }
    list->setColumnCount(int(captions.size()));
    list->setHeaderLabels(captions);
    list->show();
}

void fillStudentList(TfrmDBGrid& w, DataSet& ds)
{
    AppState& s = stateOf(w);
    QTreeWidget* list = s.students;
    list->clear();
    if (!ds.isActive())
        return;
    const QString key = StudentKeyField(w.context().openedTable);
    // New rows start checked only in 学生升级 with the box ticked; in the other student windows each
    // refill starts with nothing checked, whatever the box shows.
    const bool checkAll = w.windowTitle() == QStringLiteral("学生升级") && w.chkAll->isChecked();
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        auto* row = new QTreeWidgetItem(list);
        int column = 0;
        for (Field* f : ds.fields())
            if (StudentListField(f->name()))
                row->setText(column++, f->asString());
        const Field* k = ds.findField(key);
        // The key is kept as hidden data on the first column, because it need not be among the
        // visible fields; processCheckedStudents locates the record by it.
        row->setData(0, Qt::UserRole, k ? k->asString() : QString());
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, checkAll ? Qt::Checked : Qt::Unchecked);
    }
    // The loop leaves the dataset at its end, so it is set back to the first record before the
    // controls are switched on again.
    ds.first();
    ds.enableControls();
}

void chkAllClick(TfrmDBGrid& w)
{
    QTreeWidget* list = stateOf(w).students;
    // The caption, not the tick, decides what the click does: 全部选中 checks every row and turns the
    // caption into 全部清除, and the next click does the reverse.
    const bool check = w.chkAll->text() == QStringLiteral("全部选中");
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    w.chkAll->setText(check ? QStringLiteral("全部清除") : QStringLiteral("全部选中"));
}

// The checked rows from the last to the first: each student's record is located by its key, changed
// and posted, and its row removed. All in one write: a failure changes no record. The tree of
// classes is built again, so that a class that has just got its first students shows. Returns
// the number done, or -1 after the failure's message.
int processCheckedStudents(TfrmDBGrid& w, const std::function<void(DataSet&)>& change)
{
    AppState& s = stateOf(w);
    DataSet* ds = currentDataSet(w);
    if (!ds || !ds->isActive() || !s.students)
        return 0;
    const QString key = StudentKeyField(w.context().openedTable);
    QList<QTreeWidgetItem*> done;
    QString failure;
    try {
        ds->checkBrowseMode();
        zel::db::Transaction t(*ds->connection());
        for (int i = s.students->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* row = s.students->topLevelItem(i);
            if (row->checkState(0) != Qt::Checked)
                continue;
            // A student no longer among the dataset's records is passed over: the row stays in the
            // list and is not counted.
            if (!ds->locate(key, {row->data(0, Qt::UserRole)}, DataSet::CaseInsensitive))
                continue;
            ds->edit();
            change(*ds);
            // A record the rules did not write is turned into an error, so that the whole
            // transaction is given up instead of leaving this student out.
            if (!postRecord(w, *ds))
                throw DbError(QStringLiteral("记录没有保存"));
            // Rows are only gathered here and deleted after the commit, so the list keeps all its
            // rows and checks when the write fails.
            done << row;
        }
        t.commit();
    } catch (const DbError& e) {
        failure = e.message();
    }
    if (!failure.isEmpty()) {
        RunGuarded([&] {
            if (ds->state() != DataSet::State::Browse)
                ds->cancel();
            ds->requery();
        });
        ShowMessageBox(QStringLiteral("处理没有完成，学生记录未作任何修改：\n") + failure, MessageIcon::Error);
        return -1;
    }
    // Deleting a tree item also takes it out of the list, so no separate removal is needed.
    qDeleteAll(done);
    if (!done.isEmpty() && GridSeams().buildGroupTree)
        RunGuarded([&w] { GridSeams().buildGroupTree(w); });
    return int(done.size());
}

void graduateClick(TfrmDBGrid& w)
{
    if (!AskYesNo(QStringLiteral("请确认要对选中的学生做毕业处理吗？")))
        return;
    const int n = processCheckedStudents(w, [](DataSet& ds) {
        const QString state = firstExisting(ds, QStringLiteral("当前状态"), QStringLiteral("state"));
        ds.fieldByName(state.isEmpty() ? QStringLiteral("当前状态") : state)->setAsString(QStringLiteral("毕业"));
    });
    // -1 means the failure has already been reported; 0 still gets a message, which says that no
    // student was processed.
    if (n >= 0)
        ShowMessageBox(QStringLiteral("共处理毕业学生%1名！").arg(n), MessageIcon::Information);
}

// Both names go into the statement as they are, so they must be fixed identifiers. When the table
// or field cannot be read, the list holds whatever was read up to then, usually nothing.
QStringList readFieldValues(const QString& field, const QString& table)
{
    QStringList values;
    try {
        LibraryQuery q(QStringLiteral("select ") + field + QStringLiteral(" from ") + table);
        for (q.first(); !q.eof(); q.next())
            values << q.trimmed(field);
    } catch (const DbError&) {
    }
    return values;
}

void moveClassClick(TfrmDBGrid& w)
{
    const QStringList choices = ClassChoices(readFieldValues(QStringLiteral("班级名称"), QStringLiteral("班级管理")),
                                             stateOf(w).currentClass);
    QString chosen;
    // Closing the dialog without accepting, or accepting a blank class, changes no student.
    if (ChooseClass(choices, chosen) != QDialog::Accepted || chosen.trimmed().isEmpty())
        return;
    const int n = processCheckedStudents(w, [chosen](DataSet& ds) {
        const QString field = firstExisting(ds, QStringLiteral("班级"), QStringLiteral("class"));
        ds.fieldByName(field.isEmpty() ? QStringLiteral("班级") : field)->setAsString(chosen);
    });
    if (n >= 0)
        ShowMessageBox(QStringLiteral("共完成%1名学生班级调整！").arg(n), MessageIcon::Information);
}

// Names without an action in this window are skipped.
void enableStudentButtons(TfrmDBGrid& w, bool on)
{
    for (const char* name : {"btnBYCL", "btnSJCL", "btnBJTZ"})
        if (QAction* a = w.item(QString::fromLatin1(name)))
            a->setEnabled(on);
}

// A click on a node of the tree in the student layout: the tree has filtered the records by the
// node; the list shows them.
void studentNodeClicked(TfrmDBGrid& w)
{
    QTreeWidgetItem* node = w.TreeView1->currentItem();
    DataSet* ds = currentDataSet(w);
    if (!node || !ds)
        return;
    AppState& s = stateOf(w);
    // Writes the node's text, freed of its student count when counts are shown, into the state,
    // where moveClassClick later finds the current class.
    StripCountSuffix(node->text(0), w.context().treeShowCount, s.currentClass);
    // The top node stands for no class at all: the dataset is closed, the list emptied and the
    // buttons disabled, so no student can be processed from it.
    if (!node->parent() && s.currentClass == w.context().groupHints) {
        s.currentClass.clear();
        ds->close();
        s.students->clear();
        enableStudentButtons(w, false);
        return;
    }
    // Selecting the top node earlier closed the dataset, so a class node has to open it again
    // before the list can be filled.
    if (!ds->isActive())
        ds->open();
    fillStudentList(w, *ds);
    enableStudentButtons(w, !ds->isEmpty());
}

bool studentLayout(TfrmDBGrid& w)
{
    AppState& s = stateOf(w);
    DataSet* ds = currentDataSet(w);
    if (!ds)
        return false;
    w.InitGroupTree(); // the classes, before the layout marks the window special
    w.SpecialLayout = true;
    // The window is set up: a later activation (after a dialog) keeps the list with its checks.
    w.GridWindowActive = true;
    if (RecordRules* rules = WindowRecordRules(w))
        rules->setSpecialLayout(true);
    // List and connections are made once per window; a second connection would handle each click
    // twice, and chkAllClick would then undo itself.
    if (!s.students) {
        s.students = new QTreeWidget;
        s.students->setObjectName(QStringLiteral("ListView1"));
        s.students->setRootIsDecorated(false);
        s.students->setAlternatingRowColors(true);
        // The splitter becomes the parent of the list and so deletes it.
        w.Splitter3->insertWidget(0, s.students);
        TfrmDBGrid* window = &w;
        QObject::connect(w.TreeView1, &QTreeWidget::itemSelectionChanged, &s, [window] {
            RunGuarded([window] {
                // The connection outlives the student layout, so clicks in the tree are ignored
                // once the window no longer has its special layout.
                if (window->SpecialLayout)
                    studentNodeClicked(*window);
            });
        });
        QObject::connect(w.chkAll, &QCheckBox::clicked, &s,
                         [window] { RunGuarded([window] { chkAllClick(*window); }); });
    }
    // The list and its own tool bar take the place of the grid and the window's buttons.
    w.DBGrid1->hide();
    w.CoolBar->hide();
    w.ToolBar1->show();
    const QString caption = w.windowTitle();
    // The window title decides which one of the three commands shows; with any other title all
    // three stay hidden.
    w.item(QStringLiteral("btnBYCL"))->setVisible(caption == QStringLiteral("学生毕业"));
    w.item(QStringLiteral("btnBJTZ"))->setVisible(caption == QStringLiteral("学生调班"));
    w.item(QStringLiteral("btnSJCL"))->setVisible(caption == QStringLiteral("学生升级"));
    // The buttons stay off until a class node with students is selected in the tree.
    enableStudentButtons(w, false);
    // 学生升级 starts with every student checked.
    const bool promotion = caption == QStringLiteral("学生升级");
    w.chkAll->show();
    // Must come before the list is filled, since fillStudentList reads the box. Setting it by
    // program emits no clicked signal, so chkAllClick does not run and the caption is set by hand.
    w.chkAll->setChecked(promotion);
    w.chkAll->setText(promotion ? QStringLiteral("全部清除") : QStringLiteral("全部选中"));
    RunGuarded([&] {
        if (!ds->isActive())
            ds->open();
    });
    // Headings come first, as setting them clears the list and would take the rows with it.
    setStudentColumns(w, *ds);
    fillStudentList(w, *ds);
    return true;
}

} // namespace

bool RecalcBalance(TfrmDBGrid& w)
{
    DataSet* ds = currentDataSet(w);
    if (!ds || !ds->isActive())
        return false;
    // No records means nothing to recalculate, which counts as success.
    if (ds->isEmpty())
        return true;
    // A table without these three fields keeps no balance; the result is false, with no message.
    for (const char* name : {"收款金额", "支付金额", "库存余额"})
        if (!ds->findField(QString::fromUtf8(name)))
            return false;
    // All amounts are read before anything is written, so an amount that cannot be converted stops
    // the work while the records are still untouched.
    QList<BalanceRow> rows;
    try {
        ds->checkBrowseMode();
        ds->disableControls();
        const zel::db::Bookmark at = ds->bookmark();
        for (ds->first(); !ds->eof(); ds->next())
            rows << BalanceRow{amountOf(*ds->fieldByName(QStringLiteral("收款金额"))),
                               amountOf(*ds->fieldByName(QStringLiteral("支付金额")))};
        if (ds->bookmarkValid(at))
            ds->gotoBookmark(at);
        ds->enableControls();
    } catch (const std::exception& e) {
        ds->enableControls();
        // The two known error types carry their own message text; for other exceptions what() is
        // read in the local encoding.
        const auto* conversion = dynamic_cast<const ConversionError*>(&e);
        const auto* db = dynamic_cast<const DbError*>(&e);
        ShowMessageBox(QStringLiteral("余额没有重新计算：\n")
                           + (conversion ? conversion->message()
                                  : db   ? db->message()
                                         : QString::fromLocal8Bit(e.what())),
                       MessageIcon::Error);
        return false;
    }
    const QList<Amount> balances = RunningBalances(rows);
    // Record n of the pass takes balance n, so both passes must go through the dataset in the same
    // order, without a change of sort or filter in between.
    return batchPass(w, *ds, [&balances](DataSet& d, int n) {
        d.fieldByName(QStringLiteral("库存余额"))->setAsString(balances.value(n).toString());
    });
}

void InstallAppCommands()
{
    TableWindowSeams& seams = GridSeams();
    auto& c = GridCommands();

    // The hook that was set before is kept and run first, so attachTitleRules finds the window's
    // record rules if that hook creates them. Installing before it is set would lose the title
    // rules when it is later overwritten.
    auto attach = seams.attachRecordRules;
    seams.attachRecordRules = [attach](TfrmDBGrid& w) {
        if (attach)
            attach(w);
        attachTitleRules(w);
    };
    seams.gridAttached.push_back(attachRowColour);
    seams.birthdayLayout = birthdayLayout;
    seams.studentLayout = studentLayout;

    // The existing save command is wrapped, not replaced; it must therefore be registered before
    // this function runs, or nothing would be saved here.
    auto save = c.value(QStringLiteral("btnSave"));
    c.insert(QStringLiteral("btnSave"), [save](TfrmDBGrid& w) {
        if (save)
            save(w);
        DataSet* ds = currentDataSet(w);
        // Still being in edit or insert state means the save did not go through, and the balances
        // are then left alone.
        if (w.context().title == QStringLiteral("记账") && ds && ds->state() == DataSet::State::Browse)
            RecalcBalance(w);
    });
    c.insert(QStringLiteral("btnxj"),
             [](TfrmDBGrid& w) { stampAndPost(w, QStringLiteral("销假时间"), QStringLiteral("销假登记完成")); });
    c.insert(QStringLiteral("btngh"),
             [](TfrmDBGrid& w) { stampAndPost(w, QStringLiteral("归还时间"), QStringLiteral("密件归还登记完成")); });
    c.insert(QStringLiteral("mnuAge"), ageClick);
    c.insert(QStringLiteral("bfbatch"), scrapBatchClick);
    c.insert(QStringLiteral("btnpwd"), [](TfrmDBGrid&) {
        if (GridHost().changePassword)
            GridHost().changePassword(session().CurrentUserName);
    });
    c.insert(QStringLiteral("Code1"), [](TfrmDBGrid& w) { ShowDropDownListEditor(w.context().title); });
    c.insert(QStringLiteral("Code"), [](TfrmDBGrid& w) {
        if (GridSeams().showCodeTables)
            GridSeams().showCodeTables(w.context().title);
    });
    c.insert(QStringLiteral("btnBYCL"), graduateClick);
    c.insert(QStringLiteral("btnBJTZ"), moveClassClick);
    // Promotion and change of class share one handler: both move the checked students to a chosen
    // class.
    c.insert(QStringLiteral("btnSJCL"), moveClassClick);
}
