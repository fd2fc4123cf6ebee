// The record form: building the window, its creation (FormCreate) and its opener.

#include "recordform/TfrmMdiChildNew.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"
#include "library/query/Conditions.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/RecordNavigator.h"
#include "recordform/FormAttachments.h"
#include "recordform/FormCalcFields.h"
#include "recordform/FormCarry.h"
#include "recordform/FormCustomerRules.h"
#include "recordform/FormDateEditors.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormDetails.h"
#include "recordform/FormFieldClicks.h"
#include "recordform/FormGridCommands.h"
#include "recordform/FormGroupTree.h"
#include "recordform/FormInputAids.h"
#include "recordform/FormLookups.h"
#include "recordform/FormMemoPanel.h"
#include "recordform/FormOutput.h"
#include "recordform/FormPictures.h"
#include "recordform/FormQuery.h"
#include "recordform/FormRowFilter.h"
#include "recordform/FormTwins.h"
#include "recordform/FormWindowCommands.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TSizerPanel.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace zel;
using zel::form::Answer;
using zel::form::FormMode;

namespace {

Answer askWithMessageBox(QWidget* parent, const QString& text, bool withCancel)
{
    const auto buttons = withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                    : QMessageBox::Yes | QMessageBox::No;
    const auto r = QMessageBox::question(parent, QStringLiteral("系统提示"), text, buttons,
                                         withCancel ? QMessageBox::Cancel : QMessageBox::No);
    return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

} // namespace

TfrmMdiChildNew::TfrmMdiChildNew(const AppContext& app, const FormOpening& opening, QWidget* parent)
    : QDialog(parent), Config(zel::form::ConfigurationOf(opening.kind)), context_(app)
{
    setObjectName(QStringLiteral("frmMdiChildNew"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    askQuestion = [this](const QString& text, bool withCancel) { return askWithMessageBox(this, text, withCancel); };
    FormTableName = ::FormTableName;
    OpenMode = opening.mode;
    CallerDataSet = opening.callerDataSet;
    StartRecord = opening.startRecord;
    AppCaption = opening.caption;
    RecordId = opening.recordId;
    buildWindow();
    FormCreate();
}

TfrmMdiChildNew::~TfrmMdiChildNew()
{
    // The parts watch the form's widgets: they go first, so that nothing they hear while the
    // widgets are destroyed reaches a form that is no longer whole. The query part gives the
    // table window's dataset its statement back while the form still is one.
    delete Queries;
    Queries = nullptr;
    delete Details;
    delete DateEditors;
    delete Lookups;
    Details = nullptr;
    DateEditors = nullptr;
    Lookups = nullptr;
    // The controls let go of the data source before the query they may still show goes.
    for (TSizerPanel* panel : PagePanels)
        if (panel != SizerPanel1)
            delete panel;
    PagePanels.clear();
}

QAction* TfrmMdiChildNew::addButton(QToolBar* bar, const char* name, const QString& text)
{
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (bar)
        bar->addAction(a);
    actions_ << a;
    return a;
}

void TfrmMdiChildNew::buildWindow()
{
    setWindowTitle(QStringLiteral("自定义窗体"));
    resize(800, 600);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    MainArea = new QMainWindow(nullptr, Qt::Widget);
    MainArea->setObjectName(QStringLiteral("MainArea"));
    outer->addWidget(MainArea);

    // The band area holds one band, the buttons': one tool bar is both.
    CoolBar = new QToolBar(QStringLiteral("CoolBar"), MainArea);
    CoolBar->setObjectName(QStringLiteral("CoolBar"));
    CoolBar->setMovable(false);
    CoolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MainArea->addToolBar(Qt::TopToolBarArea, CoolBar);
    ToolBar4 = CoolBar;

    auto guarded = [this](QAction* a, std::function<void()> f) { connect(a, &QAction::triggered, this, Guarded(f)); };
    btnAdd = addButton(ToolBar4, "btnAdd", QStringLiteral("添加"));
    guarded(btnAdd, [this] { addRecord(); });
    btnDel = addButton(ToolBar4, "btnDel", QStringLiteral("删除"));
    guarded(btnDel, [this] { deleteRecord(); });
    btnModi = addButton(ToolBar4, "btnModi", QStringLiteral("修改"));
    guarded(btnModi, [this] {
        if (zel::db::DataSet* ds = dataSet(); ds && ds->isActive() && !ds->isEmpty())
            ds->edit();
    });
    btnSave = addButton(ToolBar4, "btnSave", QStringLiteral("保存"));
    guarded(btnSave, [this] {
        if (CustomerRules)
            CustomerRules->btnSaveClick();
        else if (zel::db::DataSet* ds = dataSet(); ds && ds->isActive())
            ds->post();
    });
    btnCan = addButton(ToolBar4, "btnCan", QStringLiteral("取消"));
    guarded(btnCan, [this] { cancelRecord(); });
    btnRefresh = addButton(ToolBar4, "btnRefresh", QStringLiteral("刷新"));
    btnRefresh->setToolTip(QStringLiteral("刷新数据"));
    guarded(btnRefresh, [this] { refreshRecords(); });
    ToolBar4->addSeparator();
    btnPrint = addButton(ToolBar4, "btnPrint", QStringLiteral("打印"));
    btnPrint->setToolTip(QStringLiteral("打印及打印预览"));
    FormPrint = addButton(nullptr, "FormPrint", QStringLiteral("窗体打印"));
    // Run at every activation, never by hand: it has no button.
    ToolButton12 = addButton(nullptr, "ToolButton12", QStringLiteral("刷新窗口"));
    ToolButton12->setVisible(false);
    guarded(ToolButton12, [this] {
        if (CalcFields)
            CalcFields->showValues();
    });
    mnuStat = addButton(nullptr, "mnuStat", QStringLiteral("统计"));
    InsertOLEFile = addButton(nullptr, "InsertOLEFile", QStringLiteral("插入文件"));
    DeleteOLEFile = addButton(nullptr, "DeleteOLEFile", QStringLiteral("删除文件"));
    DetailEdit = addButton(nullptr, "DetailEdit", QStringLiteral("明细编辑"));
    // Buttons of two customer applications, shown by their titles at start-up.
    customerButtonsEnd_ = ToolBar4->addSeparator();
    btnFz = addButton(nullptr, "btnFz", QStringLiteral("转正"));
    btnFz->setVisible(false);
    addCustomerButton(btnFz, nullptr);
    btnAjsb = addButton(nullptr, "btnAjsb", QStringLiteral("案件上报"));
    btnAjsb->setVisible(false);
    addCustomerButton(btnAjsb, nullptr);
    btnClose = addButton(ToolBar4, "btnClose", QStringLiteral("关闭"));
    connect(btnClose, &QAction::triggered, this, [this] { close(); });
    DBNavigator2 = new zel::ui::RecordNavigator([](const std::function<void()>& f) { RunGuarded(f); }, ToolBar4);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    ToolBar4->addWidget(DBNavigator2);

    // The confirm buttons stand on the right tool bar, which is made when first shown (rightBar()).
    btns1 = addButton(nullptr, "btns1", QStringLiteral("确定"));
    btns2 = addButton(nullptr, "btns2", QStringLiteral("取消"));

    StatusBar = new QStatusBar(MainArea);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    MainArea->setStatusBar(StatusBar);
    connect(StatusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty() && !counterText_.isEmpty())
            StatusBar->showMessage(counterText_);
    });

    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    Splitter1 = new QSplitter(Qt::Vertical, MainArea);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    auto* scrollBox = new QWidget;
    PageArea = scrollBox;
    scrollBox->setObjectName(QStringLiteral("ScrollBox"));
    auto* scrollLayout = new QVBoxLayout(scrollBox);
    scrollLayout->setContentsMargins(0, 0, 0, 0);
    // The page tabs come above this panel when the form has them (makePageTabs()).
    SizerPanel1 = new TSizerPanel(scrollBox);
    SizerPanel1->setObjectName(QStringLiteral("SizerPanel1"));
    SizerPanel1->isElement = [this](const QWidget* w) { return elementIndex(w) >= 0; };
    scrollLayout->addWidget(SizerPanel1);
    Splitter1->addWidget(scrollBox);
    // The detail area with the page control of the details is made with the first detail
    // (FormDetails::detailArea()).
    auto* gridPanel = new QWidget;
    GridPanel = gridPanel;
    gridPanel->setObjectName(QStringLiteral("GridPanel"));
    gridPanel->installEventFilter(this);
    auto* gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The grid view's grid is made when first wanted (gridWidget()).
    Splitter1->addWidget(gridPanel);
    gridPanel->hide();
    MainArea->setCentralWidget(Splitter1);
    // The field boxes are made when first wanted (fieldCombo()).

    connect(DataSource1, &DataSource::dataChange, this, [this] { DataSource1DataChange(); });
}

void TfrmMdiChildNew::addCustomerButton(QAction* button, QAction* before)
{
    // Most applications never show these buttons: each takes its place on the tool bar (and
    // its tool button) when first shown.
    const qsizetype at = before ? customerButtons_.indexOf(before) : -1;
    customerButtons_.insert(at >= 0 ? at : customerButtons_.size(), button);
    auto place = [this, button] {
        if (!button->isVisible() || ToolBar4->actions().contains(button))
            return;
        QAction* next = customerButtonsEnd_;
        for (qsizetype i = customerButtons_.indexOf(button) + 1; i < customerButtons_.size(); ++i)
            if (ToolBar4->actions().contains(customerButtons_[i])) {
                next = customerButtons_[i];
                break;
            }
        ToolBar4->insertAction(next, button);
    };
    connect(button, &QAction::visibleChanged, this, place);
    place();
}

QComboBox* TfrmMdiChildNew::fieldCombo(int which)
{
    // Most forms never show a box of field captions: each is made with the items it holds.
    QComboBox*& box = fieldCombos_[which];
    if (!box) {
        static const char* const names[] = {"FieldComboBox", "FieldComboBox1", "FieldComboBox2", "ClassCombox"};
        box = new QComboBox(this);
        box->hide();
        box->setObjectName(QLatin1String(names[which]));
        box->addItems(fieldComboItems_[which]);
        if (which == 1)
            box->setCurrentIndex(0);
    }
    return box;
}

zel::ui::DataGrid* TfrmMdiChildNew::gridWidget()
{
    // A grid costs much to make and most forms never show their grid view: it is made when a
    // command first wants it, in the state the form keeps for it.
    if (!DBGridEh1) {
        DBGridEh1 = new zel::ui::DataGrid(GridPanel);
        DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
        DBGridEh1->setReadOnly(gridReadOnly_);
        GridPanel->layout()->addWidget(DBGridEh1);
        if (Details)
            Details->fitMainGrid();
        if (Attachments)
            Attachments->attachGrids();
    }
    return DBGridEh1;
}

void TfrmMdiChildNew::setGridReadOnly(bool readOnly)
{
    gridReadOnly_ = readOnly;
    if (DBGridEh1)
        DBGridEh1->setReadOnly(readOnly);
}

QTabWidget* TfrmMdiChildNew::makePageTabs()
{
    // Most forms have one page and no details: their tabs would never be seen.
    if (!PageControl2) {
        PageControl2 = new QTabWidget(PageArea);
        PageControl2->setObjectName(QStringLiteral("PageControl2"));
        static_cast<QVBoxLayout*>(PageArea->layout())->insertWidget(0, PageControl2);
        // Tab reaches the tabs right after the record navigator, before the pages' fields.
        QWidget* before = DBNavigator2;
        for (QWidget* w = DBNavigator2->nextInFocusChain(); w != this && DBNavigator2->isAncestorOf(w);
             w = w->nextInFocusChain())
            if (w->focusPolicy() != Qt::NoFocus)
                before = w;
        QWidget::setTabOrder(before, PageControl2);
    }
    return PageControl2;
}

QString TfrmMdiChildNew::pageCaption(int page) const
{
    if (!PageControl2)
        return page == 0 ? QStringLiteral("基本信息") : QString();
    return page < PageControl2->count() ? PageControl2->tabText(page) : QString();
}

QToolBar* TfrmMdiChildNew::rightBar()
{
    // A tool bar costs its extension button's icon: the hidden ones are made when first shown.
    if (!ToolBarRight) {
        ToolBarRight = new QToolBar(MainArea);
        ToolBarRight->setObjectName(QStringLiteral("ToolBarRight"));
        ToolBarRight->hide();
        MainArea->addToolBar(Qt::RightToolBarArea, ToolBarRight);
        ToolBarRight->addActions({btns1, btns2});
    }
    return ToolBarRight;
}

QToolBar* TfrmMdiChildNew::designBar()
{
    if (!Dock972) {
        Dock972 = new QToolBar(QStringLiteral("设计"), MainArea);
        Dock972->setObjectName(QStringLiteral("Dock972"));
        Dock972->hide();
        MainArea->addToolBarBreak(Qt::TopToolBarArea);
        MainArea->addToolBar(Qt::TopToolBarArea, Dock972);
        if (Designer)
            Designer->placeTools(Dock972);
    }
    return Dock972;
}

QToolBar* TfrmMdiChildNew::bottomBar()
{
    if (!ToolBarbottom) {
        ToolBarbottom = new QToolBar(MainArea);
        ToolBarbottom->setObjectName(QStringLiteral("ToolBarbottom"));
        ToolBarbottom->hide();
        MainArea->addToolBar(Qt::BottomToolBarArea, ToolBarbottom);
    }
    return ToolBarbottom;
}

void TfrmMdiChildNew::FormCreate()
{
    // Department condition: ordinary users see their department's records only.
    QString deptField;
    if (session().UserLevel != 0 && session().UserLevel != 1 && !context_.deptField.trimmed().isEmpty()
        && ColumnUsable(FormTableName, context_.deptField)) {
        deptField = context_.deptField.trimmed();
        DeptCondition = BracketName(deptField) + QLatin1Char('=') + QuotedStr(session().CurrentUserGroup);
    }
    context_.appRowFilter = FormRowFilter(context_.appRowFilter, deptField, session().CurrentUserGroup);
    context_.gridRowFilter = context_.appRowFilter;
    context_.deptRowFilter = DeptCondition;
    context_.openedTable = FormTableName;
    context_.openedTitle = AppCaption;

    // Rights and modes decide the buttons: the rights of the form's own application, read now,
    // whatever another window opened before.
    zel::form::ButtonInput in;
    const bool applicationRights = Config.rights == zel::form::RightsRule::Application;
    in.userLevel = applicationRights ? session().UserLevel : 0;
    if (Config.rights != zel::form::RightsRule::None && (applicationRights || session().LibraryReady))
        context_.loadRights();
    if (applicationRights && session().UserLevel != 0)
        in.rights = {context_.rights.Add, context_.rights.Delete, context_.rights.Update, context_.rights.Print};
    if (Config.rights == zel::form::RightsRule::Link) {
        // Shown from a link: what the user may change is what the application's rights allow;
        // an anonymous visitor changes nothing.
        ReadOnlyView = !(session().LibraryReady && (session().UserLevel == 0 || context_.rights.Update));
    }
    in.queryMode = context_.queryMode;
    in.updateMode = context_.updateMode;
    in.mode = zel::form::FormModeFromText(OpenMode);
    in.coolBarVisible = true;
    Buttons = zel::form::DecideFormButtons(in);

    zel::db::Table* registry = RecordFormHost().registry ? RecordFormHost().registry() : nullptr;
    if (registry && registry->isActive()
        && (registry->state() == zel::db::DataSet::State::Insert || registry->state() == zel::db::DataSet::State::Edit))
        registry->post();

    LayoutSection = FormTableName + QLatin1Char('-') + context_.appIdText;
    OwnLayoutSection = LayoutSection;
    loadLayoutText();

    if (context_.fieldList.trimmed().isEmpty())
        context_.fieldList = QStringLiteral(" * ");
    try {
        bool owner = false;
        CanUpdate = CanUpdateApplication(context_.title, AppIdNumber(context_.appIdText), owner);
    } catch (const zel::db::DbError&) {
        CanUpdate = false;
    }

    // The record query. On the table window's dataset it only gives the field definitions: the
    // form shows that dataset's rows, and reading a large table twice would be slow.
    Query1 = new zel::db::Query(DModule ? DModule->ADOConnection : nullptr, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    QString sql = QStringLiteral("select ") + context_.fieldList + QStringLiteral(" from ")
        + BracketName(FormTableName);
    if (CallerDataSet)
        sql += QStringLiteral(" where 1=0");
    else if (RecordId)
        sql += QStringLiteral(" where ID=:RecordId"); // the one record, read by its id
    Query1->setSql(sql);
    Query1->setHiddenFields(context_.hiddenFields);
    if (RecordId && !CallerDataSet)
        Query1->setParam(QStringLiteral("RecordId"), *RecordId);
    CalcFields = new FormCalcFields(*this);
    CalcFields->createCalcFields();
    if (!CallerDataSet && !context_.appRowFilter.isEmpty()) {
        Query1->setFilter(context_.appRowFilter);
        Query1->setFiltered(true);
    }
    // A bad field list, a missing table or a bad filter ends the creation. On its own the form
    // opens with the first rows and reads the others while the user works, as the table window
    // does; the record count follows.
    if (CallerDataSet) {
        Query1->open();
    } else {
        // The form shows one record: a few rows at either end are enough to open with.
        Query1->setOpeningRows(64, 16);
        Query1->openAsync();
        connect(Query1, &zel::db::DataSet::loadProgress, this,
                [this](int rows) { StatusBar->showMessage(QStringLiteral("正在读取数据…已读 %1 条").arg(rows)); });
        connect(Query1, &zel::db::DataSet::loadFinished, this, [this] {
            if (StandaloneBrowse)
                showRecordCount();
        });
        connect(Query1, &zel::db::DataSet::loadFailed, this, [this](const QString& message) {
            StatusBar->clearMessage();
            ShowMessageBox(QStringLiteral("读取数据失败，窗体中不显示任何记录：\n") + message, MessageIcon::Error);
        });
    }
    DataSource1->setDataSet(Query1);
    followGridView();
    DBNavigator2->setDataSet(Query1);
    // The dictionary's lists of the record's fields, which the entry rules use, and its captions.
    bool fieldRulesRead = false;
    {
        QStringList names;
        for (const zel::db::Field* f : Query1->fields())
            names << f->name();
        try {
            context_.loadFieldRules(names.join(QLatin1Char(',')));
            fieldRulesRead = true;
        } catch (const zel::db::DbError&) {
            // A source without a dictionary (an external database) has no such rules.
        }
        if (!session().ExternalSourceMode) {
            try {
                CaptionMap = FieldCaptionMap(context_.title);
            } catch (const zel::db::DbError&) {
            }
        }
    }
    // The computed defaults come from the rows of defaults just read.
    CalcFields->createPersistentFields(fieldRulesRead ? &context_.defaultRows : nullptr);
    // The display formats come before the controls, which show the first record as they are made.
    try {
        ApplyDisplayFormats(Query1, context_.title);
    } catch (const zel::Error&) {
    }
    if (Config.fieldCombos)
        FillFieldCombos();

    PageCount = context_.pageCount <= 0 ? 1 : context_.pageCount;
    try {
        DetailCount = MasterDetailCount(context_.appIdText);
    } catch (const zel::db::DbError&) {
        DetailCount = 0;
    }
    SizerPanel1->setVisible(PageCount + DetailCount < 2);
    CreateLayoutPages(PageCount);
    setProperty("hasRecords", !Query1->isEmpty());

    CreateFormControls();
    SortTabOrder();
    CurrentPage = 1;
    Lookups = new FormLookups(*this);
    Lookups->install();
    DateEditors = new FormDateEditors(*this);
    DateEditors->install();
    attachEntryRules();

    GridCommands = new FormGridCommands(*this);
    GridCommands->install();
    LoadMasterDetail();
    Output = new FormOutput(*this);
    Output->install();
    Designer = new FormDesigner(*this);
    Designer->install();
    MemoPanel = new FormMemoPanel(*this);
    MemoPanel->install();
    if (Config.designToolbar == zel::form::DesignToolbar::Visible
        || (Config.designToolbar == zel::form::DesignToolbar::OnRequest && ShowDesignToolbar))
        designBar()->show();
    if (Config.groupTree) {
        GroupTreeArea = new FormGroupTree(*this);
        const zel::text::IniFile view(settings::viewFilePath());
        if (view.readBool(context_.title, QString::fromLatin1(settings::ClassDisplayKey),
                          settings::ClassDisplayDefault))
            BuildGroupTree();
    }
    Twins = new FormTwins(*this);
    Twins->install();
    PictureMenu = new FormPictureMenu(*this);
    Attachments = new FormAttachments(*this);
    Attachments->install();
    FieldClicks = new FormFieldClicks(*this);
    FieldClicks->install();
    if (Config.fieldCombos) {
        Queries = new FormQuery(*this);
        Queries->install();
    }
    Carry = new FormCarry(*this);
    Carry->install();
    InputAids = new FormInputAids(*this);
    InputAids->install();
    WindowCommands = new FormWindowCommands(*this);
    WindowCommands->install();
    CustomerRules = new FormCustomerRules(*this);
    CustomerRules->install();
    if (!Config.callerModes) {
        // Only the records are moved through: the record commands of the record form stay away.
        for (QAction* a : {FormPrint, ToolButton12})
            a->setVisible(false);
    }
    applyButtons();
}

void TfrmMdiChildNew::BuildGroupTree()
{
    if (GroupTreeArea)
        GroupTreeArea->BuildGroupTree();
}

void TfrmMdiChildNew::LoadMasterDetail()
{
    if (!Details)
        Details = new FormDetails(*this);
    DetailCount = Details->load();
}

void TfrmMdiChildNew::applyButtons()
{
    zel::db::DataSet* ds = dataSet();
    const bool editing = ds
        && (ds->state() == zel::db::DataSet::State::Edit || ds->state() == zel::db::DataSet::State::Insert);
    // The twins move through the records only.
    const bool commands = Config.callerModes;
    btnAdd->setVisible(commands && Buttons.add);
    btnDel->setVisible(commands && Buttons.remove);
    btnModi->setVisible(commands && Buttons.modify);
    btnSave->setVisible(commands && Buttons.save);
    btnCan->setVisible(commands && Buttons.cancel);
    btnRefresh->setVisible(commands);
    btnRefresh->setEnabled(!editing);
    btnPrint->setVisible(commands && Buttons.print);
    btnSave->setEnabled(editing);
    btnCan->setEnabled(editing);
    btns1->setEnabled(Buttons.confirmEnabled);
    btns2->setEnabled(Buttons.confirmEnabled);
    DBNavigator2->setDeleteVisible(Buttons.fullNavigator && Buttons.remove);
    InsertOLEFile->setEnabled(Buttons.fileCommands);
    DeleteOLEFile->setEnabled(Buttons.fileCommands);
    DetailEdit->setEnabled(Buttons.editMenus);
    if (CustomerRules && Activated)
        CustomerRules->followRecord(); // "死亡" follows the commands shown
}

// ---- The opener ----

QString FormTableName;

RecordFormHostSeams& RecordFormHost()
{
    static RecordFormHostSeams host;
    return host;
}

bool CloseRecordFormForRelogin(QWidget* window)
{
    auto* form = qobject_cast<TfrmMdiChildNew*>(window);
    if (!form)
        return false;
    form->closingForRelogin = true;
    form->close();
    return true;
}

namespace {

void showForm(zel::form::FormKind kind, const AppContext& app, const QString& tableName, const QString& caption,
              zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter, zel::db::Bookmark startRecord)
{
    FormTableName = tableName;
    AppContext context = app;
    context.appRowFilter = rowFilter;
    std::unique_ptr<TfrmMdiChildNew> form;
    try {
        form = std::make_unique<TfrmMdiChildNew>(context, FormOpening{mode, dataSet, startRecord, caption, kind});
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return;
    }
    form->LoadWindowSettings(caption);
    form->setWindowTitle(caption);
    if (RecordFormHost().opened)
        RecordFormHost().opened();
    form->exec();
}

} // namespace

void ShowMdiChildNew(const AppContext& app, const QString& tableName, bool inLibrary, const QString& caption,
                     zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter,
                     zel::db::Bookmark startRecord)
{
    Q_UNUSED(inLibrary); // not read by the form
    showForm(zel::form::FormKind::Record, app, tableName, caption, dataSet, mode, rowFilter, startRecord);
}

void ShowMdiChildNewForApp(const AppContext& app, const QString& tableName, const QString& caption,
                           zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter,
                           zel::db::Bookmark startRecord)
{
    AppContext formApp = app.applicationOnly();
    formApp.groupPresetTable = app.groupPresetTable;
    formApp.groupPresetFields = app.groupPresetFields;
    showForm(zel::form::FormKind::Record, formApp, tableName, caption, dataSet, mode, rowFilter, startRecord);
}

void ShowDetailForm(const AppContext& app, const QString& tableName, bool inLibrary, const QString& caption,
                    zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter,
                    zel::db::Bookmark startRecord)
{
    Q_UNUSED(inLibrary);
    showForm(zel::form::FormKind::Design, app, tableName, caption, dataSet, mode, rowFilter, startRecord);
}
