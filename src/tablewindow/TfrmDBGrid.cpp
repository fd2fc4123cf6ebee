// The table window's life cycle: creation, activation and set-up, field rules, closing, the
// record navigation and the re-pointing at another table.

#include "tablewindow/TfrmDBGrid.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Users.h"
#include "library/query/Conditions.h"
#include "library/records/RecordRules.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/sources/ExternalTableModule.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/RecordEditing.h"
#include "tablewindow/RowFilter.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowSeams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;
using zel::text::IniFile;

using namespace zel;

namespace {

// A null dataset counts as not being edited, so callers can pass DataSource1's dataset unchecked.
bool editing(const DataSet* ds)
{
    return ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
}

// Compares whole texts, not parts of them. The values are read as UTF-8, and case matters unless
// the caller says otherwise.
bool oneOf(const QString& text, std::initializer_list<const char*> values, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (const char* v : values)
        if (text.compare(QString::fromUtf8(v), cs) == 0)
            return true;
    return false;
}

} // namespace

// ---- Creation ----------------------------------------------------------------------------------

TfrmDBGrid::TfrmDBGrid(const AppContext& context, QWidget* parent) : QMainWindow(parent), ctx_(context)
{
    setObjectName(QStringLiteral("frmDBGrid"));
    setWindowTitle(QStringLiteral("应用表格"));
    setAttribute(Qt::WA_DeleteOnClose);
    // From here on OpenApplication finds this window instead of creating a second one; the
    // destructor takes the pointer back.
    frmDBGrid = this;
    createComponents();
    DataSource1->setDataSet(ADOQuery);
    DBGrid1->setDataSet(ADOQuery);
    DBGrid1->setReadOnly(true);
    // The dictionary's display formats and computed defaults belong to the window's fields, which
    // every open of the dataset makes anew (a cancelled query, the query panel, the calculated
    // columns rebuilt).
    // The query dialog's result shows the same fields.
    for (DataSet* ds : {static_cast<DataSet*>(ADOQuery), static_cast<DataSet*>(ADOQuery1)})
        ds->afterOpen.add(this, [this](DataSet& opened) {
            // The handler stays attached to both datasets for the window's life, so it must do
            // nothing once the window is closing.
            if (!closing_)
                applyFieldFormats(opened);
        });
    connect(DataSource1, &DataSource::dataChange, this, [this] { RunGuarded([this] { DataSource1DataChange(); }); });
    // The column argument is ignored, so a colour applies to the whole row.
    DBGrid1->cellParams = [this](int position, int, QColor& background, QColor&) { rowColour(position, background); };
    for (const auto& attach : GridSeams().gridAttached)
        RunGuarded([&] { attach(*this, *DBGrid1); });

    // FormCreate
    WriteLog(QStringLiteral("进入"), ctx_.title);
    UpdateLockKeys();
    item(QStringLiteral("btnEdit"))->setVisible(ctx_.hasForm);
    SetupDone = false;
    // A missing argument gives an empty text, so an ordinary start counts as not debug. In debug
    // the window is neither put into the MDI area nor kept on top.
    const bool debug = QCoreApplication::arguments().value(1) == QStringLiteral("{debug}");
    if (!debug) {
        if (session().ExternalSourceMode && GridHost().mdiArea) {
            CoolBar->hide();
            QMdiSubWindow* sub = GridHost().mdiArea->addSubWindow(this);
            // An MDI child gets its activation from this signal, since event() reacts for
            // top-level windows. The signal also reports other subwindows, and null when none is
            // active, hence the comparison with sub.
            connect(GridHost().mdiArea, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
                if (w == sub && !closing_)
                    RunGuarded([this] { FormActivate(); });
            });
        } else {
            // Changing the flags hides a widget in Qt, so the window has to be shown afterwards,
            // which OpenApplication does.
            setWindowFlags(windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
        }
    }
    // Panel 7 is more than display: runSetup reads it back as the first choice for the print
    // header's text.
    StatusPanels[7]->setText(ctx_.reportTitle);
    setWindowTitle(ctx_.openedTitle);
    ADOQuery->setFiltered(true);
    resize(960, 640);
    qApp->installEventFilter(this);
}

TfrmDBGrid::~TfrmDBGrid()
{
    // The datasets go with the window's children; nothing they report may reach the half-gone
    // window.
    closing_ = true;
    // The filter was installed on the whole application, so it must be taken off before this
    // object is gone.
    qApp->removeEventFilter(this);
    DataSource1->disconnect(this);
    DataSource1->setDataSet(nullptr);
    DBGrid1->setDataSet(nullptr);
    if (frmDBGrid == this)
        frmDBGrid = nullptr;
}

bool TfrmDBGrid::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

// Collects what the rules for menu items need from the session and the application. FormActivate
// adds the remaining values itself, namely the state of mnuEmpty and whether lookup fields and
// value lists exist.
RightsInput TfrmDBGrid::rightsInput() const
{
    RightsInput in;
    in.administrator = session().UserLevel == 0;
    in.externalSource = session().ExternalSourceMode;
    in.rights = ctx_.rights;
    in.updateMode = ctx_.updateMode;
    in.queryMode = ctx_.queryMode;
    in.title = ctx_.title;
    return in;
}

QString TfrmDBGrid::statusText(int panel) const
{
    // Panels run from 0 to 7; another number gives an empty text instead of reading outside the
    // array.
    return panel >= 0 && panel < 8 ? StatusPanels[size_t(panel)]->text() : QString();
}

// Carries out a list of changes in its order, so a later entry for the same property wins. The
// grid is no action and takes ReadOnly alone; names without an action are skipped.
void TfrmDBGrid::applyItemChanges(const ItemChanges& changes)
{
    for (const ItemChange& c : changes) {
        if (c.item == QStringLiteral("DBGrid1")) {
            if (c.property == ItemProperty::ReadOnly)
                DBGrid1->setReadOnly(c.value.toBool());
            continue;
        }
        QAction* a = item(c.item);
        if (!a)
            continue;
        switch (c.property) {
        case ItemProperty::Visible:
            a->setVisible(c.value.toBool());
            break;
        case ItemProperty::Enabled:
            a->setEnabled(c.value.toBool());
            break;
        case ItemProperty::Caption:
            a->setText(c.value.toString());
            break;
        case ItemProperty::Hint:
            a->setToolTip(c.value.toString());
            break;
        case ItemProperty::Checked:
            a->setChecked(c.value.toBool());
            break;
        case ItemProperty::ReadOnly:
            break;
        }
    }
}

// ---- Activation and set-up ---------------------------------------------------------------------

bool TfrmDBGrid::event(QEvent* e)
{
    // An MDI child is left out by isWindow(), because the area's subWindowActivated signal already
    // starts its FormActivate.
    if (e->type() == QEvent::WindowActivate && isWindow() && !closing_)
        RunGuarded([this] { FormActivate(); });
    return QMainWindow::event(e);
}

void TfrmDBGrid::placeSizeButton()
{
    if (!ScrollBox1->isVisible()) {
        btnSize->hide();
        return;
    }
    const QPoint topRight = ScrollBox1->mapTo(centralWidget(), QPoint(ScrollBox1->width(), 0));
    // The button sits two pixels left of the panel's right edge, centred on its height. With the
    // top right corner at (200, 0), a height of 400 and a button of 10 by 60, it goes to (188,
    // 170).
    btnSize->move(topRight.x() - 2 - btnSize->width(), topRight.y() + ScrollBox1->height() / 2 - btnSize->height() / 2);
    btnSize->show();
    btnSize->raise();
}

void TfrmDBGrid::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    placeSizeButton();
}

// Runs on every activation, not just the first. The upper part refreshes items from the settings
// and the title each time; the returns further down keep an activation from reaching runSetup when
// the window is already set up or a record is being edited.
void TfrmDBGrid::FormActivate()
{
    activatedOnce_ = true;
    const QString caption = windowTitle();
    IniFile ini(settings::viewFilePath());
    QApplication::restoreOverrideCursor();
    const bool showCount = ini.readBool(ctx_.title, QString::fromLatin1(settings::RecordCountKey), false);
    item(QStringLiteral("mnuRecord"))->setChecked(showCount);
    ctx_.treeShowCount = showCount;
    placeSizeButton();
    applyItemChanges(TitleKeyedItems(caption));
    if (GridAlreadyOpen)
        return;

    ctx_.groupPresetTable.clear();
    ctx_.groupPresetFields.clear();
    FindPanel1->setVisible(caption.endsWith(QStringLiteral("查询")));
    ADOTableKC->setConnection(OpenLibraryConnection());
    ADOTableMX->setConnection(OpenLibraryConnection());
    // The window counts as grouped when the first class field in its settings is not blank.
    const bool grouped =
        !ini.readString(ctx_.title, QString::fromLatin1(settings::ClassFieldKeys[0])).trimmed().isEmpty();
    item(QStringLiteral("GroupLine1"))->setVisible(grouped);
    item(QStringLiteral("mnuDept"))->setVisible(grouped);
    item(QStringLiteral("mnuDept"))
        ->setChecked(ini.readBool(ctx_.title, QString::fromLatin1(settings::DeptKey), false));
    applyItemChanges(TitleKeyedButtons(caption));

    RightsInput rights = rightsInput();
    // This is read after the title-keyed changes have been applied, so the rights are decided on
    // the state those changes left.
    rights.emptyEnabled = item(QStringLiteral("mnuEmpty"))->isEnabled();
    if (!isMdiChild()) {
        // The window's own application decides, whatever another window opened meanwhile. An
        // unreadable rights row grants nothing more than was read.
        try {
            ctx_.loadRights();
        } catch (const DbError&) {
        }
        // A field the user may not read is left out of everything the window shows and writes.
        ADOQuery->setHiddenFields(ctx_.hiddenFields);
        ADOQuery1->setHiddenFields(ctx_.hiddenFields);
        // rightsInput() was filled before loadRights ran, so the freshly read rights have to be
        // copied in again.
        rights.rights = ctx_.rights;
        // The lookups are asked for when neither mode is set; otherwise both values keep their
        // defaults.
        if (!rights.updateMode && !rights.queryMode) {
            rights.hasLookupFields = HasLookupFields(ctx_.title);
            rights.hasValueLists = HasValueLists(ctx_.title);
        }
        applyItemChanges(RightsItems(rights));
    } else {
        applyItemChanges(TitleEditItems(rights));
    }

    // Keeps the table name from before the external-source mode replaces it with the title. With
    // table A and title B, the first activation compares A with B and sets the window up; the next
    // one compares B with B and returns.
    const QString shownTable = ctx_.openedTable;
    if (session().ExternalSourceMode)
        ctx_.openedTable = ctx_.title;

    // GridWindowActive stays set from the set-up until the close, so a standalone window keeps its
    // records when it is activated again.
    if (GridWindowActive && !isMdiChild()) {
        if (ToolBar2->isVisible())
            ToolBar1->hide();
        return;
    }
    // An MDI child is set up again only when it is to show another table: reading the records
    // again on every activation would discard a record being edited.
    if (isMdiChild() && SetupDone && shownTable == ctx_.openedTable)
        return;
    // The set-up closes the dataset and would lose the record being edited.
    if (editing(ADOQuery))
        return;
    runSetup();
}

bool TfrmDBGrid::openGridDataSet()
{
    // A filter that cannot be applied never gives way to the unfiltered table: it may carry the
    // department restriction. The window then shows no rows and says why.
    try {
        ADOQuery->setConnection(OpenLibraryConnection());
        ADOQuery->setFilter(ctx_.gridRowFilter);
        ADOQuery->setFiltered(true);
        // The signals are connected before the dataset opens, so that no early progress or failure
        // is missed.
        followLoading();
        // An external table's rows go straight from its reader into the dataset. Otherwise the
        // first rows show at once; the rest are read behind, with their count in the status
        // bar. Counting, filtering, finding and editing wait for the last row.
        if (!session().ExternalSourceMode || !zel::sources::openFromAttachedTable(*ADOQuery))
            ADOQuery->openAsync();
    } catch (const DbError& e) {
        ShowMessageBox(QStringLiteral("打开数据失败，表格中不显示任何记录：\n") + e.message(), MessageIcon::Error);
        return false;
    }
    // The grid takes its dataset from DataSource1, so DataSource1 must be attached before this
    // method is called. A true result means that the opening was started; a failure while the
    // remaining rows are read arrives through loadFailed.
    DBGrid1->setDataSet(DataSource1->dataSet());
    return true;
}

void TfrmDBGrid::followLoading()
{
    // The window may open its dataset several times. Without these disconnects each opening would
    // add another set of handlers, and a failure would show its message more than once.
    disconnect(ADOQuery, &DataSet::loadProgress, this, nullptr);
    disconnect(ADOQuery, &DataSet::loadFinished, this, nullptr);
    disconnect(ADOQuery, &DataSet::loadFailed, this, nullptr);
    connect(ADOQuery, &DataSet::loadProgress, this,
            [this](int rows) { StatusPanels[0]->setText(QStringLiteral("正在读取数据…已读 %1 条").arg(rows)); });
    connect(ADOQuery, &DataSet::loadFinished, this, Guarded([this] {
                StatusPanels[0]->setText(QStringLiteral("就绪"));
                DBGrid1->updateFooters();
                // The buttons and texts are brought up to date again here, because they were last
                // set while rows were still being read.
                DataSource1DataChange();
            }));
    connect(ADOQuery, &DataSet::loadFailed, this, Guarded([this](const QString& message) {
                StatusPanels[0]->setText(QStringLiteral("就绪"));
                ShowMessageBox(QStringLiteral("读取数据失败，表格中不显示任何记录：\n") + message, MessageIcon::Error);
            }));
}

void TfrmDBGrid::applyFieldFormats(DataSet& dataSet)
{
    DataSet* ds = &dataSet;
    if (!ds->isActive())
        return;
    try {
        // A failure in the display formats is ignored so that the computed defaults below are
        // still bound.
        ApplyDisplayFormats(ds, windowTitle());
    } catch (...) {
    }
    if (GridSeams().bindComputedDefault)
        for (const QString& name : computedDefaults_)
            if (Field* f = ds->findField(name))
                GridSeams().bindComputedDefault(*this, *f);
}

// Sets the window up for its table, in an order that later steps depend on: the filter and the
// statement before opening, the opening before the field rules, the detail pages before their
// layouts. The birthday and student layouts return early and skip the steps after them, including
// the one that sets SetupDone.
void TfrmDBGrid::runSetup()
{
    const QString caption = windowTitle();
    TableWindowSeams& seams = GridSeams();

    // 1. The filter as the dataset reads it.
    ctx_.gridRowFilter = RewriteRowFilter(ctx_.gridRowFilter);
    ADOQuery->setFilter(ctx_.gridRowFilter);

    // 2. Birthday-reminder layout.
    if (IsBirthdayFilter(ctx_.gridRowFilter)) {
        birthday->show();
        // A birthday filter is an instruction to this window and no row condition, so it is taken
        // off the dataset again.
        ADOQuery->setFilter(QString());
        const qsizetype comma = ctx_.gridRowFilter.indexOf(QLatin1Char(','));
        // The field is whatever follows the first comma: "a,b" gives "b", and a filter without a
        // comma gives an empty name.
        const QString field = comma < 0 ? QString() : ctx_.gridRowFilter.mid(comma + 1);
        if (seams.birthdayLayout)
            seams.birthdayLayout(*this, field);
        CoolBar->hide();
        SpecialLayout = true;
        // Without this, each later activation of a standalone window would run the set-up again,
        // since this path leaves before step 10.
        GridWindowActive = true;
        MainMenu21->hide();
        MainMenu1->show();
        return;
    }

    // 3. The statement.
    ADOQuery->close();
    const GridStatement st = GridQueryStatement(ctx_.title, session().UserLevel == 0, session().CurrentUserName,
                                                ctx_.openedTable, ctx_.fieldList, BirthdayCondition);
    ADOQuery->setSql(st.sql);
    // Parameters of an earlier statement are dropped first, because an MDI child can come through
    // here again with another table.
    ADOQuery->clearParams();
    for (const auto& [name, value] : st.params)
        ADOQuery->setParam(name, value);
    ADOTable1->close();
    ADOTable1->setConnection(OpenLibraryConnection());
    // The table is pointed at the same source but stays closed here.
    ADOTable1->setTableName(ctx_.openedTable);

    // 4. Open.
    openGridDataSet();

    // 5. Find bars.
    RunGuarded([&] {
        FillFieldCombos();
        // An index of -1 selects nothing, which is the right state for an empty list.
        combComp->setCurrentIndex(combComp->count() > 0 ? 0 : -1);
        if (seams.prepareFindBar)
            seams.prepareFindBar(*this);
    });

    // 6. Templates, computed defaults, display formats.
    if (!session().ExternalSourceMode) {
        RunGuarded([&] {
            if (seams.loadTemplates)
                seams.loadTemplates(*this);
            QStringList computed;
            WriteComputedDefaults(ctx_.title, computed);
            computedDefaults_ = computed;
            if (!computed.isEmpty())
                CreatePersistentFields(ctx_.openedTable);
            // The dataset may have opened in step 4, before computedDefaults_ was filled. Its
            // afterOpen handler could not bind those defaults then, so the formats are applied
            // once more.
            applyFieldFormats(*ADOQuery);
        });
    }

    // 7. Field rules and detail pages.
    if (!isMdiChild())
        LoadFieldRules();
    if (!session().ExternalSourceMode)
        LoadMasterDetail(PageControl1);
    // LoadMasterDetail has just set the count, so this line has to follow it. Without pages the
    // panel is hidden.
    DetailGridPanel->setVisible(DetailPageCount > 0);
    SpecialLayout = false;
    chkAll->hide();

    // 8. Student layout.
    const bool studentTitle = oneOf(ctx_.openedTitle, {"学生毕业", "学生调班", "学生升级"});
    const bool studentTable = oneOf(ctx_.openedTable, {"学生档案", "T_JCYERXX", "幼儿信息"}, Qt::CaseInsensitive);
    // Both the title and the table must match, and the layout itself must accept. When it does, it
    // owns the window and the ordinary steps below are skipped.
    if (studentTitle && studentTable && seams.studentLayout && seams.studentLayout(*this))
        return;
    ToolBar1->hide();

    if (!SpecialLayout) {
        // 9. Ordinary layout.
        remark->clear();
        LoadFieldRules();
        // Tries once more when the opening in step 4 failed. The row filter is still set on the
        // dataset, and a second failure stays silent because the user has already been told.
        if (!ADOQuery->isActive())
            try {
                ADOQuery->open();
                DBGrid1->setDataSet(DataSource1->dataSet());
            } catch (const DbError&) {
            }
        // The report title from panel 7 comes first; the text stored in the view settings is used
        // when the panel is empty.
        PrintHeaderText = statusText(7);
        if (PrintHeaderText.isEmpty()) {
            const IniFile ini(settings::viewFilePath());
            PrintHeaderText = settings::ViewHCenterText.read(ini, caption);
        }
        PrintHeaderFont = DBGrid1->horizontalHeader()->font();
        // The header prints four points larger than on screen, so 9 becomes 13. Qt reports -1 for
        // a font sized in pixels, and qAbs keeps the result above zero.
        PrintHeaderFont.setPointSize(qAbs(PrintHeaderFont.pointSize()) + 4);
    }

    // 10.
    GridWindowActive = true;
    // When the library is ready, OpenTableApplication builds the columns and the tree after the
    // window has opened.
    if (!session().LibraryReady) {
        BuildGridColumns(ctx_.title);
        InitGroupTree();
    }
    SetupDone = true;

    // 11. Grouping presets.
    RunGuarded([this] { applyGroupingPresets(); });

    // 12. Detail grid layouts.
    if (seams.restoreDetailLayouts)
        RunGuarded([&] { seams.restoreDetailLayouts(*this); });

    // 13. The department column by the user's own department depth.
    if (session().UserDeptChain.size() == 3)
        ctx_.deptField = QStringLiteral("三级部门");
    else if (session().UserDeptChain.size() == 2)
        ctx_.deptField = QStringLiteral("二级部门");
    CurAppDeptField = ctx_.deptField;
    // The record rules have a context of their own, so a change in ctx_ alone would not reach
    // them.
    if (RecordRules* rules = WindowRecordRules(*this))
        rules->context().deptField = ctx_.deptField; // the numbers are read by it

    // The buttons and texts show the state the set-up left, also when nothing could be opened.
    RunGuarded([this] { DataSource1DataChange(); });
}

// Offers ready-made groupings by category and by department, depending on the title. Each one is
// offered only when its table can supply the fields: the longer field list is tried first, then
// the shorter one. Some titles also start the grouping at once.
void TfrmDBGrid::applyGroupingPresets()
{
    const QString caption = windowTitle();
    // The first of the field lists that the table can give, else an empty text.
    auto probe = [](const QString& table, const QString& three, const QString& two) {
        // If 设备分类 has 类别 and 二级分类 but no 三级分类, the first test fails and the two-field list is
        // returned.
        if (ColumnSelectable(table, three))
            return three;
        if (ColumnSelectable(table, two))
            return two;
        return QString();
    };
    auto click = [this](const QString& name) {
        // value() gives an empty function for a name without a handler, and then the side panel is
        // not opened either.
        if (const auto handler = GridCommands().value(name)) {
            handler(*this);
            ScrollBox1->show();
            placeSizeButton();
        }
    };

    QString categoryTable;
    if (oneOf(caption, {"设备管理", "设备查询", "装备管理", "设备分类"}))
        categoryTable = QStringLiteral("设备分类");
    else if (oneOf(caption, {"资产登记", "资产类别"}))
        categoryTable = QStringLiteral("固定资产类别");
    if (!categoryTable.isEmpty()) {
        const QString fields = probe(categoryTable, QStringLiteral("类别,二级分类,三级分类"),
                                     QStringLiteral("类别,二级分类"));
        if (!fields.isEmpty()) {
            // The table and fields are stored before the click below, so that the handler runs
            // with the preset in place.
            CategoryGroupTable = categoryTable;
            CategoryGroupFields = fields;
            item(QStringLiteral("mnuFl"))->setVisible(true);
            item(QStringLiteral("mnufl1"))->setVisible(true);
            if (oneOf(caption, {"设备分类", "资产类别"}))
                click(QStringLiteral("mnuFl"));
        }
    }

    QAction* mnuBm = item(QStringLiteral("mnuBm"));
    if (!mnuBm->isVisible() && oneOf(caption, {"员工档案", "部门设置", "部门信息"})) {
        const QString fields = probe(QStringLiteral("部门信息"), QStringLiteral("单位,部门,二级部门"),
                                     QStringLiteral("单位,部门"));
        if (!fields.isEmpty()) {
            DeptGroupTable = QStringLiteral("部门信息");
            DeptGroupFields = fields;
            mnuBm->setVisible(true);
            item(QStringLiteral("mnubm1"))->setVisible(true);
        }
    }
    // 部门信息 also passes the block above. This one is its second chance: it looks at 使用部门 when the
    // first table could not give the fields and the item is still hidden.
    if (!mnuBm->isVisible() && caption == QStringLiteral("部门信息")) {
        const QString fields = probe(QStringLiteral("使用部门"), QStringLiteral("部门,二级部门,三级部门"),
                                     QStringLiteral("部门,二级部门"));
        if (!fields.isEmpty()) {
            DeptGroupTable = QStringLiteral("使用部门");
            DeptGroupFields = fields;
            mnuBm->setVisible(true);
        }
    }
    // Comes after both groups of presets, since the item shows when at least one of them is
    // available.
    item(QStringLiteral("mnuUserGroup"))->setVisible(mnuBm->isVisible() || item(QStringLiteral("mnuFl"))->isVisible());
    if (mnuBm->isVisible() && oneOf(caption, {"部门信息", "部门设置", "使用部门"}))
        click(QStringLiteral("mnuBm"));
}

// Reads what the dictionary says about the fields of the opened dataset and hands the names to the
// application's rules. It can run more than once for a window, so it clears the remark and the
// document fields before collecting them again.
void TfrmDBGrid::LoadFieldRules()
{
    if (session().ExternalSourceMode)
        return;
    try {
        remark->clear();
        item(QStringLiteral("btnDetail"))->setVisible(ctx_.hasForm);
        ctx_.docFields.clear();
        DataSet* ds = DataSource1->dataSet();
        if (ds && !ds->isActive()) {
            // The field list is taken from the dataset, so a closed one is opened first.
            ds->open();
            DBGrid1->setDataSet(ds);
        }
        QStringList docCaptions;
        QStringList names;
        for (Field* f : ADOQuery->fields()) {
            // Calculated fields stay out of the name list, so the rules are loaded for the other
            // fields alone.
            if (f->isCalculated())
                continue;
            names << f->name();
            const FieldType t = f->type();
            if ((t == FieldType::String || t == FieldType::WideString) && FieldIsDocFile(ctx_.title, f->name())) {
                QString title;
                GridTitleOfField(ctx_.title, f->name(), title);
                docCaptions << title;
                ctx_.docFields << f->name();
            }
            if (t == FieldType::Blob || t == FieldType::Graphic) {
                ctx_.hasBlobField = true;
                // The hint depends on a companion field: for a field named a, the dataset must
                // also have akzm.
                if (ADOQuery->findField(f->name() + QStringLiteral("kzm")))
                    remark->setText(remark->text() + QStringLiteral("(双击可查看文档内容)"));
            }
        }
        const QString fieldList = names.join(QLatin1Char(','));

        QString countCaptions, countNames;
        GetCountFields(ctx_.openedTitle, countCaptions, countNames);
        // The two statistics buttons show when the title has at least one field to count.
        item(QStringLiteral("btnStat"))->setVisible(!countNames.isEmpty());
        item(QStringLiteral("btnStat1"))->setVisible(!countNames.isEmpty());
        if (!docCaptions.isEmpty())
            remark->setText(remark->text() + QLatin1Char('(') + docCaptions.join(QStringLiteral("、"))
                            + QStringLiteral("双击打开)"));

        ctx_.loadFieldRules(fieldList);
        ctx_.uniqueOldValues.clear();
    } catch (...) {
    }
    // This stands outside the try block, so the editing rules are attached even when reading the
    // dictionary broke off.
    if (GridSeams().attachRecordRules)
        GridSeams().attachRecordRules(*this);
    if (ctx_.recordHints.isEmpty())
        ctx_.recordHints = QStringLiteral("记录数");
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
}

// ---- Closing -----------------------------------------------------------------------------------

void TfrmDBGrid::closeEvent(QCloseEvent* e)
{
    // Stays false on both ways of keeping the window, a cancelled question and a refused record.
    // The event is then ignored further down.
    bool accepted = false;
    RunGuarded([&] {
        DataSet* ds = DataSource1->dataSet();
        if (editing(ds)) {
            const auto answer = QMessageBox::question(this, QStringLiteral("系统提示"),
                                                      QStringLiteral("数据正在编辑，保存吗?"),
                                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::Cancel)
                return;
            if (answer == QMessageBox::Yes) {
                // A refusal shows in the dataset's state rather than in a return value, so the
                // state is tested again after the post.
                ds->post();
                if (editing(ds)) // a rule refused the record: it stays, and so does the window
                    return;
            } else {
                ds->cancel();
            }
        }
        // Set before the saving starts, so the close does not depend on whether the layouts and
        // carried fields could be written.
        accepted = true;
        try {
            IniFile ini(settings::viewFilePath());
            // The layout is stored under the window title, so this must happen before the title is
            // cleared below.
            DBGrid1->saveLayout(ini, windowTitle());
        } catch (...) {
        }
        setWindowTitle(QString());
        if (GridSeams().saveDetailLayouts)
            RunGuarded([this] { GridSeams().saveDetailLayouts(*this); });
        GridWindowActive = false;
        WriteLog(QStringLiteral("退出"), ctx_.title);
        if (GridSeams().saveCarryFields)
            RunGuarded([this] { GridSeams().saveCarryFields(*this); });
        if (ctx_.title == QStringLiteral("报废审批") && GridSeams().applyScrapApprovals)
            RunGuarded([] { GridSeams().applyScrapApprovals(); });
    });
    if (!accepted) {
        e->ignore();
        return;
    }
    // Set once the close is certain. From then on activations no longer start FormActivate and an
    // opened dataset no longer gets its formats. The accepted close then deletes the window.
    closing_ = true;
    e->accept();
}

void TfrmDBGrid::closeWindow()
{
    // An MDI child sits inside a frame of its own, so the frame is what has to be closed.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfrmDBGrid::closewindowClick()
{
    IniFile ini(settings::viewFilePath());
    // The position of the detail panel is stored under the application's title on this way of
    // closing; closeEvent does not write it.
    ini.writeInteger(ctx_.title, QString::fromLatin1(settings::LineTopGridKey), DetailGridPanel->y());
    // GridWindowActive is cleared by the close itself: a close the user cancels keeps the
    // window set up, with its record still being edited.
    closeWindow();
}

// ---- Navigation --------------------------------------------------------------------------------

void TfrmDBGrid::N82Click()
{
    // DataSource1 has no dataset while the window is being re-pointed, so each of the four
    // navigation handlers tests for null.
    if (DataSet* ds = DataSource1->dataSet())
        ds->first();
}

void TfrmDBGrid::N81Click()
{
    if (DataSet* ds = DataSource1->dataSet())
        ds->prior();
}

void TfrmDBGrid::N83Click()
{
    if (DataSet* ds = DataSource1->dataSet())
        ds->next();
}

void TfrmDBGrid::N84Click()
{
    if (DataSet* ds = DataSource1->dataSet())
        ds->last();
}

// ---- Parts built on their own ------------------------------------------------------------------

void TfrmDBGrid::FreeCalcFields()
{
    // The wrappers in this section do nothing when their part has filled no seam. InitGroupTree
    // and LoadMasterDetail also run their part under RunGuarded; the others call it directly.
    if (GridSeams().freeCalcFields)
        GridSeams().freeCalcFields(*this);
}

void TfrmDBGrid::RebuildCalcFields()
{
    if (GridSeams().rebuildCalcFields)
        GridSeams().rebuildCalcFields(*this);
}

void TfrmDBGrid::InitGroupTree()
{
    if (GridSeams().initGroupTree)
        RunGuarded([this] { GridSeams().initGroupTree(*this); });
}

void TfrmDBGrid::ShowGroupPanel(const QString& title)
{
    if (GridSeams().showGroupPanel)
        GridSeams().showGroupPanel(*this, title);
}

void TfrmDBGrid::LoadMasterDetail(QTabWidget*)
{
    // The page count is replaced when the part returns; without a loader it keeps its value. The
    // tab widget argument is not read, as the part works on the window itself.
    if (GridSeams().loadMasterDetail)
        RunGuarded([this] { DetailPageCount = GridSeams().loadMasterDetail(*this); });
}

void TfrmDBGrid::ImportData(bool append)
{
    if (GridSeams().importData)
        GridSeams().importData(*this, append);
}

void TfrmDBGrid::ShowLocateDialog()
{
    if (GridSeams().showLocateDialog)
        GridSeams().showLocateDialog(*this);
}

void TfrmDBGrid::ShowReplaceDialog()
{
    if (GridSeams().showReplaceDialog)
        GridSeams().showReplaceDialog(*this);
}

bool TfrmDBGrid::ShowQueryDialog()
{
    // Without a dialog the answer is false, the same as a dialog that gave no result.
    return GridSeams().showQueryDialog && GridSeams().showQueryDialog(*this);
}

void TfrmDBGrid::PrintGrid(bool preview)
{
    if (GridSeams().printGrid)
        GridSeams().printGrid(*this, preview);
}

int TfrmDBGrid::ShowGridFieldView()
{
    // An OK is reported as 1, so the 2 returned without a field view does not count as one.
    return GridSeams().showGridFieldView ? GridSeams().showGridFieldView(*this) : 2;
}

// ---- Re-pointing -------------------------------------------------------------------------------

void TfrmDBGrid::RepointApplication(const AppContext& app, const QString& table, const QString& rowFilter,
                                    bool directSource)
{
    // The window's opening state follows the new application.
    const QString title = app.title;
    // The new state is built completely in a copy. It replaces ctx_ in one step, after the
    // datasets of the old table are closed.
    AppContext next = app;
    next.directSource = directSource;
    next.title = title;
    next.openedTable = table;
    next.openedTitle = title;
    next.appRowFilter = rowFilter;
    next.gridRowFilter = RewriteRowFilter(rowFilter);
    // The department condition belongs to the user's opening of the window, so it is carried over
    // from the old state and not taken from app.
    next.deptRowFilter = ctx_.deptRowFilter;
    if (next.recordHints.isEmpty())
        next.recordHints = QStringLiteral("记录数");

    // The old table is taken down before anything new is set: the fields go first, then the grid
    // and the data source let go of the dataset, and then the datasets close. The grid therefore
    // does not follow the dataset through the change.
    FreeCalcFields();
    RemovePersistentFields();
    DataSource1->setDataSet(nullptr);
    DBGrid1->setDataSet(nullptr);
    ADOQuery->close();
    ADOQuery1->close();
    ADOQuery1->setSql(QString());
    ADOTable1->close();
    DBGrid1->clearColumns();
    ADOTable1->setTableName(table);
    ctx_ = next;
    // The last argument is empty here, whereas the set-up passes BirthdayCondition.
    const GridStatement st = GridQueryStatement(title, session().UserLevel == 0, session().CurrentUserName, table,
                                                ctx_.fieldList, QString());
    ADOQuery->setSql(st.sql);
    ADOQuery->clearParams();
    for (const auto& [name, value] : st.params)
        ADOQuery->setParam(name, value);
    // A filter containing "where" in upper or lower case hides the tool bars and the menu; another
    // filter shows them.
    const bool plain = !rowFilter.contains(QStringLiteral("where"), Qt::CaseInsensitive);
    CoolBar->setVisible(plain);
    MainMenu21->setVisible(plain);
    // Attached before the opening because openGridDataSet gives the grid whatever dataset
    // DataSource1 holds. The persistent fields are also created while the dataset is still closed.
    DataSource1->setDataSet(ADOQuery);
    CreatePersistentFields(table);
    openGridDataSet();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->raise();
    raise();
    if (windowTitle() != title) {
        setWindowTitle(title);
        ApplyGridFonts(DBGrid1);
        BuildGridColumns(title);
        InitGroupTree();
    }
    // The detail pages belong to the old application, so they are loaded again, and the panel
    // follows the new count.
    LoadMasterDetail(PageControl1);
    DetailGridPanel->setVisible(DetailPageCount > 0);
}
