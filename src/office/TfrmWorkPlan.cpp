/*
 * Shows one week of the shared plan as a grid of mornings and afternoons, lets the user edit it in
 * place and writes the changed days back. LoadWeekPlan reads seven days into the grid and keeps
 * the same texts in shown_, the baseline that later tells which days were edited. One floating
 * editor lies over the clicked cell, and its text must be committed to the grid before the editor
 * moves or closes. SaveClick writes the differing days in one transaction, while day notes have
 * their own editor, flag and save. Changing the week and closing both pass through confirmLeave
 * first.
 */
#include "office/TfrmWorkPlan.h"

#include "library/core/Clock.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/output/WeekPlanWorkbook.h"
#include "library/query/FindRules.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "platform/base/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/Lunar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace zel;

namespace {

const QString WeekPlanTable = QStringLiteral("一周工作安排");
// The shared plan's rows of one day: dates at midnight or with a time of that day.
const QString WeekPlanDaySql = QStringLiteral(
    "select * from 一周工作安排 where 日期>=:HostDate and 日期<:NextDate and 用户名 is null");

constexpr int WeekPlanTitleColumnWidth = 24;
constexpr int WeekPlanHeaderHeight = 40;
constexpr int WeekPlanRowHeight = 96;

db::Connection& weekPlanConnection()
{
    return LibraryConnection();
}

// The shared rows of the day, open for editing.
void openWeekPlanDay(db::Query& query, const QDate& day)
{
    query.setSql(WeekPlanDaySql);
    query.setParam(QStringLiteral("HostDate"), day);
    query.setParam(QStringLiteral("NextDate"), day.addDays(1));
    query.open();
}

// Text of a result cell. A date with time 00:00 is printed as a date alone, so 2024-03-04 00:00
// gives "2024-03-04" and 2024-03-04 08:30 gives "2024-03-04 08:30:00".
QString weekPlanValueText(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime t = value.toDateTime();
        return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("yyyy-MM-dd"))
                                       : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString();
}

} // namespace

TfrmWorkPlan::TfrmWorkPlan(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWorkPlan"));
    setWindowTitle(QStringLiteral("一周工作安排管理"));
    SetStandardFormSize(*this);

    QFrame* heading = officeui::titlePanel(QStringLiteral("一周工作安排表"), "Panel1", this);

    cbWeek = new QComboBox(this);
    cbWeek->setObjectName(QStringLiteral("cbWeek"));
    btnThisWeek = officeui::button(QStringLiteral("本周"), "btnThisWeek", this);
    btnPrevWeek = officeui::button(QStringLiteral("上周"), "btnPrevWeek", this);
    btnNextWeek = officeui::button(QStringLiteral("下周"), "btnNextWeek", this);
    rbDays5 = new QRadioButton(QStringLiteral("5天"), this);
    rbDays5->setObjectName(QStringLiteral("rbDays5"));
    rbDays6 = new QRadioButton(QStringLiteral("6天"), this);
    rbDays6->setObjectName(QStringLiteral("rbDays6"));
    rbDays7 = new QRadioButton(QStringLiteral("7天"), this);
    rbDays7->setObjectName(QStringLiteral("rbDays7"));
    cbDate = new QCheckBox(QStringLiteral("日期"), this);
    cbDate->setObjectName(QStringLiteral("cbDate"));
    cbDate->setChecked(true);
    btnSave = officeui::button(QStringLiteral("保存(&S)"), "btnSave", this);
    btnSave->setEnabled(false);
    btnExcel = officeui::button(QStringLiteral("&Excel"), "btnExcel", this, QStringLiteral("输出到Excel"));
    btnNoteEdit = officeui::button(QStringLiteral("编辑备注"), "btnNoteEdit", this);
    btnNoteEdit->setVisible(false);
    btnPrint = officeui::button(QStringLiteral("打印"), "btnPrint", this);
    btnPrint->setVisible(false);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(QStringLiteral("回车直接查询"));
    edSearch->setToolTip(QStringLiteral("回车直接查询"));
    btnSearch = officeui::button(QStringLiteral("查询"), "btnSearch", this);
    btnSearch->setDefault(true);

    lblTitle = officeui::label(QString(), "lblTitle", this);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitle->setFont(titleFont);

    grid = new QTableWidget(3, 8, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setWordWrap(true);
    // The title column keeps its width, the shown days share the rest; the header row keeps its
    // height, the morning and afternoon rows share the rest.
    grid->horizontalHeader()->setMinimumSectionSize(WeekPlanTitleColumnWidth);
    grid->horizontalHeader()->setDefaultSectionSize(114);
    // The call without a section index applies to all sections, so it has to come before the one
    // that fixes section 0; in the other order the title column would stretch too. The rows below
    // follow the same order.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->setColumnWidth(0, WeekPlanTitleColumnWidth);
    grid->verticalHeader()->setMinimumSectionSize(WeekPlanHeaderHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->setRowHeight(0, WeekPlanHeaderHeight);
    // Room for the header and two rows at 96 each: 40 + 2 * 96 + 4 = 236.
    grid->setMinimumHeight(WeekPlanHeaderHeight + 2 * WeekPlanRowHeight + 4);
    // The editor is a free child of the viewport, not a cell widget, so the table does not move
    // it; a resized column or row has to.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeEditor(); });
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, [this] { placeEditor(); });
    // Every cell gets its item here, because the later code calls grid->item(r, c) without a null
    // check.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(r == 0 ? Qt::Alignment(Qt::AlignCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
            if (c == 0) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // The header cells of the sixth and seventh day stand out in colour; with five days
            // shown both are hidden.
            if (r == 0 && c == 6)
                item->setForeground(Qt::blue);
            if (r == 0 && c == 7)
                item->setForeground(Qt::red);
            grid->setItem(r, c, item);
        }
    }
    grid->item(1, 0)->setText(QStringLiteral("       上      午"));
    grid->item(2, 0)->setText(QStringLiteral("       下      午"));

    // The viewport is the parent because visualItemRect, used in placeEditor, gives viewport
    // coordinates.
    cellEditor = new QPlainTextEdit(grid->viewport());
    cellEditor->setObjectName(QStringLiteral("cellEditor"));
    cellEditor->hide();

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    noteEdit = new QPlainTextEdit(pages);
    noteEdit->setObjectName(QStringLiteral("noteEdit"));
    noteEdit->setReadOnly(true); // until a day's cell is clicked
    pages->addTab(noteEdit, QStringLiteral("备注"));
    results = new QTableWidget(0, 4, pages);
    results->setObjectName(QStringLiteral("results"));
    results->setHorizontalHeaderLabels(
        {QStringLiteral("日期"), QStringLiteral("上午"), QStringLiteral("下午"), QStringLiteral("备注")});
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->horizontalHeader()->setStretchLastSection(true);
    pages->addTab(results, QStringLiteral("查询结果"));
    // The result page appears with the first search.
    pages->setTabVisible(1, false);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);

    auto* tools = new QHBoxLayout;
    tools->addWidget(cbWeek);
    tools->addWidget(btnThisWeek);
    tools->addWidget(btnPrevWeek);
    tools->addWidget(btnNextWeek);
    tools->addSpacing(12);
    tools->addWidget(rbDays5);
    tools->addWidget(rbDays6);
    tools->addWidget(rbDays7);
    tools->addWidget(cbDate);
    tools->addSpacing(12);
    tools->addWidget(btnSave);
    tools->addWidget(btnExcel);
    tools->addWidget(btnNoteEdit);
    tools->addWidget(btnPrint);
    tools->addStretch(1);
    tools->addWidget(edSearch);
    tools->addWidget(btnSearch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(tools);
    layout->addWidget(lblTitle);
    layout->addWidget(grid, 3);
    layout->addWidget(pages, 1);
    layout->addWidget(statusBar);

    // activated fires for the user's choice and not for setCurrentIndex, so setting the list back
    // does not start another change. Index 11 asks for week 12 of the shown year; if the user
    // cancels while week 10 is shown, the list returns to index 9.
    connect(cbWeek, &QComboBox::activated, this, [this](int index) {
        officeui::RunCommand([&] {
            if (!ChangeWeek({week_.year, index + 1}))
                cbWeek->setCurrentIndex(week_.number - 1);
        });
    });
    connect(btnThisWeek, &QPushButton::clicked, this, [this] { officeui::RunCommand([this] { ThisWeekClick(); }); });
    connect(btnPrevWeek, &QPushButton::clicked, this, [this] { officeui::RunCommand([this] { PrevWeekClick(); }); });
    connect(btnNextWeek, &QPushButton::clicked, this, [this] { officeui::RunCommand([this] { NextWeekClick(); }); });
    // toggled fires for the button that goes off as well as for the one that goes on; only the
    // latter sets the count.
    connect(rbDays5, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetDayCount(5);
    });
    connect(rbDays6, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetDayCount(6);
    });
    connect(rbDays7, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetDayCount(7);
    });
    connect(cbDate, &QCheckBox::toggled, this, [this] { FillWeekHeader(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { officeui::RunCommand([this] { SaveClick(); }); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { ExportWeekPlanToExcel(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { officeui::RunCommand([this] { SearchClick(); }); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { officeui::RunCommand([this] { SearchClick(); }); });
    connect(grid, &QTableWidget::cellClicked, this,
            [this](int row, int column) { officeui::RunCommand([&] { GridCellClicked(row, column); }); });
    // setPlainText also emits textChanged. loading_ marks those calls, so that opening a cell does
    // not enable the save button.
    connect(cellEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            btnSave->setEnabled(true);
    });
    // noteDate_ is valid only once a day's cell has been clicked; before that there is no day a
    // note could be saved for.
    connect(noteEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_ && noteDate_.isValid())
            noteChanged_ = true;
    });

    AddTrayIcon();

    // The owner column, missing in libraries made before it, is added with a message.
    if (!weekPlanConnection().columnExists(WeekPlanTable, QStringLiteral("用户名"))) {
        AddPlanUserColumn();
        ShowMessageBox(QStringLiteral("一周工作安排表更新成功!"), MessageIcon::Information);
    }

    week_ = PlanWeekOf(CurrentDate());
    fillWeekList(week_.year);
    updateStatus();
    {
        // The blocked signal would call SetDayCount as well; the direct call below does it once.
        QSignalBlocker block(rbDays5);
        rbDays5->setChecked(true);
    }
    // The days are not known yet, so this sets the columns but leaves the title to LoadWeekPlan,
    // which then uses the count of 5.
    SetDayCount(5);
    LoadWeekPlan(week_);
}

// The icon may already be gone through reject(); RemoveTrayIcon accepts that.
TfrmWorkPlan::~TfrmWorkPlan()
{
    RemoveTrayIcon();
}

// Fills the list so that index n - 1 holds week n. listYear_ records the year, which lets
// LoadWeekPlan refill only when the year changes, as years can differ in their number of weeks.
void TfrmWorkPlan::fillWeekList(int year)
{
    QSignalBlocker block(cbWeek);
    listYear_ = year;
    cbWeek->clear();
    const int count = PlanWeekCount(year);
    for (int n = 1; n <= count; ++n)
        cbWeek->addItem(PlanWeekItemText(n));
}

void TfrmWorkPlan::updateStatus()
{
    const QDate today = CurrentDate();
    // The labels are built on the first call only. Later calls change just the week, so the
    // current and the lunar date stay as they were when the dialog opened.
    if (statusBar->findChildren<QLabel*>().isEmpty()) {
        auto panel = [this](const char* name) {
            auto* l = new QLabel(statusBar);
            l->setObjectName(QString::fromLatin1(name));
            statusBar->addWidget(l);
            return l;
        };
        panel("statusCaption")->setText(QStringLiteral("   当前日期:"));
        panel("statusToday")->setText(PlanTodayText(today));
        // The year goes in less 1911, so 2024 is passed as 113.
        QString lunar = LunarDateText(text::SolarToLunar(today.year() - 1911, today.month(), today.day()),
                                      QStringLiteral("阴历:"));
        if (lunar.isEmpty())
            lunar = QStringLiteral("阴历:");
        panel("statusLunar")->setText(QStringLiteral("    ") + lunar);
        statusWeek_ = panel("statusWeek");
        panel("statusHint")->setText(QStringLiteral("提示：输入完成后，点击保存\"按钮\""));
    }
    statusWeek_->setText(QStringLiteral("  ") + QStringLiteral("%1年").arg(week_.year)
                         + PlanWeekItemText(week_.number));
}

// Shows the week without asking about unsaved edits, which are overwritten; callers that may have
// some go through ChangeWeek.
void TfrmWorkPlan::LoadWeekPlan(const PlanWeek& week)
{
    // The editor is closed while the grid still holds the old week. Left open, its text would
    // later be committed into a cell of the new one.
    hideEditor();
    week_ = week;
    // The list must belong to the new year before the index is set, or the index could lie outside
    // it.
    if (listYear_ != week.year)
        fillWeekList(week.year);
    {
        QSignalBlocker block(cbWeek);
        cbWeek->setCurrentIndex(week.number - 1);
    }
    days_ = PlanWeekDays(week);
    FillWeekHeader();
    updateTitle();
    updateStatus();

    db::Connection& conn = weekPlanConnection();
    for (int i = 0; i < 7; ++i) {
        const QDate day = days_[size_t(i)];
        db::Statement rows = conn.prepare(WeekPlanDaySql,
                                          {{QStringLiteral("HostDate"), day},
                                           {QStringLiteral("NextDate"), day.addDays(1)}});
        int count = 0;
        PlanDayTexts texts;
        while (rows.step()) {
            // Only the first row's texts are kept; the loop goes on to learn whether there are
            // more.
            if (++count == 1)
                texts = {rows.value(QStringLiteral("上午")).toString(), rows.value(QStringLiteral("下午")).toString()};
        }
        // A day with two or more rows shows empty cells.
        if (count != 1)
            texts = {};
        // The baseline equals what the cells show, even where they were left empty, so an
        // untouched day does not count as edited.
        shown_[size_t(i)] = texts;
        grid->item(1, i + 1)->setText(texts.morning);
        grid->item(2, i + 1)->setText(texts.afternoon);
    }
    btnSave->setEnabled(false);
}

// Sets all seven headers, hidden columns included, so showing more days needs no refill.
void TfrmWorkPlan::FillWeekHeader()
{
    for (int i = 0; i < 7; ++i)
        grid->item(0, i + 1)->setText(PlanDayHeader(days_[size_t(i)], cbDate->isChecked()));
}

void TfrmWorkPlan::updateTitle()
{
    // The title runs from the first to the last shown day: with five days, from days_[0] to
    // days_[4].
    lblTitle->setText(PlanWeekTitle(week_, days_[0], days_[size_t(dayCount_ - 1)]));
}

// Columns are hidden, not emptied. Texts of hidden days stay in the grid and still take part in
// the comparison and in saving.
void TfrmWorkPlan::layoutColumns()
{
    for (int c = 1; c <= 7; ++c)
        grid->setColumnHidden(c, c > dayCount_);
    placeEditor();
}

void TfrmWorkPlan::SetDayCount(int days)
{
    commitEditor();
    // Values outside the range go to the nearest end, so 9 becomes 7. updateTitle relies on this
    // when it indexes days_ with dayCount_ - 1.
    dayCount_ = std::clamp(days, 5, 7);
    QRadioButton* radio = dayCount_ == 5 ? rbDays5 : dayCount_ == 6 ? rbDays6 : rbDays7;
    if (!radio->isChecked()) {
        // Checking the button would otherwise call this method again through toggled.
        QSignalBlocker block(radio);
        radio->setChecked(true);
    }
    layoutColumns();
    // The cell being edited may now be hidden, so the editor closes; its text is already in the
    // grid.
    hideEditor();
    if (days_[0].isValid())
        updateTitle();
}

void TfrmWorkPlan::placeEditor()
{
    // A negative row means that no cell is being edited. The header signals call this in that
    // state too.
    if (editRow_ < 0)
        return;
    cellEditor->setGeometry(grid->visualItemRect(grid->item(editRow_, editColumn_)));
}

// Copies the editor's text into its cell and leaves the editor open. With no open cell it does
// nothing, so callers need not check.
void TfrmWorkPlan::commitEditor()
{
    if (editRow_ >= 0)
        grid->item(editRow_, editColumn_)->setText(cellEditor->toPlainText());
}

void TfrmWorkPlan::hideEditor()
{
    // The commit needs editRow_ and editColumn_, so it comes before they are reset; otherwise the
    // typed text would be lost.
    commitEditor();
    cellEditor->hide();
    editRow_ = editColumn_ = -1;
}

void TfrmWorkPlan::GridCellClicked(int row, int column)
{
    // A changed note is settled first, even for a click on the header, because SaveNote writes to
    // noteDate_ and LoadPlanNote below moves that to the new day. The flag is cleared before the
    // question, so answering no does not bring it up again at the next click.
    if (noteChanged_) {
        noteChanged_ = false;
        if (AskYesNo(QStringLiteral("是否保存已修改的备注记录?")))
            SaveNote();
    }
    if (row < 1 || row > 2 || column < 1 || column > 7)
        return;
    // The old cell gets its text before the position changes; afterwards the same text would land
    // in the newly clicked cell.
    commitEditor();
    editRow_ = row;
    editColumn_ = column;
    loading_ = true;
    cellEditor->setPlainText(grid->item(row, column)->text());
    cellEditor->moveCursor(QTextCursor::End);
    loading_ = false;
    cellEditor->show();
    placeEditor();
    cellEditor->setFocus();
    // Column 0 holds the titles, so column 1 is days_[0]. Morning and afternoon of a day share one
    // note.
    LoadPlanNote(days_[size_t(column - 1)]);
}

// Puts the day's note into the note editor and makes noteDate_ the target of the next SaveNote. A
// day without a row shows an empty note, and with several rows the first one counts.
void TfrmWorkPlan::LoadPlanNote(const QDate& day)
{
    AddPlanNoteColumn();
    noteDate_ = day;
    QString note;
    db::Statement rows = weekPlanConnection().prepare(WeekPlanDaySql,
                                                      {{QStringLiteral("HostDate"), day},
                                                       {QStringLiteral("NextDate"), day.addDays(1)}});
    if (rows.step())
        note = rows.value(QStringLiteral("备注")).toString();
    // loading_ keeps the fill from setting noteChanged_, as the text comes from the table and not
    // from the user.
    loading_ = true;
    noteEdit->setReadOnly(false);
    noteEdit->setPlainText(note);
    loading_ = false;
    noteChanged_ = false;
    pages->setTabText(0, QStringLiteral("备注(%1)").arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
}

// Writes the note to the day's first row, or to a new row with only date and note if the day has
// none. The plan texts are not touched, so unsaved cells stay unsaved.
void TfrmWorkPlan::SaveNote()
{
    if (!noteDate_.isValid())
        return;
    AddPlanNoteColumn();
    db::Query query(&weekPlanConnection());
    openWeekPlanDay(query, noteDate_);
    if (query.isEmpty()) {
        query.append();
        query.fieldByName(QStringLiteral("日期"))->setValue(noteDate_);
    } else {
        query.first();
        query.edit();
    }
    query.fieldByName(QStringLiteral("备注"))->setValue(noteEdit->toPlainText());
    query.post();
    noteChanged_ = false;
}

// The column must be missing when this is called, since adding it twice is an SQL error; the
// constructor checks first.
void TfrmWorkPlan::AddPlanUserColumn()
{
    weekPlanConnection().execute(QStringLiteral("alter table  一周工作安排 add 用户名  char(15) null"));
}

// Makes sure the note column exists before a statement names it. A positive answer is remembered
// in hasNoteColumn_, so the later calls cost no query.
void TfrmWorkPlan::AddPlanNoteColumn()
{
    if (hasNoteColumn_)
        return;
    db::Connection& conn = weekPlanConnection();
    hasNoteColumn_ = conn.columnExists(WeekPlanTable, QStringLiteral("备注"));
    if (hasNoteColumn_)
        return;
    try {
        conn.execute(QStringLiteral("alter table  一周工作安排 add 备注 Text"));
        hasNoteColumn_ = true;
    } catch (const db::DbError&) {
        // A note column that cannot be added leaves the notes empty; it is tried again next time.
    }
}

// The current texts of a day column. The cell under the open editor is read from the editor,
// because the grid gets that text only on commit; editRow_ 1 is the morning and 2 the afternoon.
PlanDayTexts TfrmWorkPlan::dayTexts(int column) const
{
    PlanDayTexts texts{grid->item(1, column)->text(), grid->item(2, column)->text()};
    if (editRow_ >= 0 && column == editColumn_)
        (editRow_ == 1 ? texts.morning : texts.afternoon) = cellEditor->toPlainText();
    return texts;
}

// Compares texts with the baseline instead of looking at the save button, so a text typed and then
// put back does not count as a change.
bool TfrmWorkPlan::hasUnsavedCells() const
{
    for (int i = 0; i < 7; ++i) {
        if (!(dayTexts(i + 1) == shown_[size_t(i)]))
            return true;
    }
    return false;
}

void TfrmWorkPlan::SaveClick()
{
    commitEditor();
    db::Connection& conn = weekPlanConnection();
    // Saving only looks for the note column and does not add it; without it firstHasNote below
    // must not ask for the field.
    const bool hasNote = hasNoteColumn_ || conn.columnExists(WeekPlanTable, QStringLiteral("备注"));
    // New baselines are collected in a copy and taken over only after the commit. If a day fails,
    // the rollback undoes the earlier days and shown_ still marks them as edited, so the next save
    // writes them again.
    std::array<PlanDayTexts, 7> saved = shown_;
    conn.beginTransaction();
    try {
        for (int i = 0; i < 7; ++i) {
            const PlanDayTexts edited = dayTexts(i + 1);
            if (edited == shown_[size_t(i)])
                continue;
            db::Query query(&conn);
            // The rows are read again here, so the decision rests on the table as it is now and
            // not as it was when the week was loaded.
            openWeekPlanDay(query, days_[size_t(i)]);
            // edit() and remove() below act on the current row, which this makes the first of the
            // day.
            query.first();
            const bool firstHasNote = hasNote && !query.isEmpty()
                && !query.fieldByName(QStringLiteral("备注"))->asString().trimmed().isEmpty();
            switch (DecidePlanDay(shown_[size_t(i)], edited, query.recordCount(), firstHasNote)) {
            case PlanDayAction::None:
                break;
            case PlanDayAction::Insert:
                query.append();
                query.fieldByName(QStringLiteral("日期"))->setValue(days_[size_t(i)]);
                query.fieldByName(QStringLiteral("上午"))->setValue(edited.morning);
                query.fieldByName(QStringLiteral("下午"))->setValue(edited.afternoon);
                query.post();
                break;
            case PlanDayAction::Update:
            // Clear writes the texts just as Update does and keeps the row, whereas Delete removes
            // it.
            case PlanDayAction::Clear:
                query.edit();
                query.fieldByName(QStringLiteral("上午"))->setValue(edited.morning);
                query.fieldByName(QStringLiteral("下午"))->setValue(edited.afternoon);
                query.post();
                break;
            case PlanDayAction::Delete:
                query.remove();
                break;
            }
            saved[size_t(i)] = edited;
        }
        conn.commit();
    } catch (...) {
        conn.rollback();
        // Passed on after the rollback, so the caller sees the failure; confirmLeave uses it to
        // stay on the week.
        throw;
    }
    shown_ = saved;
    btnSave->setEnabled(false);
    hideEditor();
}

// Returns true when the caller may leave the week. The note is asked about first and cannot stop
// the leaving; for the cells, Cancel and a failed save both return false. After No the edits are
// still in the grid, and the caller drops them by loading another week or closing.
bool TfrmWorkPlan::confirmLeave()
{
    if (noteChanged_) {
        noteChanged_ = false;
        if (AskYesNo(QStringLiteral("是否保存已修改的备注记录?")))
            SaveNote();
    }
    if (!hasUnsavedCells())
        return true;
    const auto answer = QMessageBox::question(this, QStringLiteral("系统提示"),
                                              QStringLiteral("本周工作安排已修改，是否保存?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        try {
            SaveClick();
        } catch (const db::DbError& e) {
            ShowMessageBox(e.message(), MessageIcon::Error);
            return false;
        }
    }
    return true;
}

// False means that the old week is still shown with its edits. The week list uses this to set its
// selection back; the buttons can ignore it, as they never moved the list.
bool TfrmWorkPlan::ChangeWeek(const PlanWeek& week)
{
    if (!confirmLeave())
        return false;
    LoadWeekPlan(week);
    return true;
}

void TfrmWorkPlan::ThisWeekClick()
{
    ChangeWeek(PlanWeekOf(CurrentDate()));
}

void TfrmWorkPlan::PrevWeekClick()
{
    // The step starts from the shown week, not from the list's selection.
    ChangeWeek(PlanWeekStep(week_, -1));
}

void TfrmWorkPlan::NextWeekClick()
{
    ChangeWeek(PlanWeekStep(week_, 1));
}

void TfrmWorkPlan::SearchClick()
{
    // The select below names 备注 and needs the column.
    AddPlanNoteColumn();
    const QString text = edSearch->text();
    // The percent signs are added after the escaping, which would otherwise get them too. "会议" is
    // searched as "%会议%", so it is found anywhere in a text.
    const QString pattern = u'%' + JetLikeEscape(text) + u'%';
    // One named parameter serves the three comparisons. The selected columns are in the order of
    // the result headers, since the loop below reads them by position. Unlike the day statement
    // this one has no condition on 用户名.
    db::Statement rows = weekPlanConnection().prepare(
        QStringLiteral("select 日期,上午,下午,备注 from 一周工作安排 where [上午] like :Text or [下午] like :Text "
                       "or [备注] like :Text order by 日期"),
        {{QStringLiteral("Text"), pattern}});
    // The old results go only after prepare has succeeded.
    results->setRowCount(0);
    int n = 0;
    while (rows.step()) {
        results->insertRow(n);
        for (int c = 0; c < 4; ++c)
            results->setItem(n, c, new QTableWidgetItem(weekPlanValueText(rows.value(c))));
        ++n;
    }
    pages->setTabVisible(1, true);
    pages->setTabText(1, QStringLiteral("查询结果(%1)").arg(n));
    pages->setCurrentIndex(1);
}

void TfrmWorkPlan::ExportWeekPlanToExcel()
{
    if (!AskYesNo(QStringLiteral("确定要导出周工作安排数据吗?"), QStringLiteral("数据导出提示 ")))
        return;
    // The export reads the grid, so the open cell is committed first. Edits not yet saved to the
    // table are exported as well.
    commitEditor();
    QList<QStringList> cells;
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        // The title column and the shown days only: five days give 3 rows of 6 cells.
        for (int c = 0; c <= dayCount_; ++c)
            row << grid->item(r, c)->text();
        cells << row;
    }
    QString file;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            file = NewOutputFile(QStringLiteral("周工作安排"), QStringLiteral(".xlsx"));
            WriteWeekPlanWorkbook(file, lblTitle->text(), cells);
        } catch (const zel::Error& e) {
            // The cursor is restored before the message, so the user does not answer it under a
            // wait cursor.
            QApplication::restoreOverrideCursor();
            ShowMessageBox(e.message(), MessageIcon::Error);
            return;
        }
        QApplication::restoreOverrideCursor();
    }
    // Only a file that was written completely gets here, as the failing path has returned.
    OpenDocument(file);
}

void TfrmWorkPlan::AddTrayIcon()
{
    if (trayIcon_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // A tray icon needs an image to be visible, so a standard one stands in when the application
    // has none.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    trayIcon_ = new QSystemTrayIcon(icon, this);
    trayIcon_->setToolTip(QStringLiteral("周工作安排"));
    auto* menu = new QMenu(this);
    // QDialog turns close() on a visible dialog into reject(), so this way out also asks about
    // unsaved changes.
    menu->addAction(QStringLiteral("退出"), this, [this] { close(); });
    trayIcon_->setContextMenu(menu);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::DoubleClick)
            return;
        // The parent's window is shown first and the dialog raised over it. ShowWeekPlan passes no
        // parent, and then only the dialog comes up.
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
            main->show();
        showNormal();
        raise();
        activateWindow();
    });
    trayIcon_->show();
}

void TfrmWorkPlan::RemoveTrayIcon()
{
    if (!trayIcon_)
        return;
    trayIcon_->hide();
    delete trayIcon_;
    // Both reject() and the destructor call this; the null pointer makes the second call do
    // nothing.
    trayIcon_ = nullptr;
}

// Every rejection passes here, Esc and the window's close button included. If the user cancels,
// the dialog stays open and keeps its tray icon.
void TfrmWorkPlan::reject()
{
    if (!confirmLeave())
        return;
    RemoveTrayIcon();
    QDialog::reject();
}

void ShowWeekPlan()
{
    TfrmWorkPlan dialog;
    dialog.exec();
}
