#pragma once
// "数据统计": counts or sums an application's records (or a table's, or a SELECT's) by the values
// of one field, by a group field, by year or by year and month of a date, or by the age ranges of
// a date field, shown as a table, a bar chart and a pie chart that can be printed, saved as a
// picture or sent to Excel. The caller's row filter, an ordinary user's department, the query's
// condition and the date scope all restrict every statistic. Nothing is written to the library:
// the results are read into the window's own datasets.

#include "library/query/StatisticsSql.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPainter;
class QPrinter;
class QRectF;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QBarSeries;
class QPieSeries;

namespace zel::db {
class Query;
}
namespace zel::ui {
class DataGrid;
}

namespace zel {

class StatChartView;

class TfrmTJWizard : public QDialog {
    Q_OBJECT
public:
    // appName: an application title, or (directSource, ExternalSourceMode) a table name or a
    // SELECT text; callerCondition: the calling window's row filter.
    TfrmTJWizard(const QString& appName, const QString& callerCondition, bool directSource = false,
                 QWidget* parent = nullptr);
    ~TfrmTJWizard() override; // FormDestroy

    // Prepares the window once, when it is first shown: the statistics, the source's columns
    // (never its rows), the tree, and the first statistic computed.
    void FormActivate();
    // Computes the selected statistic; an error is shown and the previous result stays.
    void ComboBox1Change();
    void TreeView1Click(QTreeWidgetItem* node);
    // The field name the 求和 list holds (it shows the captions), or empty.
    QString groupField() const;
    void cmbGroupbyChange();
    void GroupDateClick();
    void ISNullClick();
    void RadioGroup1Click();
    void combStyleChange();
    void CheckBox1Click();
    void CheckBox2Click();
    // The date scope from the four radio buttons (全部, 本年度, 指定年度, 指定范围).
    void RadioButton2Click();
    void YearComboboxChange();
    void SpeedButton7Click();
    void DateCombobox1Change();
    void FindbtnClick();
    void SpeedButton1Click(); // 打印
    void SpeedButton6Click(); // 保存
    void SpeedButton5Click(); // Excel
    void btnSizeClick();
    void btnSize1Click();
    void Splitter1Moved();
    void PageControl1Change(int index);
    void FormClose();

    // The charts bound to the result (also on changing to the chart page).
    void BindCharts();
    // The width of the tree panel as stored on closing.
    int treeWidth() const;

    // Seams: the printer set up by the print dialog (false: cancelled), the name of the picture
    // file (empty: cancelled), and the query dialog that fills Query1 (true: applied).
    std::function<bool(QPrinter& printer)> choosePrinter;
    std::function<QString()> choosePictureFile;
    std::function<bool(zel::db::Query* result)> runQueryDialog;

    // State.
    QString AppName;
    bool DirectSource = false; // AppName is a table or a SELECT text, not an application
    QString SourceText;
    QString WhereText;     // the conditions as they are joined (caller, department, query, date)
    QString DateCondition; // the date scope's condition, empty for everything
    QString CallerCondition;
    // The fields of the application the user may not read: never counted, summed or offered.
    QStringList HiddenFields;
    QStringList StatFields;
    QStringList StatCaptions;
    QString CurrentField;
    QStringList RangeFields;
    QList<QStringList> RangeItems; // the range texts of each range field
    QStringList DateFields;
    QTreeWidgetItem* SelectedNode = nullptr;
    int TreeWidthBeforeHide = 0;
    bool Activated = false;

    // Components.
    QLabel* PanelTitle = nullptr;
    QPushButton* SpeedButton3 = nullptr; // 关闭
    QSplitter* Splitter1 = nullptr;
    QWidget* TreePanel = nullptr;
    QPushButton* SpeedButton8 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QToolButton* btnSize = nullptr;
    QToolButton* btnSize1 = nullptr;
    QPushButton* Findbtn = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Buttons = nullptr;
    QComboBox* combStyle = nullptr;
    QCheckBox* ISNull = nullptr;
    QCheckBox* checkfill = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QWidget* PanelGroup = nullptr;
    QComboBox* cmbGroupby = nullptr;
    QWidget* PanelGroup1 = nullptr;
    QGroupBox* GroupDate = nullptr;
    QButtonGroup* GroupDateButtons = nullptr;
    QComboBox* cmbGroupby1 = nullptr;
    QWidget* DatePanel = nullptr;
    QComboBox* DateCombobox1 = nullptr;
    QComboBox* DateCombobox = nullptr;
    QRadioButton* RadioButton3 = nullptr; // 全部
    QRadioButton* RadioButton1 = nullptr; // 本年度
    QRadioButton* RadioButton4 = nullptr; // 指定年度
    QRadioButton* RadioButton2 = nullptr; // 指定范围
    QWidget* PanelYear = nullptr;
    QComboBox* YearCombobox = nullptr;
    QWidget* PanelDateRange = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QPushButton* SpeedButton7 = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    StatChartView* DBChart1 = nullptr;
    StatChartView* DBChart2 = nullptr;
    QBarSeries* Series1 = nullptr;
    QPieSeries* Series2 = nullptr;
    QListWidget* ListBox1 = nullptr; // the statistics fields (invisible)
    QComboBox* ComboBox1 = nullptr;  // their captions (invisible)

    zel::db::Query* Query = nullptr;  // the result
    zel::db::Query* Table1 = nullptr; // the source's columns
    zel::db::Query* Query1 = nullptr; // the query dialog's result

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void buildForm();
    void placeSizeButtons();
    // Shares the grid's width among the result's columns.
    void fitColumns();
    // The result of the current statistic, or throws.
    zel::db::Query* computeResult();
    void applyScope(StatDateScope scope, int year);
    StatChartView* currentChart() const;
    // The current chart as it is shown, into the target (the saved picture and the printed page).
    void renderChart(QPainter& painter, const QRectF& target) const;
    void applyLegend();
    void detachSeries();

    StatisticsSql stat_;
};

} // namespace zel
