/*
 * Runs the detail tables of a record form: a tab for each loaded detail below the form's pages
 * and, where the application asks for it, the first two details as grids on the first page too.
 * load() rebuilds the sources and embedded grids, with sources_ parallel to pages_->pages(). A
 * change in the master reaches followMaster(), which refilters the details when masterKey()
 * differs. Writes pass through detailBeforeWrite() and detailAfterWrite(), the latter leading to
 * the master's repost. shown_ and showDetail() count details from 0, while popupDetail_,
 * resultQueries_ and the menu commands count from 1.
 */
#include "recordform/FormDetails.h"

#include "dataview/FieldEditorRegistry.h"
#include "dataview/TfrmGridField.h"
#include "dataview/TfrmQuery.h"
#include "definition/DefinitionServices.h"
#include "library/core/Messages.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"
#include "library/records/AppComputations.h"
#include "library/records/DetailBinding.h"
#include "library/records/RecordFormRules.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbNavigator.h"
#include "recordform/FormGridCommands.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

using namespace zel;
using zel::db::DataSet;
using zel::text::IniFile;

namespace {

// The view settings' key of the detail area's top in a record form, its default, and the height
// the area takes when that top leaves it none.
const QString AreaTopKey = QStringLiteral("linetopWindow");
constexpr int AreaTopDefault = 400;
constexpr int AreaHeightAtLeast = 300;

// Both states hold a row that is not written yet, so callers use this to decide whether there is
// something to post or cancel.
bool editing(const DataSet& ds)
{
    return ds.state() == DataSet::State::Edit || ds.state() == DataSet::State::Insert;
}

} // namespace

FormDetails::FormDetails(TfrmMdiChildNew& form)
    : QObject(&form), PopupMenuDetail(&form, QStringLiteral("PopupMenuDetail")), form_(form)
{
    setObjectName(QStringLiteral("FormDetails"));
    // The area keeps its top edge while the window changes size, until the user moves it.
    form.Splitter1->installEventFilter(this);
    // A negative areaTop_ means no fixed top: placeArea() then returns at once and leaves the
    // splitter where the user put it. The next placeDetailArea(), upClick() or downClick() fixes a
    // top again.
    connect(form.Splitter1, &QSplitter::splitterMoved, this, [this] { areaTop_ = -1; });
    connect(form.DataSource1, &DataSource::dataChange, this, Guarded([this] { followMaster(); }));
    // Kept as a function object which mnuDetailQueryClick() tests before calling; when it is empty
    // or returns false, the grids keep the data set they show.
    runQueryDialog = [](DataSet* base, const QString& table, DataSet* fieldSource, zel::db::Query* result) {
        return ShowQueryDialog(base, table, fieldSource, result, QString(), table);
    };
    buildDetailMenu();
}

// The commands capture this and read popupDetail_ when they are triggered, so one menu serves both
// embedded grids. The grid's context menu handler must set popupDetail_ before it opens the menu.
void FormDetails::buildDetailMenu()
{
    LaterMenu& edit = PopupMenuDetail.addMenu(QStringLiteral("编辑"));
    auto add = [this](LaterMenu& menu, const char* name, const QString& text, std::function<void()> command) {
        QAction* a = menu.add(this, name, text);
        connect(a, &QAction::triggered, this, Guarded(std::move(command)));
        return a;
    };
    N49 = add(edit, "N49", QStringLiteral("添加"), [this] { N49Click(popupDetail_); });
    N50 = add(edit, "N50", QStringLiteral("删除"), [this] { N50Click(popupDetail_); });
    N53 = add(edit, "N53", QStringLiteral("保存"), [this] { N53Click(popupDetail_); });
    N55 = add(edit, "N55", QStringLiteral("取消"), [this] { N55Click(popupDetail_); });
    PopupMenuDetail.addSeparator();
    mnuDetailQuery = add(PopupMenuDetail, "mnuDetailQuery", QStringLiteral("查询"),
                         [this] { mnuDetailQueryClick(popupDetail_); });
    mnuDetailQuery->setCheckable(true);
    N54 = add(PopupMenuDetail, "N54", QStringLiteral("导出"), [this] { N54Click(); });
}

// The detail tool bar is made when a detail is first shown: a form without details has none.
void FormDetails::buildToolBar()
{
    // showDetail() calls this at each tab change; the tool bar is built once and then moved from
    // tab to tab.
    if (ToolBar3)
        return;
    ToolBar3 = new QToolBar(&form_);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The navigator gets RunGuarded as the runner for its own actions, matching the Guarded()
    // wrapper on the buttons connected below.
    DetailNavigator = new zel::ui::DbNavigator([](const std::function<void()>& f) { RunGuarded(f); }, ToolBar3);
    DetailNavigator->setObjectName(QStringLiteral("DetailNavigator"));
    DetailNavigator->setToolTip(QStringLiteral("数据管理"));
    using Nav = zel::ui::DbNavigator;
    // This is the widest set of buttons; applyRights() narrows it to what the user may do.
    DetailNavigator->setVisibleButtons(Nav::Moves | Nav::Insert | Nav::Delete | Nav::Edit | Nav::Post | Nav::Cancel);
    DetailNavigator->insertButton->setToolTip(QStringLiteral("增加"));
    DetailNavigator->editButton->setToolTip(QStringLiteral("修改"));
    DetailNavigator->postButton->setToolTip(QStringLiteral("确认保存"));
    DetailNavigator->cancelButton->setToolTip(QStringLiteral("取消"));
    // The detail table asks before a delete itself.
    DetailNavigator->confirmDelete = [] { return true; };
    // The insert appends, with what the master gives the new row.
    disconnect(DetailNavigator->insertButton, &QToolButton::clicked, DetailNavigator, nullptr);
    connect(DetailNavigator->insertButton, &QToolButton::clicked, this, Guarded([this] { insertDetail(); }));
    ToolBar3->addWidget(DetailNavigator);
    auto add = [this](const char* name, const QString& text, const QString& hint, std::function<void()> command) {
        auto* a = new QAction(text, ToolBar3);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        ToolBar3->addAction(a);
        connect(a, &QAction::triggered, this, Guarded(std::move(command)));
        return a;
    };
    btnChildCombobox = add("btnChildCombobox", QStringLiteral("下拉列表"), QStringLiteral("下拉列表维护"),
                           [this] { btnChildComboboxClick(); });
    SetGrid = add("SetGrid", QStringLiteral("表格视图"), QStringLiteral("表格视图"), [this] { SetGridClick(); });
    ToolButton31 = add("ToolButton31", QStringLiteral("主子表设置"), QStringLiteral("主子表设置"),
                       [this] { ToolButton31Click(); });
    up = add("up", QStringLiteral("放大"), QStringLiteral("放大子表区"), [this] { upClick(); });
    down = add("down", QStringLiteral("还原"), QStringLiteral("还原子表区"), [this] { downClick(); });
    // up and down are a pair of which one shows at a time: upClick() and downClick() swap them.
    down->setVisible(false);
    Label_Record1 = new QLabel(ToolBar3);
    Label_Record1->setObjectName(QStringLiteral("Label_Record1"));
    ToolBar3->addWidget(Label_Record1);
    ToolBar3->hide();
}

// ---- Loading ----

int FormDetails::load()
{
    // The tool bar leaves the tabs before they go.
    if (ToolBar3) {
        ToolBar3->hide();
        ToolBar3->setParent(&form_);
    }
    // With no detail shown, data changes raised while the sources are torn down and rebuilt do not
    // reach the record count, and the detail commands of the tool bar return early.
    shown_ = -1;
    // The queries are keyed by detail number, and after a reload the same number may stand for
    // another table. Deleting them here keeps an old result from being shown for the new detail.
    for (auto& [n, query] : resultQueries_)
        delete query;
    resultQueries_.clear();
    // These are QPointers, so deleting the grid also clears them. With embedding off they stay
    // null, and copyColumns() and showDataSetOf() then skip the embedded grid.
    delete DBGridEhDetail1.data();
    delete DBGridEhDetail2.data();
    for (DataSource* s : sources_)
        delete s;
    sources_.clear();
    if (!pages_)
        pages_ = new DetailPages(*this);
    // Read before the pages load, because placeDetailArea() uses it to decide whether the tabs
    // show at all.
    embedded_ = embedsDetails();
    const QSignalBlocker quiet(form_.PageControl1); // the tab change runs once, below
    // The detail grids share the form's width among their columns; the hidden grid view, whose
    // width the pages read, stands for the form here.
    mainGridWidth_ = form_.width();
    fitMainGrid();
    const int count = pages_->load();
    warnBeyondLimit();
    for (const DetailPages::Page& page : pages_->pages()) {
        auto* source = new DataSource(this);
        source->setObjectName(QStringLiteral("DetailSource%1").arg(page.link.number));
        source->setDataSet(page.table);
        // The position is looked up when the signal arrives instead of being captured. A source
        // that is not in the list yields sources_.size(), which cannot equal a valid shown_, so
        // its change is ignored.
        connect(source, &DataSource::dataChange, this, [this, source] {
            const int i = int(std::find(sources_.begin(), sources_.end(), source) - sources_.begin());
            if (i == shown_)
                showRecordCount();
        });
        sources_.push_back(source);
    }
    // Taken after the pages are loaded, because the key contains the values of their link fields.
    // A key taken earlier would lack them, and the next data change would refilter details that
    // are already right.
    followedKey_ = masterKey();
    if (embedded_)
        embedGrids();
    if (count > 0)
        showDetail(form_.PageControl1->currentIndex());
    // Comes after showDetail(), which may just have built the tool bar with its full set of
    // buttons; without a navigator applyRights() stops after the menu.
    applyRights();
    return count;
}

// Shows the menu entries and navigator buttons that detailRights() allows. Saving and cancelling
// go with either adding or changing, since both leave a row open: with add alone the navigator
// shows Moves, Insert, Post and Cancel, but neither Edit nor Delete.
void FormDetails::applyRights()
{
    const RecordEditRights r = detailRights();
    N49->setVisible(r.add);
    N50->setVisible(r.remove);
    N53->setVisible(r.add || r.update);
    N55->setVisible(r.add || r.update);
    if (!DetailNavigator)
        return;
    using Nav = zel::ui::DbNavigator;
    Nav::Buttons shown = Nav::Moves;
    if (r.add)
        shown |= Nav::Insert;
    if (r.remove)
        shown |= Nav::Delete;
    if (r.update)
        shown |= Nav::Edit;
    if (r.add || r.update)
        shown |= Nav::Post | Nav::Cancel;
    DetailNavigator->setVisibleButtons(shown);
    // The master-detail settings do not depend on the rights to the rows: the button shows when
    // the form applies no rights rule, or when the user may define this application.
    ToolButton31->setVisible(form_.Config.rights == zel::form::RightsRule::None
                             || MayDefineApplication(form_.context().appId));
}

// tablesFound() can be larger than the number of pages made. The message names the number found
// first and the limit second.
void FormDetails::warnBeyondLimit() const
{
    const int tables = pages_ ? pages_->tablesFound() : 0;
    if (tables > MaxDetailTables)
        ShowMessageBox(QStringLiteral("本应用定义了%1个子表，窗体只显示前%2个。").arg(tables).arg(MaxDetailTables),
                       MessageIcon::Warning);
}

bool FormDetails::embedsDetails() const
{
    // The application row's "DetailTable"; a library without the column embeds nothing (the
    // statement fails).
    try {
        LibraryQuery q(QStringLiteral("select DetailTable from usys_system where id=:id"),
                       {{QStringLiteral("id"), form_.context().appId}});
        const zel::db::Field* f = q.findField(QStringLiteral("DetailTable"));
        // No row for the application, no such field and a false value all count as not embedded.
        return !q.eof() && f && f->asBoolean();
    } catch (const zel::db::DbError&) {
        return false;
    }
}

// Puts grids for the first two details on the surface of the form's first page. They share the
// tables of the tab pages, so a row changed in one place is the same row in the other. Position
// and size come from the layout under DBGrid1_ and DBGrid2_, each missing value falling back to
// the default place.
void FormDetails::embedGrids()
{
    if (form_.PagePanels.isEmpty())
        return;
    QWidget* surface = form_.PagePanels.first()->surface();
    // QRect::bottom() is top + height - 1. If the controls end at 199, the first grid starts at
    // 209 and, being 160 high, ends at 368; the second then starts at 378.
    int below = surface->childrenRect().bottom() + 10; // default place: under the page's controls
    const std::vector<DetailPages::Page>& pages = pages_->pages();
    for (int i = 0; i < 2 && i < int(pages.size()); ++i) {
        auto* grid = new zel::ui::DataGrid(surface);
        const QString prefix = QStringLiteral("DBGrid%1_").arg(i + 1);
        QRect bounds(8, qMax(8, below), 560, 160);
        if (form_.LayoutIni) {
            const IniFile& ini = *form_.LayoutIni;
            const QString& section = form_.LayoutSection;
            bounds = QRect(ini.readInteger(section, prefix + QStringLiteral("Left"), bounds.left()),
                           ini.readInteger(section, prefix + QStringLiteral("Top"), bounds.top()),
                           ini.readInteger(section, prefix + QStringLiteral("Width"), bounds.width()),
                           ini.readInteger(section, prefix + QStringLiteral("Height"), bounds.height()));
        }
        grid->setGeometry(bounds);
        // Follows the bounds actually used, so a first grid moved by the layout also moves the
        // default place of the second.
        below = bounds.bottom() + 10;
        grid->setObjectName(QStringLiteral("DBGridEhDetail%1").arg(i + 1));
        grid->setProperty("Tag", i + 1);
        FieldEditorRegistry::standard().installOn(*grid);
        attachDetailGrid(*grid);
        applyDetailFonts(*grid);
        grid->setTitleSort(false);
        // The embedded grid takes over the read-only state of the detail's tab grid, and is
        // read-only where the page has no grid.
        grid->setReadOnly(pages[size_t(i)].grid ? pages[size_t(i)].grid->isReadOnly() : true);
        grid->setDataSet(pages[size_t(i)].table);
        connect(grid, &zel::ui::DataGrid::titleClicked, this,
                Guarded([this, grid](int column) { DBGridTitle(*grid, column); }));
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The detail's number must be stored before the menu opens, as the menu's commands act on
        // popupDetail_. It counts from 1, so the first grid gives 1.
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, i](const QPoint& at) {
            grid->setFocus(Qt::PopupFocusReason);
            popupDetail_ = i + 1;
            PopupMenuDetail.menu()->popup(grid->viewport()->mapToGlobal(at));
        });
        grid->show();
        (i == 0 ? DBGridEhDetail1 : DBGridEhDetail2) = grid;
        // copyColumns() finds the grid through DBGridEhDetail1 or DBGridEhDetail2, so the pointer
        // has to be set first; with a null pointer it would return without giving the grid its
        // columns.
        copyColumns(i);
    }
    // Runs after the grids have their geometry, so that the panel is fitted with them in place.
    form_.PagePanels.first()->fitChildren();
}

// Gives the embedded grid of a detail its columns; index counts from 0, and an index above 1 has
// no embedded grid and does nothing. With GridCommands present the columns are set up from the
// detail's table name, otherwise they are copied one by one from the tab's grid.
void FormDetails::copyColumns(int index)
{
    const QPointer<zel::ui::DataGrid> embedded = index == 0 ? DBGridEhDetail1 : index == 1 ? DBGridEhDetail2 : nullptr;
    if (!embedded || index >= int(pages_->pages().size()))
        return;
    if (form_.GridCommands) {
        form_.GridCommands->SetupGridColumns(pages_->pages()[size_t(index)].link.table, *embedded);
        return;
    }
    const zel::ui::DataGrid* grid = pages_->pages()[size_t(index)].grid;
    if (!grid)
        return;
    std::vector<zel::ui::GridColumn> columns;
    for (int c = 0; c < grid->gridColumnCount(); ++c)
        columns.push_back(grid->gridColumn(c));
    embedded->setColumns(std::move(columns));
}

// Shows or hides the tabs and reads where their area begins. Embedded with two details the tabs
// stay hidden, with three they appear. The stored top is looked up under the form's title, and the
// result is true in both cases.
bool FormDetails::placeDetailArea(int pageCount)
{
    // With the first two details embedded the tabs show only a third and later one.
    const bool tabs = !embedded_ || pageCount > 2;
    form_.PageControl1->setVisible(tabs);
    DetailGridPanel->setVisible(tabs);
    if (!tabs)
        return true;
    const IniFile view(settings::viewFilePath());
    areaTop_ = view.readInteger(form_.context().title, AreaTopKey, AreaTopDefault);
    placeArea();
    return true;
}

// Gives the splitter's height to the pages above and the detail area below, from the wanted top in
// areaTop_. It is called again at each resize or show of the splitter, so it returns quietly while
// there is no fixed top, no visible area or no height yet.
void FormDetails::placeArea()
{
    QSplitter* splitter = form_.Splitter1;
    if (areaTop_ < 0 || !DetailGridPanel || !DetailGridPanel->isVisibleTo(&form_) || !splitter->isVisible()
        || splitter->height() <= 0)
        return; // placed when the splitter is shown with its height
    // With a total of 600 and a top of 400 the area gets 200. With a total of 350 the same top
    // would leave -50, so the area asks for 300 and the top moves up to 50.
    const int total = splitter->height() - splitter->handleWidth();
    int top = qMax(0, areaTop_);
    int height = total - top;
    if (height <= 0) {
        height = AreaHeightAtLeast;
        top = qMax(0, total - height);
    }
    // Every other part of the splitter gets zero, so the two sizes set below share the whole
    // height. areaTop_ itself is left alone, so a larger window later brings the wanted top back.
    QList<int> sizes = splitter->sizes();
    for (int& s : sizes)
        s = 0;
    sizes[0] = top;
    sizes[splitter->indexOf(DetailGridPanel)] = height;
    splitter->setSizes(sizes);
}

bool FormDetails::eventFilter(QObject* watched, QEvent* event)
{
    // Show is needed as well as Resize, because placeArea() does nothing while the splitter is
    // hidden. The event is then passed on, so the splitter still handles it itself.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == form_.Splitter1)
        placeArea();
    return QObject::eventFilter(watched, event);
}

// ---- Following the master ----

QString FormDetails::masterKey() const
{
    const DataSet* master = form_.DataSource1->dataSet();
    if (!master || !master->isActive())
        return QStringLiteral("-");
    // The address tells two data sets apart that stand on the same record number.
    const QString which = QString::number(quintptr(master), 16);
    if (master->state() == DataSet::State::Edit)
        return followedKey_; // what is typed counts once it is posted
    if (master->state() == DataSet::State::Insert)
        return which + QStringLiteral(":new");
    QString key = which + QLatin1Char(':') + QString::number(master->recNo());
    if (pages_)
        for (const DetailPages::Page& page : pages_->pages())
            for (const QString& name : {page.link.masterField1, page.link.masterField2}) {
                const zel::db::Field* f = name.isEmpty() ? nullptr : master->findField(name);
                // The separator keeps neighbouring values apart: "AB" with "C" and "A" with "BC"
                // would otherwise give the same key. An empty or unknown field adds an empty
                // value.
                key += QChar(0x1f) + (f ? f->asString() : QString());
            }
    return key;
}

// Runs at each data change of the master, which can be far more often than the record moves;
// comparing keys keeps the details from being filtered again without need.
void FormDetails::followMaster()
{
    if (!pages_ || pages_->pages().empty())
        return;
    const QString key = masterKey();
    if (key == followedKey_)
        return;
    // Stored before the refilter, so a data change raised meanwhile with the same key returns
    // above instead of filtering again.
    followedKey_ = key;
    pages_->refilter();
    showRecordCount();
}

void FormDetails::detailInsertStarting()
{
    // A new detail row belongs to a written master: the master's record is posted first, and a
    // refused post refuses the detail row (the refusal has been said).
    DataSet* master = form_.DataSource1->dataSet();
    if (!master || !master->isActive())
        throw zel::db::Abort{};
    if (editing(*master)) {
        master->post();
        // A post can be refused without an exception, leaving the record open, so the state is
        // checked again.
        if (editing(*master))
            throw zel::db::Abort{};
    }
    // An empty master has no record whose links the new row could take.
    if (master->isEmpty())
        throw zel::db::Abort{};
    followMaster(); // the detail is on the posted master's links before its row begins
}

// ---- The detail tool bar ----

void FormDetails::showDetail(int index)
{
    if (!pages_ || index < 0 || index >= int(pages_->pages().size()))
        return;
    QWidget* tab = form_.PageControl1->widget(index);
    auto* layout = tab ? qobject_cast<QVBoxLayout*>(tab->layout()) : nullptr;
    if (!layout)
        return;
    shown_ = index;
    buildToolBar();
    ToolBar3->setParent(tab);
    layout->insertWidget(0, ToolBar3);
    ToolBar3->show();
    DetailNavigator->setProperty("Tag", index);
    DetailNavigator->setDataSource(sources_[size_t(index)]);
    showRecordCount();
}

// A closed data set counts as 0. The label exists whenever shown_ is valid, because showDetail()
// builds the tool bar in the same call that sets shown_.
void FormDetails::showRecordCount()
{
    if (shown_ < 0 || shown_ >= int(sources_.size()))
        return;
    const DataSet* ds = sources_[size_t(shown_)]->dataSet();
    Label_Record1->setText(QStringLiteral("记录数:") + QString::number(ds && ds->isActive() ? ds->recordCount() : 0));
}

// The tool bar's insert: appends to the detail's own table, then copies the department from the
// master when both have that field. A failed copy is ignored and leaves the new row open for the
// user to fill in.
void FormDetails::insertDetail()
{
    if (shown_ < 0)
        return;
    const DetailPages::Page& page = pages_->pages()[size_t(shown_)];
    zel::db::Table* detail = page.table;
    if (!detail->isActive())
        return;
    detail->append(); // the master is posted first and gives the links (FillDetailKeys)
    // If no row was begun, there is nothing to fill in and the question below must not be asked.
    if (detail->state() != DataSet::State::Insert)
        return;
    if (const DataSet* master = form_.DataSource1->dataSet()) {
        const zel::db::Field* from = master->findField(QStringLiteral("部门"));
        zel::db::Field* to = detail->findField(QStringLiteral("部门"));
        if (from && to) {
            try {
                to->setValue(from->value());
            } catch (const zel::db::DbError&) {
            }
        }
    }
    // The answer waits in AddCaseProcess until the row is written; DBGRIDAfterPost() then takes it
    // and adds the case row.
    if (form_.context().title == QStringLiteral("来访登记") && page.link.table == QStringLiteral("重访信息"))
        AddCaseProcess = form_.askQuestion(QStringLiteral("是否添加案件办理过程?"), false) == zel::form::Answer::Yes;
}

void FormDetails::btnChildComboboxClick()
{
    if (shown_ < 0)
        return;
    const DetailPages::Page& page = pages_->pages()[size_t(shown_)];
    const QString table = page.link.table;
    int rows = 0;
    {
        LibraryQuery q(QStringLiteral("Select count(*) as n from usys_dict where TableName=:TableName"),
                       {{QStringLiteral("TableName"), table}});
        rows = q.fieldByName(QStringLiteral("n"))->asInteger();
    }
    // Without dictionary rows for the table there is nothing to maintain, so they are created
    // first if the user agrees; any other answer ends the command.
    if (rows == 0) {
        if (form_.askQuestion(QStringLiteral("子表没有可维护的下拉列表，需要定义吗?"), false) != zel::form::Answer::Yes)
            return;
        CreateDictRowsForTable(table);
    }
    if (ShowDropDownListEditor(table) == 1 && page.grid) {
        // The tab's grid comes first, because copyColumns() may take the embedded grid's columns
        // from it.
        SetDetailPickLists(*page.grid, table);
        copyColumns(shown_);
    }
}

// Builds the grid's columns anew, one per field with the field name as title, so earlier column
// settings are replaced. With no open data set the grid ends up without columns of its own.
void FormDetails::SetDetailPickLists(zel::ui::DataGrid& grid, const QString& table)
{
    const DataSet* ds = grid.dataSet();
    std::vector<zel::ui::GridColumn> columns;
    if (ds && ds->isActive())
        for (int i = 0; i < ds->fieldCount(); ++i) {
            zel::ui::GridColumn c;
            c.fieldName = ds->field(i)->name();
            c.title = c.fieldName;
            QString range;
            try {
                GetFieldRange(table, c.fieldName, range);
            } catch (const zel::db::DbError&) {
            }
            // A range holds one value per line, with blank lines dropped: "a\r\n\r\nb" gives the
            // list a, b. An empty range, as when a field has none, gives an empty list.
            c.pickList = range.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
            columns.push_back(c);
        }
    grid.setColumns(std::move(columns));
}

void FormDetails::SetGridClick()
{
    if (shown_ < 0)
        return;
    const DetailPages::Page& page = pages_->pages()[size_t(shown_)];
    if (ShowGridFieldView(form_.context().title, page.link.table, page.table, false, &form_) == 1) {
        pages_->setupColumns(shown_);
        copyColumns(shown_);
    }
}

// The details are loaded again whatever the dialog returned, since the relations decide which
// pages there are.
void FormDetails::ToolButton31Click()
{
    ShowRelationDialog(form_.windowTitle(), form_.context().appId, form_.dataSet());
    form_.LoadMasterDetail();
}

// ---- DetailHost ----

DataSource* FormDetails::detailMasterSource() const
{
    return form_.DataSource1;
}

QTabWidget* FormDetails::detailPageControl() const
{
    // form_.PageControl1 is set by detailArea(), so the area has to exist before the pointer is
    // returned.
    detailArea();
    return form_.PageControl1;
}

// Creates the detail area at the first request and returns the same one afterwards; the const_cast
// lets this const accessor store it.
QWidget* FormDetails::detailArea() const
{
    if (DetailGridPanel)
        return DetailGridPanel;
    auto* self = const_cast<FormDetails*>(this);
    // The area below the pages, between them and the grid view, holding the page control of the
    // details; hidden until the details are placed.
    QWidget* area = new QWidget;
    area->setObjectName(QStringLiteral("DetailGridPanel"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(area);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(tabs);
    tabs->hide(); // shown when the details are placed (placeDetailArea())
    area->hide();
    // Index 1 puts the area directly after the pages, which upClick(), downClick() and placeArea()
    // expect at index 0. The splitter becomes the area's parent and so its owner.
    form_.Splitter1->insertWidget(1, area);
    self->DetailGridPanel = area;
    form_.PageControl1 = tabs;
    // Tab reaches the detail tabs after the page tabs (after the single page's panel where the
    // form has no tabs), before the fields.
    if (form_.PageControl2)
        QWidget::setTabOrder(form_.PageControl2, tabs);
    else
        QWidget::setTabOrder(form_.SizerPanel1, tabs);
    connect(tabs, &QTabWidget::currentChanged, self, Guarded([self](int index) { self->showDetail(index); }));
    return area;
}

QSplitter* FormDetails::detailSplitter() const
{
    return form_.Splitter1;
}

QList<QWidget*> FormDetails::detailFontWatched() const
{
    // The grid view takes its font from its panel: the panel's font changes are the grid's.
    return {form_.GridPanel};
}

// Falls back to the width kept by load() when the form has no grid view.
int FormDetails::detailColumnSpace() const
{
    return form_.DBGridEh1 ? form_.DBGridEh1->width() : mainGridWidth_;
}

void FormDetails::fitMainGrid()
{
    // A negative width means none has been taken yet, and the grid keeps its size.
    if (form_.DBGridEh1 && mainGridWidth_ >= 0)
        form_.DBGridEh1->resize(mainGridWidth_, form_.DBGridEh1->height());
}

const AppContext& FormDetails::detailContext() const
{
    return form_.context();
}

QString FormDetails::detailTitle() const
{
    return form_.windowTitle();
}

void FormDetails::applyDetailFonts(zel::ui::DataGrid& grid)
{
    QFont font = grid.font();
    font.setPointSize(11);
    grid.setFont(font);
}

void FormDetails::attachDetailGrid(zel::ui::DataGrid& grid)
{
    // The application "人事档案" shows its pictures and attachments in its grids as plain cells.
    if (form_.context().title == QStringLiteral("人事档案"))
        FieldEditorRegistry::standard().installOn(grid, false);
}

// The menu for the tabs' grids is the form's grid menu; PopupMenuDetail belongs to the embedded
// grids.
void FormDetails::showDetailMenu(const QPoint& globalPos)
{
    if (form_.GridCommands)
        form_.GridCommands->PopupMenuDBGrid.menu()->popup(globalPos);
}

QStringList FormDetails::detailColumnFields(const zel::ui::DataGrid& grid, const QString& key, const QString& savedList,
                                            const QList<DetailFieldInfo>& fields, const DetailLink& firstDetail) const
{
    if (form_.GridCommands)
        return form_.GridCommands->GridColumnFields(key, grid);
    return DetailColumnFields(savedList, fields, firstDetail, detailTitle());
}

// Each right needs its own button flag and editMenus together; a read-only view grants none,
// whatever the flags say.
RecordEditRights FormDetails::detailRights() const
{
    const zel::form::FormButtons& b = form_.Buttons;
    if (form_.ReadOnlyView)
        return {false, false, false};
    return {b.add && b.editMenus, b.modify && b.editMenus, b.remove && b.editMenus};
}

RecordRules* FormDetails::masterRules()
{
    return form_.Rules;
}

// ---- Detail tab commands ----

void FormDetails::upClick()
{
    if (up)
        up->setVisible(false);
    if (down)
        down->setVisible(true);
    // The pages keep a strip of 10 pixels, below what their contents ask for.
    if (QWidget* pagesArea = form_.Splitter1->widget(0))
        pagesArea->setMinimumHeight(10);
    areaTop_ = 10;
    placeArea();
}

void FormDetails::downClick()
{
    if (up)
        up->setVisible(true);
    if (down)
        down->setVisible(false);
    if (QWidget* pagesArea = form_.Splitter1->widget(0))
        pagesArea->setMinimumHeight(0); // what the contents ask for again
    // With 600 pixels left beside the handle the top becomes 480, which leaves the area 120. A
    // splitter lower than 120 gives a top of 0.
    const int total = form_.Splitter1->height() - form_.Splitter1->handleWidth();
    areaTop_ = qMax(0, total - 120); // the detail area 120 pixels high
    placeArea();
}

// Returns the detail's own table for a number counted from 1, or null outside the pages, even
// while a query result is on show; DetailShown() returns what is on show.
zel::db::Table* FormDetails::detailTableOf(int n) const
{
    if (!pages_ || n < 1 || n > int(pages_->pages().size()))
        return nullptr;
    return pages_->pages()[size_t(n - 1)].table;
}

zel::db::Query* FormDetails::DetailResultQuery(int n) const
{
    const auto it = resultQueries_.find(n);
    return it == resultQueries_.end() ? nullptr : it->second;
}

DataSet* FormDetails::DetailShown(int n) const
{
    if (n < 1 || n > int(sources_.size()))
        return nullptr;
    return sources_[size_t(n - 1)]->dataSet();
}

// Switches a detail between its table and its query result. The source, the tab's grid and the
// embedded grid must change together, or they would show different rows under one navigator.
void FormDetails::showDataSetOf(int n, DataSet* ds)
{
    if (n < 1 || n > int(sources_.size()))
        return;
    sources_[size_t(n - 1)]->setDataSet(ds);
    if (zel::ui::DataGrid* grid = pages_->pages()[size_t(n - 1)].grid)
        grid->setDataSet(ds);
    const QPointer<zel::ui::DataGrid> embedded = n == 1 ? DBGridEhDetail1 : n == 2 ? DBGridEhDetail2 : nullptr;
    if (embedded)
        embedded->setDataSet(ds);
    if (shown_ == n - 1 && DetailNavigator)
        DetailNavigator->setDataSource(sources_[size_t(n - 1)]);
    showRecordCount();
}

void FormDetails::N49Click(int n)
{
    DataSet* detail = DetailShown(n);
    const DataSet* master = form_.DataSource1->dataSet();
    // A detail row needs a master record to belong to, so nothing is appended while the master is
    // closed or empty.
    if (!detail || !detail->isActive() || !master || !master->isActive() || master->isEmpty())
        return;
    detail->append();
}

void FormDetails::N50Click(int n)
{
    DataSet* detail = DetailShown(n);
    if (!detail || !detail->isActive() || detail->isEmpty())
        return;
    // The deletion and the master's post after it are one write: the master computes from its
    // details, and a master that cannot be saved keeps the detail row.
    const int before = detail->recordCount();
    bool removed = false;
    try {
        zel::db::Transaction unit(*detail->connection());
        detail->remove(); // the detail table asks first
        // A refused question leaves the count as it was, for example 5 and 5, so the master is not
        // posted; 5 and then 4 means the row is gone.
        removed = detail->recordCount() < before;
        if (removed)
            DBGRIDAfterPost();
        unit.commit();
    } catch (const zel::db::DbError& e) {
        AddCaseProcess = false;
        // By the time the handler runs, the transaction has gone out of scope uncommitted. removed
        // tells which step failed: when true, the deletion worked and the step after it did not.
        // The inner try keeps a failing refresh from hiding the message below.
        if (removed) {
            try {
                detail->refresh(); // the row is stored again
            } catch (const zel::db::DbError&) {
            }
        }
        ShowMessageBox(removed ? QStringLiteral("主表记录没有保存，子表记录没有删除。") : e.message(),
                       MessageIcon::Error);
        return;
    }
    AddCaseProcess = false;
}

bool FormDetails::runsCustomerRules() const
{
    return form_.Config.entryRules == zel::form::EntryRules::All;
}

// For one application the row is checked before it is written. The check returns its message,
// empty when the row may pass; otherwise the message is shown and Abort stops the write.
void FormDetails::detailBeforeWrite(const DetailLink& link, DataSet& row)
{
    Q_UNUSED(link);
    if (!runsCustomerRules() || form_.context().title != QStringLiteral("礼品领用登记"))
        return;
    const QString refused = CheckGiftIssue(row);
    if (refused.isEmpty())
        return;
    ShowMessageBox(refused, MessageIcon::Error);
    throw zel::db::Abort{};
}

void FormDetails::detailAfterWrite(const DetailLink& link, DataSet& row)
{
    Q_UNUSED(link);
    Q_UNUSED(row);
    DBGRIDAfterPost();
}

// Runs after a detail row is written or deleted. Where the form runs the customer rules and its
// title asks for it, the master is posted again, so that it computes from the changed details, and
// a requested case row follows.
void FormDetails::DBGRIDAfterPost()
{
    // The answer is taken and cleared before the checks, so it cannot carry over to a later row,
    // nor add a second case row should the post in addCaseHandlingRow() lead back here.
    const bool addCase = std::exchange(AddCaseProcess, false);
    if (!runsCustomerRules() || !RepostsMasterAfterDetail(DetailWindowKind::RecordForm, form_.context().title))
        return;
    DataSet* master = form_.DataSource1->dataSet();
    if (master && master->isActive())
        RepostMaster(*master, masterRules());
    if (addCase)
        addCaseHandlingRow();
}

// Adds and posts a row in the second detail, marked as in progress. A row that cannot be written
// is cancelled and the failure passed on, so the second table is not left with an open row and the
// caller knows the write did not complete.
void FormDetails::addCaseHandlingRow()
{
    if (pages_->pages().size() < 2)
        return;
    zel::db::Table* second = pages_->pages()[1].table;
    if (!second || !second->isActive())
        return;
    second->append(); // takes the master's links
    if (second->state() != DataSet::State::Insert)
        throw zel::db::Abort{};
    try {
        second->fieldByName(QStringLiteral("是否完结"))->setAsString(QStringLiteral("办理中"));
        second->post();
    } catch (...) {
        second->cancel();
        throw;
    }
    // Covers a post that was refused without an exception and left the row open.
    if (second->state() != DataSet::State::Browse) {
        second->cancel(); // refused, with its message: the detail row goes back as well
        throw zel::db::Abort{};
    }
}

// Unlike a deletion, a refused save ends here: both exceptions are swallowed and the row stays
// open for correction.
void FormDetails::N53Click(int n)
{
    DataSet* detail = DetailShown(n);
    if (!detail || !detail->isActive() || !editing(*detail))
        return;
    try {
        detail->post();
    } catch (const zel::db::DbError&) {
        // a refused row stays as typed
    } catch (const zel::db::Abort&) {
    }
}

void FormDetails::N55Click(int n)
{
    DataSet* detail = DetailShown(n);
    if (detail && detail->isActive() && editing(*detail))
        detail->cancel();
}

void FormDetails::mnuDetailQueryClick(int n)
{
    mnuDetailQuery->setChecked(!mnuDetailQuery->isChecked());
    zel::db::Table* table = detailTableOf(n);
    if (!table)
        return;
    try {
        if (mnuDetailQuery->isChecked()) {
            // One query per detail is made at first use and reused afterwards. The reference puts
            // the new query into the map at once; its parent is this object, and load() deletes it
            // earlier.
            zel::db::Query*& result = resultQueries_[n];
            if (!result) {
                result = new zel::db::Query(table->connection(), this);
                result->setObjectName(QStringLiteral("DetailResultQuery%1").arg(n));
            }
            if (runQueryDialog
                && runQueryDialog(table, pages_->pages()[size_t(n - 1)].link.table, DetailShown(n), result))
                showDataSetOf(n, result);
        } else {
            // A detail that never had a result query keeps what it shows.
            zel::db::Query* result = DetailResultQuery(n);
            if (!result)
                return;
            // The query is closed but kept for the next search, and the detail goes back to its
            // table.
            result->close();
            showDataSetOf(n, table);
        }
    } catch (const zel::db::DbError&) {
    }
}

void FormDetails::N54Click()
{
    if (form_.GridCommands)
        form_.GridCommands->MenuItem2Click();
}

// Sorts an embedded grid by the clicked column, turning the direction at each click. Calculated
// fields and the memo, blob and graphic types are left unsorted.
void FormDetails::DBGridTitle(zel::ui::DataGrid& grid, int column)
{
    DataSet* ds = grid.dataSet();
    if (!ds || !ds->isActive() || column < 0 || column >= grid.gridColumnCount())
        return;
    const zel::db::Field* f = grid.columnField(column);
    if (!f || f->isCalculated())
        return;
    switch (f->type()) {
    case zel::db::FieldType::Blob:
    case zel::db::FieldType::Memo:
    case zel::db::FieldType::FmtMemo:
    case zel::db::FieldType::Graphic:
        return;
    default:
        break;
    }
    // The column's Tag: 1 sorted descending, 0 ascending; none yet counts as ascending.
    QVariantMap tags = grid.property("ColumnTags").toMap();
    // The first click finds no tag, reads 0 and sorts descending, storing 1; the second finds 1,
    // sorts ascending and stores 0. The tags are kept per field name, so each column remembers its
    // own direction.
    const bool descending = tags.value(f->name()).toInt() != 1;
    tags.insert(f->name(), descending ? 1 : 0);
    grid.setProperty("ColumnTags", tags);
    if (form_.Config.displayGrids)
        return;
    ds->setSort(DetailTitleSort(f->name(), descending));
    grid.setSortMarker(column, descending ? zel::ui::SortMarker::Descending : zel::ui::SortMarker::Ascending);
}
