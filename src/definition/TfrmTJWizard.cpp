/*
 * Counts or sums one field of an application's table, grouped by its own values, by ranges or by
 * another field, and shows the result as a bar chart, a pie chart and a grid. The constructor
 * builds the form; the source, the list of statistics and the first result wait for the first show
 * event, in FormActivate. After that a tree click, a grouping choice or a new condition updates
 * the widgets or stat_ and ends in ComboBox1Change, which has computeResult run the statement and
 * then swaps the new dataset in. ComboBox1, the tree nodes, StatFields and StatCaptions share one
 * index for the chosen statistic. Closing stores the tree's width for the application.
 */
#include "definition/TfrmTJWizard.h"

#include "dataview/TfrmQuery.h"
#include "definition/StatChartView.h"
#include "definition/StatisticsRules.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/Dictionary.h"
#include "library/output/ExcelOutput.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace zel;

namespace {

// Section of the view settings file that keeps the tree's width, with the application name as the
// key; FormActivate reads it and FormClose writes it.
const QString StatWidthSection = QStringLiteral("统计列表宽度");
// Width used when the settings hold none or one below 10.
constexpr int StatDesignedTreeWidth = 161;
// Width used when the tree is shown again and no usable earlier width is known.
constexpr int StatShownTreeWidth = 180;
// Index into combStyle, so it depends on the order of StatMarkStyleNames.
constexpr int StatStyleAll = 6; // 总数标签与百分比
// The most rows a count result is shown from bound values (a compound SELECT of that many parts
// stays well inside the engine's limit of 500).
constexpr qsizetype MaxShownRows = 400;
// The most rows the charts draw.
constexpr qsizetype MaxChartRows = 300;

// Text fields are the ones offered as grouping fields for sums, in the mode where the statistics
// come from the application's definition.
bool statTextType(db::FieldType t)
{
    return t == db::FieldType::String || t == db::FieldType::FixedChar || t == db::FieldType::WideString;
}

// Decides whether a field may be summed: computeResult refuses a sum when the counted field is of
// another type.
bool statNumberType(db::FieldType t)
{
    switch (t) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::Word:
    case db::FieldType::LargeInt:
    case db::FieldType::AutoInc:
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::BCD:
        return true;
    default:
        return false;
    }
}

// Date fields can be grouped by year or month, restrict the count to a period, and have their
// ranges counted as periods in SQL instead of value by value.
bool statDateType(db::FieldType t)
{
    return t == db::FieldType::Date || t == db::FieldType::DateTime;
}

// The field types a table's field is counted by in direct mode.
bool statCountableType(db::FieldType t)
{
    // This is a wider list than the numbers and texts above, since counting needs no arithmetic:
    // logical, time and byte fields are in it. LargeInt and AutoInc are not, although
    // statNumberType accepts them.
    switch (t) {
    case db::FieldType::String:
    case db::FieldType::FixedChar:
    case db::FieldType::WideString:
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::Word:
    case db::FieldType::Boolean:
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::BCD:
    case db::FieldType::Date:
    case db::FieldType::Time:
    case db::FieldType::DateTime:
    case db::FieldType::Bytes:
        return true;
    default:
        return false;
    }
}

// Splits a definition text into trimmed lines and drops the blank ones, so "A\r\n\r\n B " gives
// "A" and "B". The two-character line break comes first in the pattern, so that it is matched as
// one break.
QStringList statLines(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList out;
    for (const QString& l : text.split(lineBreak))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

// The library's own errors carry a QString message, which is taken as it is; what() of other
// exceptions is bytes in the local encoding and has to be converted.
QString statErrorText(const std::exception& e)
{
    if (const auto* z = dynamic_cast<const zel::Error*>(&e))
        return z->message();
    return QString::fromLocal8Bit(e.what());
}

QPushButton* statButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Reads no data: the object can be configured, and its three dialog functions replaced, before the
// first show event loads the source. With directSource the name is used as the table itself and
// not looked up as an application.
TfrmTJWizard::TfrmTJWizard(const QString& appName, const QString& callerCondition, bool directSource, QWidget* parent)
    : QDialog(parent), AppName(appName), DirectSource(directSource), CallerCondition(callerCondition.trimmed())
{
    setObjectName(QStringLiteral("frmTJWizard"));
    setWindowTitle(QStringLiteral("数据统计"));
    buildForm();
    SetStandardFormSize(*this);
    // The defaults of the seams: the print dialog, the save dialog and the query dialog.
    choosePrinter = [this](QPrinter& printer) {
        // The dialog writes the chosen printer and page settings into the caller's printer object,
        // so accepting it is all the caller has to learn.
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    choosePictureFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存统计图"), QString(),
                                            QStringLiteral("All (*.bmp)"));
    };
    // Table1 supplies the columns to ask about, and the query the user builds is left in result,
    // where FindbtnClick reads its SQL and parameters.
    runQueryDialog = [this](db::Query* result) {
        return ShowQueryDialog(Table1, SourceText, Table1, result, QString(), AppName);
    };
}

TfrmTJWizard::~TfrmTJWizard()
{
    // FormDestroy: the results are the window's own datasets; nothing is left in the library.
    detachSeries();
    // Query is a child of the dialog and is deleted by the base destructor, as the grid is; the
    // grid lets go of it first so that the order of those deletions does not matter.
    DBGrid1->setDataSet(nullptr);
}

// Creates the widgets, then the three datasets, and connects the signals last. The order matters:
// adding the first tab already emits currentChanged, and PageControl1Change needs Query and the
// charts to exist.
void TfrmTJWizard::buildForm()
{
    QFont formFont(QStringLiteral("宋体"));
    formFont.setPixelSize(14);
    setFont(formFont);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* titleBar = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleBar);
    PanelTitle = new QLabel(titleBar);
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(29);
    PanelTitle->setFont(titleFont);
    PanelTitle->setAlignment(Qt::AlignCenter);
    SpeedButton3 = statButton(QStringLiteral("关闭"), QStringLiteral("关闭统计窗口"), titleBar);
    titleLayout->addWidget(PanelTitle, 1);
    titleLayout->addWidget(SpeedButton3);
    root->addWidget(titleBar);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setChildrenCollapsible(false);
    root->addWidget(Splitter1, 1);

    TreePanel = new QWidget(Splitter1);
    auto* treeLayout = new QVBoxLayout(TreePanel);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    auto* treeHead = new QHBoxLayout;
    treeHead->addWidget(new QLabel(QStringLiteral("统计资源"), TreePanel), 1);
    SpeedButton8 = statButton(QStringLiteral("×"), QStringLiteral("关闭"), TreePanel);
    treeHead->addWidget(SpeedButton8);
    treeLayout->addLayout(treeHead);
    TreeView1 = new QTreeWidget(TreePanel);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeLayout->addWidget(TreeView1, 1);

    auto* right = new QWidget(Splitter1);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(12, 2, 2, 2);
    auto* toolBar = new QWidget(right); // Panel7
    auto* toolLayout = new QHBoxLayout(toolBar);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    Findbtn = statButton(QStringLiteral("查询"), QString(), toolBar);
    // The pressed state means that a query condition is in force; releasing the button removes the
    // condition again.
    Findbtn->setCheckable(true);
    SpeedButton1 = statButton(QStringLiteral("打印"), QStringLiteral("打印统计图"), toolBar);
    SpeedButton5 = statButton(QStringLiteral("Excel"), QStringLiteral("保存统计值/数据表到Excel"), toolBar);
    SpeedButton6 = statButton(QStringLiteral("保存"), QStringLiteral("保存统计图"), toolBar);
    for (QPushButton* b : {Findbtn, SpeedButton1, SpeedButton5, SpeedButton6})
        toolLayout->addWidget(b);
    toolLayout->addStretch(1);
    rightLayout->addWidget(toolBar);

    PageControl1 = new QTabWidget(right);
    TabSheet2 = new QWidget;
    TabSheet1 = new QWidget;
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet2, QStringLiteral("统计图"));
    PageControl1->addTab(TabSheet1, QStringLiteral("统计表"));
    PageControl1->addTab(TabSheet3, QStringLiteral("数据表"));
    // The third page stays hidden, and SpeedButton5Click ignores page indexes above 1 accordingly.
    PageControl1->setTabVisible(2, false);
    rightLayout->addWidget(PageControl1, 1);
    Splitter1->setStretchFactor(1, 1);

    // 统计表
    auto* tableLayout = new QVBoxLayout(TabSheet1);
    DBGrid1 = new zel::ui::DataGrid(TabSheet1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setToolTip(QStringLiteral("双击鼠标左键显示明细信息"));
    DBGrid1->setAlternateRowColor(QColor(0xF6, 0xF6, 0xF6));
    tableLayout->addWidget(DBGrid1);

    // 统计图: the options, then the charts.
    auto* chartLayout = new QVBoxLayout(TabSheet2);
    auto* options = new QHBoxLayout;
    RadioGroup1 = new QGroupBox(QStringLiteral("类型(&T)"), TabSheet2);
    auto* typeLayout = new QHBoxLayout(RadioGroup1);
    // The button ids are the page numbers of Notebook1: 0 is the bar chart and 1 the pie chart, as
    // RadioGroup1Click and currentChart expect.
    RadioGroup1Buttons = new QButtonGroup(this);
    const QStringList types{QStringLiteral("直方"), QStringLiteral("饼状")};
    for (int i = 0; i < types.size(); ++i) {
        auto* r = new QRadioButton(types[i], RadioGroup1);
        RadioGroup1Buttons->addButton(r, i);
        typeLayout->addWidget(r);
    }
    RadioGroup1Buttons->button(0)->setChecked(true);
    options->addWidget(RadioGroup1);

    auto* styleLabel = new QLabel(QStringLiteral("风格&S"), TabSheet2);
    combStyle = new QComboBox(TabSheet2);
    combStyle->addItems(StatMarkStyleNames());
    combStyle->setCurrentIndex(StatStyleAll);
    styleLabel->setBuddy(combStyle);
    options->addWidget(styleLabel);
    options->addWidget(combStyle);

    ISNull = new QCheckBox(QStringLiteral("空值"), TabSheet2);
    ISNull->setToolTip(QStringLiteral("统计定义的值"));
    checkfill = new QCheckBox(QStringLiteral("未填"), TabSheet2);
    checkfill->setToolTip(QStringLiteral("统计未填数"));
    CheckBox1 = new QCheckBox(QStringLiteral("分类"), TabSheet2);
    CheckBox1->setToolTip(QStringLiteral("分类图例"));
    CheckBox2 = new QCheckBox(QStringLiteral("3&D"), TabSheet2);
    CheckBox2->setToolTip(QStringLiteral("立体"));
    for (QCheckBox* c : {ISNull, checkfill, CheckBox1, CheckBox2}) {
        // With these boxes checked from the start, the first count already includes the unfilled
        // rows and the defined values nobody has entered.
        c->setChecked(true);
        options->addWidget(c);
    }

    PanelGroup = new QWidget(TabSheet2);
    auto* groupLayout = new QHBoxLayout(PanelGroup);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->addWidget(new QLabel(QStringLiteral("求和："), PanelGroup));
    cmbGroupby = new QComboBox(PanelGroup);
    cmbGroupby->setToolTip(QStringLiteral("数值字段分组求和"));
    cmbGroupby->setMinimumContentsLength(8);
    groupLayout->addWidget(cmbGroupby);
    // The sums take a row of their own: the date groups that appear with a date field must not
    // widen the window.
    auto* groups = new QHBoxLayout;
    groups->addWidget(PanelGroup);

    PanelGroup1 = new QWidget(TabSheet2);
    auto* group1Layout = new QHBoxLayout(PanelGroup1);
    group1Layout->setContentsMargins(0, 0, 0, 0);
    GroupDate = new QGroupBox(PanelGroup1);
    auto* gdLayout = new QHBoxLayout(GroupDate);
    // Id 0 groups by year and month, id 1 by year; computeResult tests for id 1.
    GroupDateButtons = new QButtonGroup(this);
    const QStringList dateGroups{QStringLiteral("年月"), QStringLiteral("按年")};
    for (int i = 0; i < dateGroups.size(); ++i) {
        auto* r = new QRadioButton(dateGroups[i], GroupDate);
        GroupDateButtons->addButton(r, i);
        gdLayout->addWidget(r);
    }
    GroupDateButtons->button(0)->setChecked(true);
    group1Layout->addWidget(GroupDate);
    cmbGroupby1 = new QComboBox(PanelGroup1);
    cmbGroupby1->setMinimumContentsLength(8);
    group1Layout->addWidget(cmbGroupby1);
    // cmbGroupbyChange shows this panel when the chosen grouping field is a date field.
    PanelGroup1->setVisible(false);
    groups->addWidget(PanelGroup1);
    groups->addStretch(1);
    options->addStretch(1);
    chartLayout->addLayout(options);
    chartLayout->addLayout(groups);

    DatePanel = new QWidget(TabSheet2);
    auto* dateRows = new QVBoxLayout(DatePanel);
    dateRows->setContentsMargins(0, 0, 0, 0);
    auto* dateLayout = new QHBoxLayout;
    dateRows->addLayout(dateLayout);
    dateLayout->addWidget(new QLabel(QStringLiteral("按日期查询:"), DatePanel));
    DateCombobox1 = new QComboBox(DatePanel);
    // The two date lists run in parallel: the visible DateCombobox1 shows captions, the hidden
    // DateCombobox keeps the field names at the same index. applyScope reads the hidden one.
    DateCombobox = new QComboBox(DatePanel);
    DateCombobox->setVisible(false);
    dateLayout->addWidget(DateCombobox1);
    dateLayout->addWidget(DateCombobox);
    RadioButton3 = new QRadioButton(QStringLiteral("全部"), DatePanel);
    RadioButton1 = new QRadioButton(QStringLiteral("本年度"), DatePanel);
    RadioButton4 = new QRadioButton(QStringLiteral("指定年度"), DatePanel);
    RadioButton2 = new QRadioButton(QStringLiteral("指定范围"), DatePanel);
    RadioButton3->setChecked(true);
    for (QRadioButton* r : {RadioButton3, RadioButton1, RadioButton4, RadioButton2})
        dateLayout->addWidget(r);
    PanelYear = new QWidget(DatePanel);
    auto* yearLayout = new QHBoxLayout(PanelYear);
    yearLayout->setContentsMargins(0, 0, 0, 0);
    yearLayout->addWidget(new QLabel(QStringLiteral("年度："), PanelYear));
    YearCombobox = new QComboBox(PanelYear);
    YearCombobox->setEditable(true);
    // A typed year is used as text and must not be added to the offered years when Enter is
    // pressed.
    YearCombobox->setInsertPolicy(QComboBox::NoInsert);
    YearCombobox->addItems(StatYearItems(CurrentDate().year()));
    yearLayout->addWidget(YearCombobox);
    PanelYear->setVisible(false);
    dateLayout->addWidget(PanelYear);
    PanelDateRange = new QWidget(DatePanel);
    auto* rangeLayout = new QHBoxLayout(PanelDateRange);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->addWidget(new QLabel(QStringLiteral("开始日期"), PanelDateRange));
    DateTimePicker1 = new QDateEdit(PanelDateRange);
    DateTimePicker1->setCalendarPopup(true);
    rangeLayout->addWidget(DateTimePicker1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("终止日期"), PanelDateRange));
    DateTimePicker2 = new QDateEdit(PanelDateRange);
    DateTimePicker2->setCalendarPopup(true);
    rangeLayout->addWidget(DateTimePicker2);
    SpeedButton7 = statButton(QStringLiteral("统计"), QString(), PanelDateRange);
    rangeLayout->addWidget(SpeedButton7);
    PanelDateRange->setVisible(false);
    dateLayout->addStretch(1);
    // The range's two dates on a line below the scope choices.
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(PanelDateRange);
    rangeRow->addStretch(1);
    dateRows->addLayout(rangeRow);
    // Stays hidden until FormActivate has found a date field in the source.
    DatePanel->setVisible(false);
    chartLayout->addWidget(DatePanel);

    Notebook1 = new QStackedWidget(TabSheet2);
    QFont chartTitle(QStringLiteral("宋体"));
    chartTitle.setPixelSize(16);
    // Both views are set up alike through the addresses of their member pointers. The order fixes
    // their pages: DBChart1 becomes page 0 for bars and DBChart2 page 1 for the pie.
    for (StatChartView** view : {&DBChart1, &DBChart2}) {
        auto* chart = new QChart;
        chart->setTitleFont(chartTitle);
        chart->setTitleBrush(QBrush(Qt::blue));
        *view = new StatChartView(chart, Notebook1);
        (*view)->setRenderHint(QPainter::Antialiasing);
        Notebook1->addWidget(*view);
    }
    chartLayout->addWidget(Notebook1, 1);

    // Neither list is ever shown. ComboBox1 still matters: its current index is the statistic
    // being counted, and TreeView1Click sets it.
    ListBox1 = new QListWidget(this);
    ListBox1->setVisible(false);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setVisible(false);

    // The two narrow buttons float over the splitter and belong to no layout, so placeSizeButtons
    // has to move them whenever the geometry changes.
    btnSize = new QToolButton(this);
    btnSize->setText(QStringLiteral("◀"));
    btnSize->setToolTip(QStringLiteral("不显示统计资源"));
    btnSize->setFixedSize(10, 60);
    btnSize1 = new QToolButton(this);
    btnSize1->setText(QStringLiteral("▶"));
    btnSize1->setToolTip(QStringLiteral("显示统计资源"));
    btnSize1->setFixedSize(10, 60);
    btnSize1->setVisible(false);

    // Query holds the result on display and is replaced at each successful count, Table1 holds the
    // source's columns, and Query1 belongs to the query dialog. They get their connection in
    // FormActivate.
    Query = new db::Query(nullptr, this);
    Table1 = new db::Query(nullptr, this);
    Query1 = new db::Query(nullptr, this);

    // The buttons and lists are connected through clicked, idClicked and activated, which Qt emits
    // for the user's actions but not for setChecked or setCurrentIndex. The code below can
    // therefore set these widgets without starting another count; where it wants one it calls the
    // handler itself.
    connect(SpeedButton3, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton8, &QPushButton::clicked, this, &TfrmTJWizard::btnSizeClick);
    connect(btnSize, &QToolButton::clicked, this, &TfrmTJWizard::btnSizeClick);
    connect(btnSize1, &QToolButton::clicked, this, &TfrmTJWizard::btnSize1Click);
    connect(Splitter1, &QSplitter::splitterMoved, this, &TfrmTJWizard::Splitter1Moved);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeView1Click(item); });
    connect(Findbtn, &QPushButton::clicked, this, &TfrmTJWizard::FindbtnClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmTJWizard::SpeedButton1Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &TfrmTJWizard::SpeedButton5Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &TfrmTJWizard::SpeedButton6Click);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmTJWizard::PageControl1Change);
    connect(RadioGroup1Buttons, &QButtonGroup::idClicked, this, &TfrmTJWizard::RadioGroup1Click);
    connect(combStyle, &QComboBox::activated, this, &TfrmTJWizard::combStyleChange);
    connect(ISNull, &QCheckBox::clicked, this, &TfrmTJWizard::ISNullClick);
    connect(checkfill, &QCheckBox::clicked, this, &TfrmTJWizard::ISNullClick);
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmTJWizard::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TfrmTJWizard::CheckBox2Click);
    connect(cmbGroupby, &QComboBox::activated, this, &TfrmTJWizard::cmbGroupbyChange);
    connect(cmbGroupby1, &QComboBox::activated, this, &TfrmTJWizard::cmbGroupbyChange);
    connect(GroupDateButtons, &QButtonGroup::idClicked, this, &TfrmTJWizard::GroupDateClick);
    // One handler serves the four scope buttons, since it reads which of them is checked. Clicking
    // the checked one again applies its scope again.
    for (QRadioButton* r : {RadioButton3, RadioButton1, RadioButton4, RadioButton2})
        connect(r, &QRadioButton::clicked, this, &TfrmTJWizard::RadioButton2Click);
    // A year is taken when chosen or when its typing is finished, not at every key.
    connect(YearCombobox, &QComboBox::activated, this, &TfrmTJWizard::YearComboboxChange);
    connect(YearCombobox->lineEdit(), &QLineEdit::editingFinished, this, &TfrmTJWizard::YearComboboxChange);
    connect(SpeedButton7, &QPushButton::clicked, this, &TfrmTJWizard::SpeedButton7Click);
    connect(DateCombobox1, &QComboBox::activated, this, &TfrmTJWizard::DateCombobox1Change);
}

// The guard keeps the loading to the first show; showing the dialog again must not fill the lists
// and the tree twice.
void TfrmTJWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!Activated)
        FormActivate();
    placeSizeButtons();
}

void TfrmTJWizard::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeSizeButtons();
}

// Centres both buttons vertically on the splitter: with its top at 50, a height of 560 and a
// button of 60, y is 50 + 500 / 2 = 300. The tree panel's position is relative to the splitter, so
// the splitter's own x is added.
void TfrmTJWizard::placeSizeButtons()
{
    const int top = Splitter1->geometry().top();
    const int y = top + (Splitter1->height() - btnSize->height()) / 2;
    btnSize->move(TreePanel->geometry().right() - 2 + Splitter1->x(), y);
    btnSize1->move(0, y);
    // The splitter is a sibling of the buttons and would cover them otherwise.
    btnSize->raise();
    btnSize1->raise();
}

// Loads everything that depends on the application, in an order the steps need: connection, source
// columns, lists of fields, conditions, ranges, tree, and at last the first count. A source that
// fails to open is reported and leaves Table1 inactive, and ComboBox1Change then counts nothing.
void TfrmTJWizard::FormActivate()
{
    // Set before the work, because a message box further down runs its own event loop and a show
    // event arriving there must not start a second load. It also allows FormClose to save the
    // width.
    Activated = true;
    const QDate today = CurrentDate();
    // These are proposals in the input fields, the last 30 days and the year of 365 days ago (10
    // March 2023 gives 2022). No date restricts the count until a scope button is clicked.
    DateTimePicker1->setDate(today.addDays(-30));
    DateTimePicker2->setDate(today);
    YearCombobox->setCurrentText(QString::number(today.addDays(-365).year()));

    // The tree's width from the view settings.
    {
        text::IniFile ini(settings::viewFilePath());
        int width = ini.readInteger(StatWidthSection, AppName, StatDesignedTreeWidth);
        // A stored width of 4, for instance, would leave the tree practically invisible, so the
        // designed 161 replaces it.
        if (width < 10)
            width = StatDesignedTreeWidth;
        TreeWidthBeforeHide = width;
        // In a window 1000 wide and with a tree of 161 the right side gets 839; it is never asked
        // to go below 100.
        Splitter1->setSizes({width, qMax(100, this->width() - width)});
    }

    // The datasets share one connection, and computeResult takes its connection from Query.
    db::Connection* connection = OpenLibraryConnection();
    Query->setConnection(connection);
    Table1->setConnection(connection);
    Query1->setConnection(connection);

    // In direct mode the source is the name itself and the fields of the table become the
    // statistics. Otherwise the source table, the fields and their captions are looked up for the
    // application.
    const bool direct = DirectSource || session().ExternalSourceMode;
    // The empty first entry stands for no grouping: groupField then returns an empty string and
    // the rows are counted.
    cmbGroupby->addItem(QString());
    cmbGroupby1->addItem(QString());
    QStringList captions;
    QStringList names;
    try {
        if (direct) {
            SourceText = AppName;
        } else {
            // Captions and names are two texts with one entry per line, paired by position from
            // here on.
            QString captionText;
            QString nameText;
            GetCountFields(AppName, captionText, nameText);
            captions = statLines(captionText);
            names = statLines(nameText);
            // The application's first table, by the title the wizard was given (not the
            // current application's, which may be another window's).
            SourceText = GetAppFirstTable(AppName).trimmed();
        }
        // stat_ has to know the source before sourceText below and before the later statements are
        // built.
        stat_.setSource(SourceText);
        if (SourceText.trimmed().isEmpty()) {
            ShowMessageBox(QStringLiteral("没有找到应用【%1】的数据表，不能统计！").arg(AppName), MessageIcon::Warning);
        } else {
            // The source's columns only: no row is read.
            Table1->setSql(QStringLiteral("SELECT * FROM ") + stat_.sourceText() + QStringLiteral(" WHERE 1=0"));
            Table1->setHiddenFields(HiddenFields);
            Table1->open();
        }
        // Walks backwards so that a removal does not shift entries still to be examined. A caption
        // goes together with its name to keep the pairs, and the shorter list sets the limit.
        for (qsizetype i = qMin(names.size(), captions.size()) - 1; i >= 0; --i)
            if (HiddenFields.contains(names[i].trimmed(), Qt::CaseInsensitive)) {
                names.removeAt(i);
                captions.removeAt(i);
            }
    } catch (const std::exception& e) {
        // The engine's own text goes to the log; the user reads what could not be counted.
        qWarning("statistics of %s: %s", qPrintable(AppName), qPrintable(statErrorText(e)));
        ShowMessageBox(
            QStringLiteral("统计数据源【%1】不能打开，不能统计！").arg(SourceText.isEmpty() ? AppName : SourceText),
            MessageIcon::Error);
    }

    bool hasDepartment = false;
    // When the source could not be opened the field list is empty, and the grouping and date lists
    // stay without fields.
    for (db::Field* f : Table1->isActive() ? Table1->fields() : QList<db::Field*>()) {
        const QString name = f->name();
        if (name.compare(QStringLiteral("部门"), Qt::CaseInsensitive) == 0)
            hasDepartment = true; // the department restricts the counts even where it is hidden
        // The department check stands above this line on purpose: hidden fields are skipped for
        // the lists but still count for hasDepartment.
        if (!f->isVisible())
            continue;
        if (direct) {
            if (!statCountableType(f->type()))
                continue;
            // A table used directly has no captions here, so the field name serves as both.
            names << name;
            captions << name;
            if (statDateType(f->type())) {
                DateCombobox1->addItem(name);
                DateCombobox->addItem(name);
            }
        } else {
            // The grouping lists show the captions and keep the names.
            QString title = name;
            // The title starts as the field name, which remains if the lookup does not replace it.
            GridTitleOfField(AppName, name, title);
            if (statTextType(f->type())) {
                // The name travels as item data, because groupField needs the name while the user
                // sees the title.
                cmbGroupby->addItem(title, name);
                // The second grouping list holds bare names, since its visible text is passed to
                // the statistic as the field.
                cmbGroupby1->addItem(name);
            }
            // The field of this name is treated as a date field whatever type it is stored in.
            if (statDateType(f->type()) || name == QStringLiteral("出生年月")) {
                cmbGroupby->addItem(title, name);
                DateFields << name;
                DateCombobox1->addItem(title);
                DateCombobox->addItem(name);
            }
        }
    }
    // In direct mode the panel stays hidden even if date fields were found.
    if (!direct)
        DatePanel->setVisible(DateCombobox->count() > 0);
    // Both indexes are set alike so that caption and name match; -1 leaves the current text empty
    // when there is no date field.
    DateCombobox1->setCurrentIndex(DateCombobox1->count() ? 0 : -1);
    DateCombobox->setCurrentIndex(DateCombobox->count() ? 0 : -1);

    // The conditions: the caller's, and an ordinary user's department when the source has it.
    stat_.setCallerCondition(CallerCondition);
    // The department restriction is decided in stat_ from the user's level and group, and from
    // whether the source has a department field at all.
    stat_.setDepartment(session().UserLevel, session().CurrentUserGroup, hasDepartment);
    WhereText = stat_.whereText();

    // RangeFields and RangeItems belong together by index: the range texts of RangeFields[i] are
    // in RangeItems[i].
    if (!direct) {
        try {
            QString rangeText;
            GetDateCountFields(AppName, rangeText);
            RangeFields = statLines(rangeText);
            RangeFields.removeIf(
                [this](const QString& f) { return HiddenFields.contains(f.trimmed(), Qt::CaseInsensitive); });
        } catch (const std::exception&) {
            RangeFields.clear(); // no age ranges then
        }
        for (const QString& field : RangeFields) {
            QString items;
            try {
                GetFieldRangeText(AppName, field, items);
            } catch (const std::exception&) {
                // The empty list is still appended below; skipping the field instead would shift
                // the ranges of the fields after it.
                items.clear();
            }
            RangeItems << statLines(items);
        }
    }

    // One statistic per field; the first is the root, the others its children.
    const qsizetype count = qMin(names.size(), captions.size());
    // Cut to the common length, so that an index valid for the captions is valid here too.
    StatFields = names.mid(0, count);
    StatCaptions.clear();
    QTreeWidgetItem* rootNode = nullptr;
    for (qsizetype i = 0; i < count; ++i) {
        const QString caption = captions[i].trimmed();
        StatCaptions << caption;
        ListBox1->addItem(StatFields[i]);
        ComboBox1->addItem(caption);
        // The first field becomes the top-level node that the fallbacks in cmbGroupbyChange and
        // GroupDateClick reach with topLevelItem(0).
        auto* node = rootNode ? new QTreeWidgetItem(rootNode) : new QTreeWidgetItem(TreeView1);
        node->setText(0, caption);
        // The node carries the statistic's index, which TreeView1Click hands to ComboBox1.
        node->setData(0, Qt::UserRole, int(i));
        if (!rootNode)
            rootNode = node;
    }
    setWindowTitle(AppName + QStringLiteral("数据统计"));
    PanelTitle->setText(AppName + QStringLiteral("数据统计分析图表"));

    // The first statistic is counted at once. No node has been selected and no grouping chosen
    // yet, so it is a plain count.
    if (count > 0) {
        ComboBox1->setCurrentIndex(0);
        ComboBox1Change();
    }
    combStyle->setCurrentIndex(StatStyleAll);
    TreeView1->expandAll();
    TreeView1->setFocus();
    // With a single statistic there is nothing to choose, so the tree and its hide button are left
    // out.
    TreePanel->setVisible(count > 1);
    btnSize->setVisible(count > 1);
}

// Builds the statement for CurrentField and returns it as a new, opened dataset. There are three
// routes: a range field is counted by its ranges, a grouping field gives sums, anything else is a
// count of the values. Query is not touched, so after an exception the caller still has the
// previous result.
db::Query* TfrmTJWizard::computeResult()
{
    // Needs Query to have a connection; ComboBox1Change checks that before it calls.
    db::Connection& connection = *Query->connection();
    const int index = ComboBox1->currentIndex();
    const QString caption = StatCaptions.value(index);
    // Field names are compared without regard to case; the position found also selects the entry
    // of RangeItems.
    const qsizetype range = RangeFields.indexOf(CurrentField, Qt::CaseInsensitive) >= 0
        ? RangeFields.indexOf(CurrentField, Qt::CaseInsensitive)
        : -1;
    StatStatement statement;
    if (range >= 0) {
        // The age ranges: the range field's values under the same conditions as every
        // statistic, counted here; the group field does not apply.
        stat_.setStatistic(StatKind::Count, CurrentField, caption);
        const QStringList& items = RangeItems.at(range);
        QList<qint64> counts;
        const db::Field* column = Table1->findField(CurrentField);
        if (column && statDateType(column->type())) {
            // A date column: each range is a period of dates, counted by one statement.
            const StatStatement periods = stat_.periodCounts(CurrentField, StatRangePeriods(items, CurrentDate()));
            // The statement yields one row with a column per range, so column i belongs to
            // items[i]. A missing row or an empty value is taken as 0, which keeps counts as long
            // as items.
            db::Statement st = connection.prepare(periods.sql, periods.params);
            const bool row = st.step();
            for (qsizetype i = 0; i < items.size(); ++i)
                counts << (row && !st.isNull(int(i)) ? st.value(int(i)).toLongLong() : 0);
        } else {
            // Texts ("198005", "1980-05-01"): each value read and counted.
            const StatStatement values = stat_.fieldValues(CurrentField);
            db::Statement st = connection.prepare(values.sql, values.params);
            // Values that are null are passed on as empty texts, so texts has one entry for each
            // row read.
            QStringList texts;
            while (st.step())
                texts << (st.isNull(0) ? QString() : st.value(0).toString());
            counts = CountStatRanges(items, texts, CurrentDate());
        }
        QList<StatExtraRow> rows;
        for (qsizetype i = 0; i < items.size(); ++i)
            rows << StatExtraRow{items[i], counts[i]};
        // Counts made here are turned back into a statement, so that the grid, the charts and the
        // Excel output get an ordinary dataset in this case too.
        statement = stat_.rowsResult(CurrentField + QStringLiteral("分类"), rows);
    } else {
        const QString g = groupField();
        const QString g1 = cmbGroupby1->currentText().trimmed();
        // A date group, with its panel shown, sums by year or by year and month; another grouping
        // field gives a plain sum once a tree node has been selected; in the remaining cases the
        // rows are counted.
        StatKind kind = StatKind::Count;
        if (PanelGroup1->isVisibleTo(this) && !g.isEmpty())
            kind = GroupDateButtons->checkedId() == 1 ? StatKind::ByYear : StatKind::ByYearMonth;
        else if (SelectedNode && !g.isEmpty())
            kind = StatKind::Sum;
        // Only numbers add up: a text or date field would give empty sums.
        if (kind != StatKind::Count && Table1->isActive())
            if (const db::Field* f = Table1->findField(CurrentField); f && !statNumberType(f->type()))
                throw zel::Error(
                    QStringLiteral("【%1】不是数值字段，不能分组求和；请选择数值字段，或清空求和项。").arg(caption));
        // Must come before countedGroups, countColumn and result, which are built from the
        // statistic stored here.
        stat_.setStatistic(kind, CurrentField, caption, g, g1);
        // A logical field's groups are read here too, to be named as its check boxes read (是, 否)
        // rather than by the stored True/False.
        const db::Field* counted = Table1->isActive() ? Table1->findField(CurrentField) : nullptr;
        const bool logical = counted && counted->type() == db::FieldType::Boolean;
        // A plain count needs no reading beforehand. It is read here when rows have to be added,
        // or when the stored values of a logical field have to be renamed.
        if (kind == StatKind::Count && (checkfill->isChecked() || ISNull->isChecked() || logical)) {
            // One reading of the source: the groups with their values, and the rows of the group
            // of empty values, which are the unfilled count under the same conditions.
            const StatStatement counted = stat_.countedGroups();
            // Column 0 is the group's value. Groups with a value take their number from column 1,
            // the empty group takes its own from column 2.
            db::Statement st = connection.prepare(counted.sql, counted.params);
            QList<StatExtraRow> groups;
            QStringList present;
            qint64 unfilled = 0;
            while (st.step()) {
                if (st.isNull(0)) {
                    unfilled += st.value(2).toLongLong();
                    continue;
                }
                const QString label = logical
                    ? (db::storedTruth(st.value(0)) ? QStringLiteral("是") : QStringLiteral("否"))
                    : st.value(0).toString();
                groups << StatExtraRow{label, st.value(1).toLongLong()};
                // Kept trimmed, for the comparison with the defined values below.
                present << label.trimmed();
            }
            // The added rows are kept apart from the groups, because they are placed after them in
            // both of the ways the result can be built.
            QList<StatExtraRow> extra;
            if (checkfill->isChecked() && unfilled > 0)
                extra << StatExtraRow{QStringLiteral("未填"), unfilled};
            else if (logical && unfilled > 0)
                groups << StatExtraRow{QString(), unfilled}; // the empty group, as a plain count shows it
            // Values that the field's rule defines but no row contains are added with 0. With A, B
            // and C defined and only A and B found, the result gets a row C of 0.
            if (ISNull->isChecked()) {
                const QString valueList = GetFieldRule(AppName, CurrentField, LookupApp{AppName, QString()}).text;
                if (!valueList.trimmed().isEmpty())
                    for (const QString& v : StatUnusedValues(valueList, present))
                        extra << StatExtraRow{v, 0};
            }
            // A result of a few rows is shown from what was read; a long one (many distinct
            // values) is read again with the extra rows after it.
            if (groups.size() + extra.size() <= MaxShownRows)
                statement = stat_.rowsResult(stat_.countColumn(), groups + extra);
            else
                statement = stat_.result(extra);
        } else {
            statement = stat_.result();
        }
    }
    // The dialog is the parent, so the dataset is released with it even if it is never replaced.
    auto* result = new db::Query(&connection, this);
    try {
        result->setSql(statement.sql);
        // The parameters belong to the statement just set and have to be bound before it is
        // opened.
        for (const auto& p : statement.params)
            result->setParam(p.first, p.second);
        result->open();
    } catch (...) {
        // Without this a failed dataset would stay among the dialog's children until the dialog is
        // closed, one more for each failed attempt.
        delete result;
        throw;
    }
    return result;
}

// Counts the statistic selected in ComboBox1 and puts the result on display. The new dataset is
// complete before the old one is given up, so an error leaves grid and charts as they were.
void TfrmTJWizard::ComboBox1Change()
{
    const int index = ComboBox1->currentIndex();
    // A source that could not be opened was reported at opening: nothing is counted.
    if (index < 0 || index >= StatFields.size() || !Query->connection() || !Table1->isActive())
        return;
    // computeResult reads this member, so it is set first.
    CurrentField = StatFields[index];
    db::Query* result = nullptr;
    try {
        result = computeResult();
    } catch (const std::exception& e) {
        // The previous result stays. The engine's own text goes to the log.
        if (dynamic_cast<const db::DbError*>(&e)) {
            // Database errors are logged and replaced by a general message; other errors, such as
            // the refusal to sum a field that is no number, were written for the user and are
            // shown.
            qWarning("statistics of %s: %s", qPrintable(AppName), qPrintable(statErrorText(e)));
            ShowMessageBox(
                QStringLiteral("统计失败：【%1】的统计不能完成，请检查数据表和统计字段的定义。").arg(CurrentField),
                MessageIcon::Error);
        } else {
            ShowMessageBox(QStringLiteral("统计失败：") + statErrorText(e), MessageIcon::Error);
        }
        return;
    }
    // Copied after a successful count, so that both texts describe the result on display.
    WhereText = stat_.whereText();
    DateCondition = stat_.dateCondition();
    // The order matters: charts and grid are detached from the old result before it is deleted,
    // and the member points to the new one before anything reads it again.
    detachSeries();
    DBGrid1->setDataSet(nullptr);
    delete Query;
    Query = result;
    try {
        ApplyDisplayFormats(Query, AppName);
    } catch (const std::exception&) {
        // the numbers keep their plain format
    }
    DBGrid1->setDataSet(Query);
    fitColumns();
    // Each new result starts with the full mark style. Setting the index does not run
    // combStyleChange, and BindCharts below reads the new value.
    combStyle->setCurrentIndex(StatStyleAll);
    // While the table page is open the charts stay empty; PageControl1Change draws them when the
    // user comes back to the chart page.
    if (PageControl1->currentIndex() == 0)
        BindCharts();
}

// Empties both charts so that BindCharts can start afresh; it may be called when they are empty
// already.
void TfrmTJWizard::detachSeries()
{
    for (StatChartView* view : {DBChart1, DBChart2}) {
        QChart* chart = view->chart();
        // Removing the series also deletes them, which is why Series1 and Series2 are cleared at
        // the end. An axis that is removed passes to the caller instead, so it is deleted in the
        // loop; axes() returns a list of its own, which the removals do not disturb.
        chart->removeAllSeries();
        for (QAbstractAxis* axis : chart->axes())
            chart->removeAxis(axis), delete axis;
    }
    Series1 = nullptr;
    Series2 = nullptr;
}

// Draws both charts from the rows of Query: column 0 gives the labels, column 1 the values. Both
// are drawn although one is visible, so changing the chart type needs no new drawing.
void TfrmTJWizard::BindCharts()
{
    detachSeries();
    const QString caption = StatCaptions.value(ComboBox1->currentIndex());
    QStringList labels;
    QList<double> values;
    // Two columns are the least a chart can use.
    bool ok = Query->isActive() && Query->fieldCount() >= 2;
    if (ok) {
        const db::Field* labelField = Query->field(0);
        const db::Field* valueField = Query->field(1);
        const int rows = Query->recordCount();
        // Stops at the first value that is no number and then reports the result as unsuitable;
        // the charts are already empty at that point. A null value is drawn as 0.
        for (int r = 0; r < rows && ok; ++r) {
            const QVariant v = valueField->valueAt(r);
            double d = 0;
            if (!v.isNull())
                d = v.toDouble(&ok);
            labels << labelField->asStringAt(r);
            values << d;
        }
    }
    if (!ok) {
        ShowMessageBox(QStringLiteral("当前的结果不能做统计图表,请重新选择统计条件!"), MessageIcon::Warning);
        return;
    }
    // Summed before the list is cut, so with 500 rows the shares still refer to all 500 and not to
    // the 300 drawn.
    double total = 0;
    for (double v : values)
        total += v;
    // A chart of thousands of bars or slices is unreadable and slow to draw: the charts show the
    // first rows (shares stay those of the whole result), the table shows every row.
    if (values.size() > MaxChartRows) {
        values.resize(MaxChartRows);
        labels.resize(MaxChartRows);
    }
    const int style = combStyle->currentIndex();
    // These style numbers already put the row's label into the mark text. For the others the label
    // is written on a line above it, or the bar would have no name on the axis.
    const bool styleHasLabel = style == 1 || style == 3 || style == 4 || style == 6;

    // The bar chart: one bar per row; each bar's mark text names it on the category axis.
    Series1 = new QBarSeries;
    auto* set = new QBarSet(caption);
    QStringList categories;
    for (qsizetype i = 0; i < values.size(); ++i) {
        *set << values[i];
        // The share is the value divided by the total, 30 of 120 giving 0.25; a total of 0 gives
        // the share 0 instead of a division by zero.
        const QString mark = StatMarkLabel(style, values[i], labels[i], total ? values[i] / total : 0, total);
        categories << (styleHasLabel ? mark : labels[i] + u'\n' + mark);
    }
    Series1->append(set);
    Series1->setLabelsVisible(true);
    QChart* bar = DBChart1->chart();
    // The series and the axis must both be in the chart before attachAxis can join them.
    bar->addSeries(Series1);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    bar->addAxis(axisX, Qt::AlignBottom);
    Series1->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    bar->addAxis(axisY, Qt::AlignLeft);
    Series1->attachAxis(axisY);
    // Room above the highest bar for its top face in 3D.
    double highest = 0;
    for (double v : values)
        highest = qMax(highest, v);
    // With a highest bar of 50 the axis is set to 55 before it is rounded to even steps. If no
    // value is above 0 it runs to 1, since a range from 0 to 0 could not be drawn.
    axisY->setRange(0, highest > 0 ? highest * 1.1 : 1);
    axisY->applyNiceNumbers();
    bar->setTitle(caption);

    // The pie chart: one slice per row, labelled in the mark style.
    Series2 = new QPieSeries;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QPieSlice* slice = Series2->append(StatMarkLabel(style, values[i], labels[i], total ? values[i] / total : 0,
                                                         total),
                                           values[i]);
        // A slice of nothing has no room for a label: the labels of several would lie on one
        // another at the same point (the legend still lists the row).
        slice->setLabelVisible(values[i] != 0);
    }
    QChart* pie = DBChart2->chart();
    pie->addSeries(Series2);
    pie->setTitle(caption);
    // The legend is set again for the new series, from the one box that serves both charts.
    applyLegend();
    // The new series are drawn as their chart's 3D box says.
    for (StatChartView* view : {DBChart1, DBChart2})
        view->setThreeD(view->threeD());
}

// The chart on display is the one that printing, saving and the 3D box work on.
StatChartView* TfrmTJWizard::currentChart() const
{
    return Notebook1->currentIndex() == 1 ? DBChart2 : DBChart1;
}

// Draws the chart as it stands on the screen, scaled into target; printing and saving share it.
void TfrmTJWizard::renderChart(QPainter& painter, const QRectF& target) const
{
    StatChartView* view = currentChart();
    view->render(&painter, target, view->viewport()->rect());
}

void TfrmTJWizard::applyLegend()
{
    for (StatChartView* view : {DBChart1, DBChart2})
        view->chart()->legend()->setVisible(CheckBox1->isChecked());
}

// The common way to a new count: the grouping, the check boxes, the date scope and the query
// condition all end here. A null node, as from an empty tree, does nothing.
void TfrmTJWizard::TreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // From now on a chosen grouping field leads to sums, since computeResult asks for a selected
    // node before it adds up.
    SelectedNode = node;
    PanelGroup->setVisible(true);
    ComboBox1->setCurrentIndex(node->data(0, Qt::UserRole).toInt());
    ComboBox1Change();
}

// Returns the field name stored with the entry, not the title shown; empty means no grouping.
QString TfrmTJWizard::groupField() const
{
    return cmbGroupby->currentData().toString().trimmed();
}

// The date panel is switched before the recount, because computeResult looks at it to choose
// between year, month and a plain sum. The node to count is the selected one, else the tree's
// current one, else the first.
void TfrmTJWizard::cmbGroupbyChange()
{
    const QString g = groupField();
    PanelGroup1->setVisible(SelectedNode && !g.isEmpty() && DateFields.contains(g, Qt::CaseInsensitive));
    TreeView1Click(SelectedNode                   ? SelectedNode
                       : TreeView1->currentItem() ? TreeView1->currentItem()
                                                  : TreeView1->topLevelItem(0));
}

// Counts the current statistic again with the present settings. It serves the year and month
// buttons and is also called wherever a condition has changed.
void TfrmTJWizard::GroupDateClick()
{
    TreeView1Click(SelectedNode ? SelectedNode : TreeView1->topLevelItem(0));
}

void TfrmTJWizard::ISNullClick()
{
    GroupDateClick();
}

// The 3D setting belongs to each chart, so the box has to follow the chart now shown. The data is
// not counted again, as both charts are already drawn.
void TfrmTJWizard::RadioGroup1Click()
{
    Notebook1->setCurrentIndex(RadioGroup1Buttons->checkedId() == 1 ? 1 : 0);
    CheckBox2->setChecked(currentChart()->threeD());
    applyLegend();
}

// The style changes the texts at the marks and not the numbers, so redrawing from Query is enough.
void TfrmTJWizard::combStyleChange()
{
    BindCharts();
}

void TfrmTJWizard::CheckBox1Click()
{
    applyLegend();
}

void TfrmTJWizard::CheckBox2Click()
{
    // Affects the visible chart alone; the other keeps its own setting.
    currentChart()->setThreeD(CheckBox2->isChecked());
}

// Passes the chosen period to stat_ and recounts if it is accepted. If it is refused, the result
// on display stays.
void TfrmTJWizard::applyScope(StatDateScope scope, int year)
{
    const QString field = DateCombobox->currentText();
    // The two picker dates are passed with every scope, not just with a range; today's date is the
    // reference for the current year.
    if (!stat_.setDateScope(field, scope, year, DateTimePicker1->date(), DateTimePicker2->date(), CurrentDate())) {
        // A refused range is always reported. For the other scopes the message is left out when no
        // date field is chosen, as there is then no date value to complain about.
        if (scope == StatDateScope::Range)
            ShowMessageBox(QStringLiteral("输入日期范围错误！"), MessageIcon::Error);
        else if (!field.trimmed().isEmpty())
            ShowMessageBox(QStringLiteral("输入日期值错误！"), MessageIcon::Error);
        return;
    }
    GroupDateClick();
}

// Shows the inputs that belong to the checked scope and applies it. The last branch is the button
// for all dates, which lifts the restriction.
void TfrmTJWizard::RadioButton2Click()
{
    PanelDateRange->setVisible(RadioButton2->isChecked());
    PanelYear->setVisible(RadioButton4->isChecked());
    if (RadioButton1->isChecked()) {
        applyScope(StatDateScope::ThisYear, 0);
    } else if (RadioButton4->isChecked()) {
        bool number = false;
        const int year = YearCombobox->currentText().trimmed().toInt(&number);
        // Text that is no number leaves the period as it is, without a message, since the user may
        // still be about to type the year.
        if (number)
            applyScope(StatDateScope::Year, year);
    } else if (RadioButton2->isChecked()) {
        applyScope(StatDateScope::Range, 0);
    } else {
        applyScope(StatDateScope::All, 0);
    }
}

// Runs when a year is picked and also when the input field loses the focus, so it stays silent on
// text that is no number.
void TfrmTJWizard::YearComboboxChange()
{
    bool number = false;
    const int year = YearCombobox->currentText().trimmed().toInt(&number);
    if (!number)
        return;
    // Years from 1900 to 2098 are accepted, both ends included.
    if (year < 1900 || year > 2098) {
        ShowMessageBox(QStringLiteral("输入日期值错误！"), MessageIcon::Error);
        return;
    }
    // While another scope is checked the year just waits in its field; RadioButton2Click reads it
    // when that scope is chosen.
    if (RadioButton4->isChecked())
        applyScope(StatDateScope::Year, year);
}

void TfrmTJWizard::SpeedButton7Click()
{
    // Equal dates pass and give a range of one day.
    if (DateTimePicker2->date() < DateTimePicker1->date()) {
        ShowMessageBox(QStringLiteral("输入日期范围错误！"), MessageIcon::Error);
        return;
    }
    // setChecked does not emit clicked, so the handler is called directly to apply the range.
    RadioButton2->setChecked(true);
    RadioButton2Click();
}

void TfrmTJWizard::DateCombobox1Change()
{
    // Keeps the hidden list of names at the index of the visible one. The new field takes effect
    // when a scope is applied next.
    DateCombobox->setCurrentIndex(DateCombobox1->currentIndex());
}

// Works as a switch: pressing it asks for a condition and adds it to the others, releasing it
// removes that condition. Both ways end in a recount.
void TfrmTJWizard::FindbtnClick()
{
    if (Findbtn->isChecked()) {
        if (!runQueryDialog(Query1)) {
            // After a cancelled dialog the button must not look as if a condition were in force.
            // This call emits no clicked signal, so the branch below does not run.
            Findbtn->setChecked(false);
            return;
        }
        // The query's condition, without its "where" and its order.
        QString condition;
        UserWhereClause(Query1->sql(), condition);
        condition = condition.trimmed();
        // Removes the five letters of the keyword: "where A = 1" becomes "A = 1", which stat_ can
        // join with its other conditions.
        if (condition.startsWith(QStringLiteral("where"), Qt::CaseInsensitive))
            condition = condition.mid(5).trimmed();
        // The parameters go along with the text, because the condition may refer to them by name.
        stat_.setQueryCondition(condition, Query1->params());
    } else {
        Query1->close();
        stat_.setQueryCondition(QString());
    }
    GroupDateClick();
}

// Prints the chart on display after a question and the printer dialog; refusing either one ends it
// without output.
void TfrmTJWizard::SpeedButton1Click()
{
    if (!AskYesNo(QStringLiteral("是否确定要打印?")))
        return;
    QPrinter printer;
    if (!choosePrinter(printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageBox(QStringLiteral("打印机不能使用!"), MessageIcon::Error);
        return;
    }
    const QRect page = painter.viewport();
    QSize size = currentChart()->viewport()->size();
    // Enlarges the picture to the page without distorting it: 800 by 600 on a page of 2400 by 3200
    // becomes 2400 by 1800, placed at the top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    renderChart(painter, QRectF(page.topLeft(), size));
    painter.end();
}

void TfrmTJWizard::SpeedButton6Click()
{
    QString file = choosePictureFile();
    if (file.isEmpty())
        return;
    // A name without an extension gets one, "chart" becoming "chart.bmp". Another extension is
    // kept, but the content is written as BMP in any case.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bmp");
    QImage picture(currentChart()->viewport()->size(), QImage::Format_RGB32);
    // A new QImage has undefined content, so it is filled before the chart is painted on it.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    renderChart(painter, picture.rect());
    // The painter has to release the image before it is written to the file.
    painter.end();
    if (!picture.save(file, "BMP"))
        ShowMessageBox(QStringLiteral("不能保存文件：") + file, MessageIcon::Error);
}

// Exports the dataset in Query, so the Excel sheet is the same whether the chart or the table page
// is open.
void TfrmTJWizard::SpeedButton5Click()
{
    if (PageControl1->currentIndex() > 1 || !Query->isActive())
        return;
    if (!AskYesNo(QStringLiteral("是否确定要保存统计数据到Excel表格中?")))
        return;
    try {
        ExportDataSourceToExcel(Query, AppName + QStringLiteral("数据统计"), AppName + QStringLiteral("数据统计"));
    } catch (const std::exception& e) {
        ShowMessageBox(statErrorText(e), MessageIcon::Error);
    }
}

// Hides the tree and swaps the two edge buttons. The width is read first, because a hidden panel
// has no width in the splitter.
void TfrmTJWizard::btnSizeClick()
{
    const int width = Splitter1->sizes().value(0);
    TreeWidthBeforeHide = width < 2 ? StatShownTreeWidth : width;
    TreePanel->setVisible(false);
    btnSize->setVisible(false);
    btnSize1->setVisible(true);
    placeSizeButtons();
}

// Shows the tree again at its former width, or at 180 if that was below 10.
void TfrmTJWizard::btnSize1Click()
{
    const int width = TreeWidthBeforeHide > 9 ? TreeWidthBeforeHide : StatShownTreeWidth;
    TreePanel->setVisible(true);
    // Read after the panel is visible. Of 1000 in total a tree of 161 leaves 839 for the right
    // side, which never gets less than 1.
    QList<int> sizes = Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    Splitter1->setSizes({width, qMax(1, total - width)});
    btnSize1->setVisible(false);
    btnSize->setVisible(true);
    placeSizeButtons();
}

void TfrmTJWizard::Splitter1Moved()
{
    placeSizeButtons();
}

// The chart page is redrawn on each visit, because a count made on another page does not draw it;
// the other pages adjust the column widths.
void TfrmTJWizard::PageControl1Change(int index)
{
    if (index == 0)
        BindCharts();
    else
        fitColumns();
}

void TfrmTJWizard::fitColumns()
{
    if (!Query)
        return;
    // The grid shares the width of its page; while the page is hidden the grid has no width of
    // its own yet, so the page control's is taken.
    const int width = DBGrid1->isVisible() ? DBGrid1->width() : PageControl1->width() - 10;
    // Counts at least one column, which keeps the division below valid for a result without
    // fields. A width of 800 gives four columns 800 / 4 - 20 = 180 each, while twenty columns
    // would get 20 and are held at 40.
    const int columns = qMax(1, Query->fieldCount());
    for (int c = 0; c < columns; ++c)
        DBGrid1->setColumnWidth(c, qMax(40, width / columns - 20));
}

// Gives the width to store. For a hidden tree, or one the splitter reports with 0, that is the
// last known width, so closing with the tree hidden does not store 0.
int TfrmTJWizard::treeWidth() const
{
    if (!TreePanel->isVisibleTo(this))
        return TreeWidthBeforeHide;
    const int width = Splitter1->sizes().value(0);
    return width > 0 ? width : TreeWidthBeforeHide;
}

void TfrmTJWizard::FormClose()
{
    // A dialog that was never shown has not read the stored width and must not overwrite it.
    if (!Activated)
        return;
    text::IniFile ini(settings::viewFilePath());
    ini.writeInteger(StatWidthSection, AppName, treeWidth());
}

// Accepting and rejecting both pass through here, and so does closing the window, so the width is
// saved in one place. It is saved before the base class hides the dialog.
void TfrmTJWizard::done(int result)
{
    FormClose();
    QDialog::done(result);
}
