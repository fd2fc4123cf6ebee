#pragma once
// The weekly work plan "一周工作安排管理": a week of morning and afternoon entries in a grid, one
// column per day from Monday to Sunday, a note per day, a search over all entries and the shown
// week written to a workbook. The plan is the shared one (rows of 一周工作安排 without 用户名).
// While the window is open an icon in the notification area brings it forward.
//
// A cell is edited in a text editor laid over it; "保存(&S)" writes the changed days in one
// transaction. Switching weeks or closing with unsaved cells asks first.

#include "library/query/WeekPlan.h"

#include <QDate>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTableWidget;

class TfrmWorkPlan : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWorkPlan(QWidget* parent = nullptr);
    ~TfrmWorkPlan() override;

    QLabel* lblTitle = nullptr;  // the week above the grid
    QComboBox* cbWeek = nullptr; // "第1周" .. the week holding 31 December
    QPushButton* btnThisWeek = nullptr;
    QPushButton* btnPrevWeek = nullptr;
    QPushButton* btnNextWeek = nullptr;
    QRadioButton* rbDays5 = nullptr;
    QRadioButton* rbDays6 = nullptr;
    QRadioButton* rbDays7 = nullptr;
    QCheckBox* cbDate = nullptr;        // "日期": dates in the headers
    QPushButton* btnSave = nullptr;     // 保存(&S)
    QPushButton* btnExcel = nullptr;    // &Excel
    QPushButton* btnNoteEdit = nullptr; // 编辑备注 (not shown)
    QPushButton* btnPrint = nullptr;    // 打印 (not shown)
    QLineEdit* edSearch = nullptr;
    QPushButton* btnSearch = nullptr; // 查询
    QTableWidget* grid = nullptr;     // 3 rows by 8 columns
    QPlainTextEdit* cellEditor = nullptr;
    QTabWidget* pages = nullptr; // 备注(<date>), 查询结果(<n>)
    QPlainTextEdit* noteEdit = nullptr;
    QTableWidget* results = nullptr;
    QStatusBar* statusBar = nullptr;

    zel::PlanWeek week() const { return week_; }
    const std::array<QDate, 7>& days() const { return days_; }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }

    // Shows the week: headers, title and the seven days' texts. Throws zel::db::DbError.
    void LoadWeekPlan(const zel::PlanWeek& week);
    void FillWeekHeader();
    // Shows the note of the day and remembers the day as the note's.
    void LoadPlanNote(const QDate& day);
    void AddPlanUserColumn();
    void AddPlanNoteColumn();
    // Asks, then writes the shown days of the grid to a new workbook opened by the desktop.
    void ExportWeekPlanToExcel();
    void AddTrayIcon();
    void RemoveTrayIcon();

    // Clicking a cell: the editor moves over a day's cell (rows 1..2, columns 1..7).
    void GridCellClicked(int row, int column);
    // Goes to a week, asking first about unsaved cells; false when the user stays.
    bool ChangeWeek(const zel::PlanWeek& week);
    void ThisWeekClick();
    void PrevWeekClick();
    void NextWeekClick();
    // 5, 6 or 7 days shown.
    void SetDayCount(int days);
    // Writes the changed days in one transaction. Throws zel::db::DbError (nothing written then).
    void SaveClick();
    void SaveNote();
    void SearchClick();
    // The texts of a day column as they are now (the editor's text included).
    zel::PlanDayTexts dayTexts(int column) const;
    bool hasUnsavedCells() const;

    void reject() override;

private:
    // The table has its note column (checked, or added, once per window).
    bool hasNoteColumn_ = false;
    void fillWeekList(int year);
    void updateTitle();
    void updateStatus();
    void layoutColumns();
    void placeEditor();
    void hideEditor();
    void commitEditor();
    // Asks about a changed note and unsaved cells; false when the user stays.
    bool confirmLeave();

    zel::PlanWeek week_;
    std::array<QDate, 7> days_;
    std::array<zel::PlanDayTexts, 7> shown_;
    int listYear_ = 0; // the year whose weeks the list holds
    int dayCount_ = 5;
    int editRow_ = -1;
    int editColumn_ = -1;
    QDate noteDate_;
    bool noteChanged_ = false;
    bool loading_ = false;
    QLabel* statusWeek_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
};
