/*
 * Shows reminder records from several tables, one tab per definition, limited to a chosen period,
 * with sorting and output to Excel. BuildReminderTabs reads the definitions, opens a query for
 * each through openTabQuery and attaches it to a grid. Later applyPeriod replaces a tab's query
 * when the period or the current tab changes. An entry of tabs_ and its page in PageControl1 have
 * the same index, and choice_ is the one period shared by the tabs. Only the current tab is read
 * again; the others follow when they are opened.
 */
#include "office/TfrmEvent.h"

#include "library/core/Clock.h"
#include "library/core/FilterMacros.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/output/ExcelOutput.h"
#include "library/query/Conditions.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"
#include "platform/db/Query.h"
#include "platform/text/DelphiFormat.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/text/Lunar.h"
#include "platform/text/RtfText.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace zel;

namespace {

// Oracle is tested first, so it wins even when NetworkMode is set as well. Without either flag the
// library is treated as a Jet database.
ReminderDialect reminderDialect()
{
    if (session().OracleMode)
        return ReminderDialect::Oracle;
    return session().NetworkMode ? ReminderDialect::SqlServer : ReminderDialect::Jet;
}

// The caption of a tab: its name and the number of records it shows.
QString reminderCaption(const QString& name, int count)
{
    // For example, the name 合同 with 3 records gives "合同(3)".
    return name + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

} // namespace

TfrmEvent::TfrmEvent(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEvent"));
    setWindowTitle(QStringLiteral("系统提醒"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(760, 520);

    Label1 = officeui::label(QString(), "Label1", this);
    Label2 = officeui::label(QString(), "Label2", this);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    Choices = new QButtonGroup(this);
    auto* radios = new QHBoxLayout(RadioGroup1);
    const QStringList& texts = ReminderChoiceTexts();
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], RadioGroup1);
        // The button id is the position of its text and is later cast to ReminderChoice, so
        // ReminderChoiceTexts must keep the order of that enum.
        Choices->addButton(radio, i);
        radios->addWidget(radio);
    }
    radios->addStretch(1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PanelNone = officeui::label(QStringLiteral("系统未定义事件提醒！"), "PanelNone", this);
    PanelNone->setAlignment(Qt::AlignCenter);
    PanelNone->setFrameShape(QFrame::StyledPanel);
    PanelNone->hide();

    chkAutoOpen = new QCheckBox(QStringLiteral(" 自动打开"), this);
    chkAutoOpen->setObjectName(QStringLiteral("chkAutoOpen"));
    chkAutoOpen->setToolTip(QStringLiteral("系统运行时自动打开"));
    btnExcel = officeui::button(QStringLiteral("Excel"), "btnExcel", this, QStringLiteral("保存到Excel"));
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", this);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1, 1);
    top->addWidget(Label2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkAutoOpen);
    bottom->addStretch(1);
    bottom->addWidget(btnExcel);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(RadioGroup1);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(PanelNone, 1);
    layout->addLayout(bottom);

    {
        // The wait cursor is taken back by the destructor of the local struct, so it also goes
        // away when building the tabs throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        BuildReminderTabs();
    }

    const QDate today = CurrentDate();
    Label2->setText(QStringLiteral("%1年%2月%3日 ").arg(today.year()).arg(today.month()).arg(today.day())
                    + zel::text::formatDateTime(QStringLiteral("dddd"), QDateTime(today, QTime())));
    // The conversion takes the year counted from 1911, so 2024 is passed as 113.
    Label1->setText(zel::text::LunarDateText(zel::text::SolarToLunar(today.year() - 1911, today.month(), today.day()),
                                             QStringLiteral("阴历:")));

    // Only marks the button for the starting period; the first tab was already opened with
    // choice_, so no query is needed here.
    Choices->button(int(choice_))->setChecked(true);

    connect(Choices, &QButtonGroup::idClicked, this,
            Guarded([this](int id) { ChoosePeriod(static_cast<ReminderChoice>(id)); }));
    // Opening a tab brings it to the chosen period, as it may still show today's records or an
    // earlier choice. Tab changes made while building_ is set are ignored.
    connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this](int index) {
                if (!building_)
                    applyPeriod(index);
            }));
    // The setting is written at each toggle, not on closing. If the file cannot be written, the
    // user is told and the box keeps its new state.
    connect(chkAutoOpen, &QCheckBox::toggled, this, Guarded([](bool on) {
                zel::text::IniFile ini(settings::programFilePath());
                if (!settings::ControlEvent.write(ini, on))
                    ShowMessageBox(QStringLiteral("设置文件【%1】不能写入，自动打开的设置没有保存").arg(ini.fileName()),
                                   MessageIcon::Warning);
            }));
    connect(btnExcel, &QPushButton::clicked, this, Guarded([this] { ExcelClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Grids and queries both belong to the dialog's object tree and are destroyed after this body.
// Detaching them first means that no grid still refers to a query, whichever of the two goes
// first.
TfrmEvent::~TfrmEvent()
{
    for (Tab& tab : tabs_)
        tab.grid->setDataSet(nullptr);
}

// Reads the reminder definitions and creates a page, grid and query for each one that can be
// shown. The tab control stays hidden meanwhile, and building_ marks the time during which tab
// changes must not start queries.
void TfrmEvent::BuildReminderTabs()
{
    {
        const zel::text::IniFile ini(settings::programFilePath());
        // Showing the stored setting must not pass for a toggle by the user, which would write it
        // straight back to the file.
        const QSignalBlocker block(chkAutoOpen);
        chkAutoOpen->setChecked(settings::ControlEvent.read(ini));
    }
    building_ = true;
    PageControl1->hide();
    // Joins each dictionary row to its module by title and keeps those with the Event flag. The
    // flag is compared with 1 on the server databases and with the literal true on Jet, because
    // SQL Server and Oracle do not accept true in this place.
    const QString sql = QStringLiteral(
                            "select t1.*,t2.FirstTable,t2.sFilter,t2.Apptitle from usys_dict t1,usys_system t2 ")
        + (session().NetworkMode || session().OracleMode
               ? QStringLiteral("where t2.Apptitle=t1.TableName and Event=1 ")
               : QStringLiteral("where t2.Apptitle=t1.TableName and Event=true"));
    LibraryQuery rows(sql);
    // With no definitions at all the notice takes the place of the tab control, which stays
    // hidden.
    if (rows.isEmpty()) {
        PanelNone->show();
        building_ = false;
        return;
    }
    for (rows.first(); !rows.eof(); rows.next()) {
        Tab tab;
        tab.table = rows.trimmed(QStringLiteral("FirstTable"));
        tab.appTitle = rows.trimmed(QStringLiteral("Apptitle"));
        // A definition without a table, or for a module outside the user's permitted ones, is
        // dropped before its table is queried. Upper and lower case in the title do not matter.
        if (tab.table.isEmpty() || !session().PermittedModules.contains(tab.appTitle, Qt::CaseInsensitive))
            continue;
        // A library whose dictionary has no field list yet shows every field.
        if (const zel::db::Field* list = rows.findField(QStringLiteral("eventfield")))
            tab.fields = list->asString().trimmed();
        if (tab.fields.isEmpty())
            tab.fields = QStringLiteral("*");
        tab.dateField = rows.trimmed(QStringLiteral("EField"));
        // Macros are expanded once, with the date at building time. openTabQuery then reuses this
        // filter for each period.
        ExpandMacros(rows.trimmed(QStringLiteral("sFilter")), tab.filter, CurrentDate());
        tab.name = rows.trimmed(QStringLiteral("eventname"));
        if (tab.name.isEmpty())
            tab.name = tab.appTitle;
        // The mode depends on the name, so the fallback to the module title has to come first.
        tab.mode = ReminderModeOf(tab.name, rows.text(QStringLiteral("CField")));

        // A definition whose table or fields cannot be read gets no tab; the others still do.
        // The tabs show today's records until they become current; the first one is current at
        // once and shows the chosen period straight away (one reading of its table, not two).
        tab.query = openTabQuery(tab, tabs_.empty() ? choice_ : ReminderChoice::Today);
        // A failed definition is not added to tabs_. If the very first one fails, tabs_ is still
        // empty and the next definition is opened with the chosen period in its place.
        if (!tab.query)
            continue;
        tab.page = new QWidget(PageControl1);
        auto* pageLayout = new QVBoxLayout(tab.page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        tab.grid = new zel::ui::DataGrid(tab.page);
        tab.grid->setObjectName(QStringLiteral("DBGrid%1").arg(tabs_.size() + 1));
        QFont font = tab.grid->font();
        font.setPointSize(11);
        tab.grid->setFont(font);
        tab.grid->setTitleFont(font);
        tab.grid->setReadOnly(true);
        tab.grid->setTitleSort(false);
        tab.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        pageLayout->addWidget(tab.grid);
        // The painting function below needs the pointer itself: tab is local to this loop pass and
        // only a copy of it is kept in tabs_.
        zel::ui::DataGrid* grid = tab.grid;
        // Memo fields may hold rich text: their cells show its plain text.
        grid->paintCell = [grid](QPainter* painter, const QStyleOptionViewItem& option, int, int column) {
            const zel::db::Field* field = grid->columnField(column);
            // Other field types return false here and memo cells without rich text do so further
            // down; true is returned only after the cell's text has been drawn.
            if (!field || (field->type() != zel::db::FieldType::Memo && field->type() != zel::db::FieldType::FmtMemo))
                return false;
            const QString value = option.index.data(Qt::DisplayRole).toString();
            // The rich text functions work on bytes, so the displayed string is encoded in GBK
            // before it is tested and converted.
            const QByteArray bytes = zel::text::Gbk::encode(value);
            if (!zel::text::isRtf(bytes))
                return false;
            // The pen is changed for this cell only; without save and restore its colour would
            // carry over to whatever is painted next.
            painter->save();
            painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                       : QPalette::Text));
            // simplified() turns line breaks and runs of spaces into single spaces, so a memo of
            // several paragraphs becomes one line of text.
            painter->drawText(option.rect.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop,
                              zel::text::rtfToPlainText(bytes).simplified());
            painter->restore();
            return true;
        };
        grid->setDataSet(tab.query);
        SetupReminderColumns(grid, tab.query, tab.appTitle);
        connect(grid, &zel::ui::DataGrid::titleClicked, this,
                Guarded([this](int column) { SortReminderColumn(column); }));
        PageControl1->addTab(tab.page, reminderCaption(tab.name, tab.query->recordCount()));
        if (tab.mode == ReminderMode::Anniversary)
            PageControl1->setTabIcon(PageControl1->count() - 1, style()->standardIcon(QStyle::SP_FileDialogInfoView));
        // Added only for definitions that got a page, and straight after it, so the position in
        // tabs_ equals the page index. SortReminderColumn, applyPeriod, showCount and ExcelClick
        // all rely on this.
        tabs_.push_back(tab);
    }
    PageControl1->show();
    // Switches to the second page and back, ending on the first. building_ is still set, so
    // neither switch reads a table again.
    if (PageControl1->count() > 1) {
        PageControl1->setCurrentIndex(1);
        PageControl1->setCurrentIndex(0);
    }
    building_ = false;
}

// Opens the tab's table for the given period, first with the defined field list and then with all
// fields. Returns a query owned by the dialog, or null when every attempt fails with a database
// error. The list that worked is written back to tab.fields, so a broken list is tried only once.
zel::db::Query* TfrmEvent::openTabQuery(Tab& tab, ReminderChoice choice)
{
    const ReminderCondition condition = ReminderConditionOf(choice, tab.mode, reminderDialect(),
                                                            ConditionFieldName(tab.dateField), CurrentDate());
    // An empty condition means no where clause, so the table is limited only by the tab's own
    // filter, if it has one.
    QString where;
    if (!condition.text.isEmpty())
        where = QStringLiteral(" where ") + condition.text;
    // A defined list such as "A,B" gives two attempts, "A,B" and then "*"; if the list is "*"
    // already, there is just one.
    QStringList lists{tab.fields};
    if (tab.fields != QStringLiteral("*"))
        lists << QStringLiteral("*");
    for (const QString& fields : lists) {
        // The smart pointer deletes a query whose attempt failed. After release() the dialog,
        // given here as the parent, is the owner.
        auto query = std::make_unique<zel::db::Query>(DModule ? DModule->ADOConnection : nullptr, this);
        query->setSql(QStringLiteral("select ") + fields + QStringLiteral(" from ") + session().TableQuoteOpen
                      + tab.table + session().TableQuoteClose + where);
        for (const auto& [name, value] : condition.params)
            query->setParam(name, value);
        try {
            // The filter is set inside the try block, so a database error in it also leads on to
            // the next field list.
            if (!tab.filter.isEmpty()) {
                query->setFilter(tab.filter);
                query->setFiltered(true);
            }
            query->open();
        } catch (const zel::db::DbError&) {
            // Only database errors lead to the next attempt; other exceptions leave the method.
            continue;
        }
        tab.fields = fields;
        return query.release();
    }
    return nullptr;
}

// Builds the grid's columns from the fields of the open data set, leaving out automatic numbers
// and blob fields. Titles come from the dictionary for the given module.
void TfrmEvent::SetupReminderColumns(zel::ui::DataGrid* grid, zel::db::DataSet* dataSet, const QString& appTitle)
{
    std::vector<zel::ui::GridColumn> columns;
    for (zel::db::Field* field : dataSet->fields()) {
        if (field->type() == zel::db::FieldType::AutoInc || zel::db::isBlobType(field->type()))
            continue;
        zel::ui::GridColumn column;
        column.fieldName = field->name().trimmed();
        QString title;
        GridTitleOfField(appTitle, column.fieldName, title);
        column.title = title.trimmed();
        // The title sets the starting width, held between 32 and 64 pixels: a title 40 pixels wide
        // gives 48, one of 100 gives 64. The cases below can only widen it.
        column.width = std::clamp(TextWidthForFont(column.title, grid->font()) + 8, 32, 64);
        // A date or a short text is read in full: the date, or up to six characters of the text.
        using zel::db::FieldType;
        if (field->type() == FieldType::Date || field->type() == FieldType::DateTime)
            column.width = std::max(column.width, TextWidthForFont(QStringLiteral("2026-12-31"), grid->font()) + 12);
        else if (zel::db::isSizedText(field->type()))
            column.width = std::max(column.width,
                                    TextWidthForFont(QString(std::clamp(field->size(), 2, 6), QChar(0x6C49)),
                                                     grid->font())
                                        + 12);
        columns.push_back(column);
    }
    grid->setColumns(std::move(columns));
}

// Sorts the current tab by the clicked column: ascending at first, descending when it is ascending
// already, then ascending again.
void TfrmEvent::SortReminderColumn(int column)
{
    // The signal brings only the column, so the grid is taken from the current tab. Indexes
    // outside the tabs or the columns are ignored.
    const int index = PageControl1->currentIndex();
    if (index < 0 || index >= tabCount() || column < 0)
        return;
    Tab& tab = tabs_[size_t(index)];
    if (column >= tab.grid->gridColumnCount())
        return;
    const QString field = tab.grid->gridColumn(column).fieldName;
    if (tab.grid->sortMarker(column) == zel::ui::SortMarker::Ascending) {
        tab.query->setSort(ConditionFieldName(field) + QStringLiteral(" DESC"));
        tab.grid->setSortMarker(column, zel::ui::SortMarker::Descending);
    } else {
        tab.query->setSort(ConditionFieldName(field));
        tab.grid->setSortMarker(column, zel::ui::SortMarker::Ascending);
    }
}

// Stores the period for all tabs but reads only the current one again; each other tab takes it
// over when it becomes current.
void TfrmEvent::ChoosePeriod(ReminderChoice choice)
{
    choice_ = choice;
    // Needed when the call does not come from a click on the radio button. setChecked sends no
    // idClicked, so this does not call the method again.
    if (QAbstractButton* button = Choices->button(int(choice)); button && !button->isChecked())
        button->setChecked(true);
    applyPeriod(PageControl1->currentIndex());
}

// Reads the tab again for the chosen period and swaps the new query in. Tabs in List mode keep the
// records they were built with, whatever the period.
void TfrmEvent::applyPeriod(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    Tab& tab = tabs_[size_t(index)];
    if (tab.mode == ReminderMode::List)
        return;
    // A period that cannot be selected leaves the tab as it was.
    zel::db::Query* query = openTabQuery(tab, choice_);
    if (!query)
        return;
    // The order matters: the grid moves to the new query before the old one is deleted, so it does
    // not point at a freed object.
    tab.grid->setDataSet(query);
    delete tab.query;
    tab.query = query;
    // The new query has been given no sort order, so markers left from the old one would be false.
    for (int c = 0; c < tab.grid->gridColumnCount(); ++c)
        tab.grid->setSortMarker(c, zel::ui::SortMarker::None);
    showCount(index);
}

// Must run after tab.query has been replaced, since it counts the records of the query now in
// place.
void TfrmEvent::showCount(int index)
{
    PageControl1->setTabText(index,
                             reminderCaption(tabs_[size_t(index)].name, tabs_[size_t(index)].query->recordCount()));
}

void TfrmEvent::ExcelClick()
{
    const int index = PageControl1->currentIndex();
    if (index < 0 || index >= tabCount())
        return;
    const Tab& tab = tabs_[size_t(index)];
    if (!officeui::askYesNo(QStringLiteral("确认要保存\"") + tab.name + QStringLiteral("\"数据到Excel中吗?"),
                            QStringLiteral("系统提示"), this))
        return;
    // Passes on the very query the grid shows, so the chosen period is already in it and no table
    // is read with other conditions.
    ExportDataSourceToExcel(tab.query, QString(), QString());
}

// Runs the window modally. The dialog, and with it its queries, is gone when the call returns.
void ShowReminders()
{
    TfrmEvent dialog;
    dialog.exec();
}
