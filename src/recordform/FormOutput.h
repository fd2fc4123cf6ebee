#pragma once
// The record form's outputs: the print menu under "打印", the records merged into the Word and
// Excel templates an administrator defined for the application, and the current layout page
// printed as it looks on the screen (for 资产登记 the asset's label instead).

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class TfrmMdiChildNew;

namespace zel {
class TemplateRecordSource;
struct OutputChoice;
struct TemplateOutputHooks;
} // namespace zel
namespace zel::office {
class DocxDocument;
}
namespace zel::ui {
class TPrintFormControl;
}

class FormOutput : public QObject {
    Q_OBJECT
public:
    explicit FormOutput(TfrmMdiChildNew& form);

    // Builds the print menu and the menu "文件"; fills the template menus where the form's
    // configuration has them.
    void install();

    // ---- Template output ----
    void BuildWordTemplateMenu();
    void BuildExcelTemplateMenu();
    // The merges of a template's menu item (its data: the template's id, its tool tip the stored
    // file name).
    void WordTemplateClick(QAction* item);
    void WpsTemplateOutput(QAction* item);
    void ExcelTemplateClick(QAction* item);
    // The form's records for a merge: the whole dataset, with the detail tables "@GRID1".."@GRID8"
    // from the form's grids (the WPS output always takes the detail tabs). None without records.
    std::unique_ptr<zel::TemplateRecordSource> recordSource(bool wps);

    // ---- Printing ----
    // The menu of "打印", made when first wanted with its template menus read then.
    QMenu* printMenu();
    void btnPrintClick();
    // "窗体打印": the current page through the form printer and its preview; for 资产登记 the
    // asset's label.
    void PrintFormPage();

    // Runs the page's preview (PreviewForm); replaced by tests.
    std::function<void(zel::ui::TPrintFormControl&)> preview;
    // Asks for the records of a Word merge (ShowOutputOptions); replaced by tests.
    std::function<bool(zel::OutputChoice&)> chooseRange;

    // ---- Components ----
    QMenu* PopupMenuPrint = nullptr; // null until first wanted (printMenu())
    QAction* mnuDataToDoc = nullptr; // its menu made with PopupMenuPrint
    QAction* mnuDataToxls = nullptr;
    QAction* MenuItemTemp = nullptr; // the separator under the template menus
    QAction* MenuItem1 = nullptr;    // "表格打印"
    QAction* MenuItem3 = nullptr;    // "打印设置..."
    QLabel* StatusText = nullptr;    // the status bar's output progress
    QMenu* FileMenu = nullptr;       // "文件"
    QAction* N15 = nullptr;          // "打印"
    QAction* N13 = nullptr;          // "关闭" ("退出" in the display twin)

private:
    zel::TemplateOutputHooks hooks(bool training);
    void printLabel();
    void printPage();

    void makePrintMenu();

    TfrmMdiChildNew& form_;
    bool overprint_ = false; // 套打 of the last output options
    bool templatesRead_ = false;
};

// The plain text of a memo field of the form's current record (rich text read as text); empty,
// and false, when the field cannot be read.
bool FormMemoText(TfrmMdiChildNew& form, const QString& fieldName, QString& text);

// One training record of a cadre, as its form's template lists it.
struct TrainingRecord {
    QString course; // 培训班名称
    QString host;   // 主办单位
    QString agency; // 培训机构
    QString period; // 开始日期-结束日期
    QString days;   // 培训天数 as stored
};
// The training records of the person (培训记录 by 姓名). Throws zel::db::DbError.
QList<TrainingRecord> ReadTrainingRecords(const QString& person);
// Writes the records into the first table of the document, adding rows for those beyond nine,
// and the total of the days below them. False when the document has no such table.
bool FillTrainingTable(zel::office::DocxDocument& document, const QList<TrainingRecord>& records);
