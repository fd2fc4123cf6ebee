#pragma once
// The reminder window "系统提醒" (always on top): one tab per date field that the dictionary flags
// as a reminder in an application the user may open, each a read-only grid of the records whose
// date falls in the period chosen in the radio group (today, a week, a month), birthdays
// ("出生日期") by month and day only, and list tabs (name containing "列表") with every record.
// The labels show today's date with its weekday and its lunar date; " 自动打开" is the login
// switch [Control] Event; "Excel" shows the current tab's records as a workbook.

#include "library/query/ReminderConditions.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
}

class TfrmEvent : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEvent(QWidget* parent = nullptr);
    ~TfrmEvent() override;

    QLabel* Label1 = nullptr; // the lunar date of today
    QLabel* Label2 = nullptr; // today with its weekday
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* Choices = nullptr; // ids: the ReminderChoice values
    QTabWidget* PageControl1 = nullptr;
    QLabel* PanelNone = nullptr;      // "系统未定义事件提醒！"
    QCheckBox* chkAutoOpen = nullptr; // " 自动打开"
    QPushButton* btnExcel = nullptr;
    QPushButton* btnClose = nullptr;

    // Reads the reminder definitions and makes a tab for each the user may see; a definition
    // whose query cannot be opened is left out, the later ones still get their tabs.
    void BuildReminderTabs();
    // The grid's columns: every field of the dataset but the automatic numbers and binary
    // fields, titled as the application's dictionary names them, 32 to 64 pixels wide.
    void SetupReminderColumns(zel::ui::DataGrid* grid, zel::db::DataSet* dataSet, const QString& appTitle);
    // Sorts the current tab by the column: descending when it is sorted ascending, else ascending.
    void SortReminderColumn(int column);
    // Chooses a period and applies it to the current tab.
    void ChoosePeriod(zel::ReminderChoice choice);
    zel::ReminderChoice period() const { return choice_; }
    // Shows the current tab's records as a workbook after asking.
    void ExcelClick();

    int tabCount() const { return int(tabs_.size()); }
    zel::ui::DataGrid* tabGrid(int index) const { return tabs_[size_t(index)].grid; }
    zel::db::Query* tabQuery(int index) const { return tabs_[size_t(index)].query; }
    zel::ReminderMode tabMode(int index) const { return tabs_[size_t(index)].mode; }

private:
    struct Tab {
        QWidget* page = nullptr;
        zel::ui::DataGrid* grid = nullptr;
        zel::db::Query* query = nullptr;
        QString name; // the caption without its count
        QString appTitle;
        QString table;     // trimmed FirstTable
        QString dateField; // trimmed EField
        QString filter;    // sFilter with its macros expanded
        QString fields;    // the field list the query opened with
        zel::ReminderMode mode = zel::ReminderMode::DateRange;
    };
    // The tab's query for the choice, opened; nullptr when it cannot be opened (with the tab's
    // field list and, failing that, with every field).
    zel::db::Query* openTabQuery(Tab& tab, zel::ReminderChoice choice);
    void applyPeriod(int index);
    void showCount(int index);

    std::vector<Tab> tabs_;
    zel::ReminderChoice choice_ = zel::ReminderChoice::ThisMonth;
    bool building_ = false;
};
