/*
 * Produces the output of a record form: template merges for Word, WPS and Excel, the printed page
 * and the asset label. install() makes the actions, while the print menu is built and its
 * templates are read when it is first opened. A click on a template takes a record source from
 * recordSource() and callbacks from hooks(), and ends quietly when no data set is open. The
 * overprint choice is shared state: accepted output options store it, and later WPS merges use it.
 * Page printing keeps its orientation in the view file under the form's caption.
 */
#include "recordform/FormOutput.h"

#include "dataview/AssetLabel.h"
#include "dataview/GridPages.h"
#include "dataview/TemplateMenus.h"
#include "dataview/TfrmPrint.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/output/FtpDocument.h"
#include "library/output/TemplateOutput.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/DataSet.h"
#include "platform/office/DocxDocument.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PrintFormControl.h"
#include "recordform/FormDetails.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/OutputRules.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using namespace zel;
using zel::db::DataSet;
using zel::db::Field;
using zel::form::DetailGridChoice;

namespace {

// The form caption for which a Word merge also fills the table of training records.
const QString CadreTitle = QStringLiteral("干部基本信息");

// The grid that holds detail table n of a merge, or none.
zel::ui::DataGrid* detailGridOf(TfrmMdiChildNew& form, int n, bool wps)
{
    FormDetails* details = form.Details;
    if (!details)
        return nullptr;
    // isVisibleTo() asks whether the grid would show if the form did, so a form that is itself
    // hidden still finds its grids. A grid already deleted counts as not shown.
    auto shown = [&form](const QPointer<zel::ui::DataGrid>& g) { return g && g->isVisibleTo(&form); };
    const int tabs = details->pages() ? int(details->pages()->pages().size()) : 0;
    const DetailGridChoice c = zel::form::ChooseDetailGrid(n, shown(details->DBGridEhDetail1),
                                                           shown(details->DBGridEhDetail2), tabs, wps);
    switch (c.source) {
    case DetailGridChoice::Source::Embedded1:
        return details->DBGridEhDetail1;
    case DetailGridChoice::Source::Embedded2:
        return details->DBGridEhDetail2;
    case DetailGridChoice::Source::Tab:
        // Tabs count from 1 and the page list from 0, so tab 1 is entry 0. The index is not
        // checked here: ChooseDetailGrid must give a tab from 1 to tabs.
        return details->pages()->pages()[std::size_t(c.tab - 1)].grid;
    case DetailGridChoice::Source::None:
        break;
    }
    return nullptr;
}

} // namespace

FormOutput::FormOutput(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    // The default asks the user in a dialog. It is a replaceable function, and hooks() treats an
    // empty one as consent.
    chooseRange = [this](OutputChoice& choice) { return ShowOutputOptions(&form_, choice); };
}

void FormOutput::install()
{
    // The items of the menu of "打印" exist from the start; the menu and its template menus are
    // made when first wanted (printMenu()).
    auto item = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuDataToDoc = item("mnuDataToDoc", QStringLiteral("Word报表"));
    mnuDataToDoc->setToolTip(QStringLiteral("当前记录到Word模板"));
    mnuDataToDoc->setStatusTip(mnuDataToDoc->toolTip());
    mnuDataToxls = item("mnuDataToxls", QStringLiteral("Excel报表"));
    MenuItemTemp = item("MenuItemTemp", QString());
    MenuItemTemp->setSeparator(true);
    MenuItem1 = item("MenuItem1", QStringLiteral("表格打印"));
    MenuItem1->setToolTip(QStringLiteral("打印当前表格"));
    MenuItem3 = item("MenuItem3", QStringLiteral("打印设置..."));
    MenuItem3->setToolTip(QStringLiteral("设置打印信息"));
    // The template entries and their separator start hidden. printMenu() looks at the visibility
    // of the two entries once they are filled to decide whether the separator is needed.
    mnuDataToDoc->setVisible(false);
    mnuDataToxls->setVisible(false);
    MenuItemTemp->setVisible(false);
    // The output's progress beside the record counter, which the status message shows.
    StatusText = new QLabel(form_.StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    form_.StatusBar->addPermanentWidget(StatusText);
    connect(form_.FormPrint, &QAction::triggered, this, Guarded([this] { PrintFormPage(); }));
    // "打印" opens the print menu below its button.
    connect(form_.btnPrint, &QAction::triggered, this, Guarded([this] { btnPrintClick(); }));

    // The menu "文件": the page printed, the window closed.
    FileMenu = form_.MainArea->menuBar()->addMenu(QStringLiteral("文件"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    N15 = FileMenu->addAction(QStringLiteral("打印"));
    N15->setObjectName(QStringLiteral("N15"));
    connect(N15, &QAction::triggered, this, Guarded([this] { PrintFormPage(); }));
    FileMenu->addSeparator();
    // Only the wording depends on closePanel; either way the action closes the form.
    N13 = FileMenu->addAction(form_.Config.closePanel ? QStringLiteral("退出") : QStringLiteral("关闭"));
    N13->setObjectName(QStringLiteral("N13"));
    connect(N13, &QAction::triggered, &form_, [this] { form_.close(); });
    // addMenu() put the menu at the end of the bar. A widget holds an action once, so inserting it
    // again before the first action moves it to the front.
    form_.MainArea->menuBar()->insertMenu(form_.MainArea->menuBar()->actions().value(0), FileMenu);
}

// Returns the menu ready to open. The flag is set before the templates are read, so they are read
// once for this object, and a read that throws is not repeated at the next opening.
QMenu* FormOutput::printMenu()
{
    makePrintMenu();
    if (!templatesRead_) {
        templatesRead_ = true;
        if (form_.Config.templateMenus) {
            BuildWordTemplateMenu();
            BuildExcelTemplateMenu();
        }
        // For an action isVisible() is its own flag and does not depend on the menu being on
        // screen, so this works before the menu opens.
        MenuItemTemp->setVisible(mnuDataToDoc->isVisible() || mnuDataToxls->isVisible());
    }
    return PopupMenuPrint;
}

void FormOutput::makePrintMenu()
{
    if (PopupMenuPrint)
        return;
    PopupMenuPrint = new QMenu(&form_);
    PopupMenuPrint->setObjectName(QStringLiteral("PopupMenuPrint"));
    // setMenu() does not take ownership, so the submenus are made children of the print menu and
    // are deleted with it.
    mnuDataToDoc->setMenu(new QMenu(PopupMenuPrint));
    mnuDataToxls->setMenu(new QMenu(PopupMenuPrint));
    PopupMenuPrint->addAction(mnuDataToDoc);
    PopupMenuPrint->addAction(mnuDataToxls);
    PopupMenuPrint->addAction(MenuItemTemp);
    // This is the form's own action, not a copy, so its text, state and trigger are shared with
    // the other places that show it.
    PopupMenuPrint->addAction(form_.FormPrint);
    // The grid view's printing (its handlers are the window commands').
    PopupMenuPrint->addSeparator();
    PopupMenuPrint->addAction(MenuItem1);
    PopupMenuPrint->addAction(MenuItem3);
}

void FormOutput::btnPrintClick()
{
    QWidget* button = form_.ToolBar4->widgetForAction(form_.btnPrint);
    // The menu opens 10 pixels in from the button's left edge and 3 below it: with a button 24
    // high, 27 below its top. If the action has no button on the tool bar, the mouse position is
    // used.
    const QPoint at = button ? button->mapToGlobal(QPoint(10, button->height() + 3)) : QCursor::pos();
    printMenu()->popup(at);
}

void FormOutput::BuildWordTemplateMenu()
{
    // The submenu must exist before it is filled. The call does nothing when printMenu() has
    // already made it.
    makePrintMenu();
    TemplateMenu menu;
    try {
        menu = WordTemplateMenu(form_.context().title);
    } catch (const zel::db::DbError&) {
        // A library without template tables has no template menus.
    }
    // After a database error the menu description is still empty, and the submenu is filled from
    // that.
    FillTemplateMenu(mnuDataToDoc, menu, true, this, [this](QAction* a) { WordTemplateClick(a); });
}

void FormOutput::BuildExcelTemplateMenu()
{
    makePrintMenu();
    FillTemplateMenu(mnuDataToxls, ExcelTemplateMenu(form_.context().title), false, this,
                     [this](QAction* a) { ExcelTemplateClick(a); });
}

// Gives the merge its access to the records, or null when there is no open data set; the callers
// then stop without a message. The flag wps changes which grid stands for detail table n.
std::unique_ptr<TemplateRecordSource> FormOutput::recordSource(bool wps)
{
    DataSet* ds = WholeDataSet(form_.dataSet());
    if (!ds || !ds->isActive())
        return nullptr;
    // The callback holds a guarded pointer, so when it runs after the form is gone it asks for the
    // table of no grid instead of touching the form.
    QPointer<TfrmMdiChildNew> form(&form_);
    auto details = [form, wps](int n) -> std::optional<DetailTable> {
        return GridDetailTable(form ? detailGridOf(*form, n, wps) : nullptr);
    };
    return std::make_unique<DataSetRecordSource>(*ds, details);
}

// Builds the callbacks for one merge. With training set, an extra step after each record looks up
// the training records by the name in that record and fills them into the document.
TemplateOutputHooks FormOutput::hooks(bool training)
{
    TemplateOutputHooks h;
    // The label belongs to the status bar and may go before the callback does, so it is checked at
    // each message.
    QPointer<QLabel> panel(StatusText);
    h.status = [panel](const QString& text) {
        if (panel)
            panel->setText(text);
    };
    // The overprint choice of the form's last output options stays for its WPS merges, which
    // ask for none.
    h.chooseRange = [this](OutputChoice& choice) {
        // Refusing the options returns before overprint_ is set, so the last accepted choice
        // remains.
        if (chooseRange && !chooseRange(choice))
            return false;
        overprint_ = choice.formFields;
        return true;
    };
    h.fetchTemplate = [](const QString& path) { FtpGetDocument(path); };
    if (training)
        h.afterRecord = [](zel::office::DocxDocument& document, TemplateRecordSource& source) {
            // The training records are an addition: a failure leaves the document as merged.
            try {
                FillTrainingTable(document, ReadTrainingRecords(source.value(QStringLiteral("姓名")).text.trimmed()));
            } catch (const zel::Error&) {
            }
        };
    h.stopWhenEmpty = true;
    return h;
}

void FormOutput::WordTemplateClick(QAction* item)
{
    // A template in WPS's own format is merged the way WPS merges it.
    if (item->toolTip().trimmed().endsWith(QLatin1String(".wps"), Qt::CaseInsensitive)) {
        // The tool tip carries the template's file name and the item's data its number. Trimming
        // and ignoring case let "A.WPS " match as well.
        WpsTemplateOutput(item);
        return;
    }
    auto source = recordSource(false);
    if (!source)
        return;
    // The training step depends on the form's caption, so other forms merge without it.
    WordTemplateOutput(item->data().toInt(), item->toolTip(), *source, hooks(form_.AppCaption == CadreTitle));
}

void FormOutput::WpsTemplateOutput(QAction* item)
{
    auto source = recordSource(true);
    if (!source)
        return;
    TemplateOutputHooks h = hooks(false);
    // Clearing the callback keeps the merge from asking, and overprint_ is passed in its place.
    // The leading :: below picks the free function; without it the name would mean this method.
    h.chooseRange = nullptr;
    ::WpsTemplateOutput(item->data().toInt(), item->toolTip(), *source, true, overprint_, h);
}

void FormOutput::ExcelTemplateClick(QAction* item)
{
    auto source = recordSource(false);
    if (!source)
        return;
    ExcelTemplateOutput(form_.context().title, item->data().toInt(), *source, hooks(false));
}

bool FormMemoText(TfrmMdiChildNew& form, const QString& fieldName, QString& text)
{
    // Cleared first, so text left from an earlier call is not mistaken for this field's when the
    // read fails.
    text.clear();
    try {
        MemoFieldText(fieldName, form.dataSet(), text);
        return true;
    } catch (const zel::Error&) {
        return false;
    }
}

QList<TrainingRecord> ReadTrainingRecords(const QString& person)
{
    // The name is bound as a parameter, so quotes in it cannot break the statement.
    LibraryQuery q(
        QStringLiteral(
            "Select 培训班名称,主办单位,培训机构,开始日期,结束日期,培训天数 from 培训记录  where 姓名=:hostxm"),
        {{QStringLiteral("hostxm"), person}});
    QList<TrainingRecord> records;
    // Start and end date are joined with a hyphen into one period text; when both are empty the
    // period is just "-".
    for (q.first(); !q.eof(); q.next())
        records << TrainingRecord{q.text(QStringLiteral("培训班名称")), q.text(QStringLiteral("主办单位")),
                                  q.text(QStringLiteral("培训机构")),
                                  q.text(QStringLiteral("开始日期")) + QLatin1Char('-')
                                      + q.text(QStringLiteral("结束日期")),
                                  q.text(QStringLiteral("培训天数"))};
    return records;
}

// Fills the document's first table, one row for each record, and puts the sum of the days in the
// total cell. False means that there is no table, that the rows could not be added or that the
// total could not be written.
bool FillTrainingTable(zel::office::DocxDocument& document, const QList<TrainingRecord>& records)
{
    if (document.tableCount() == 0)
        return false;
    const zel::form::TrainingTablePlan plan = zel::form::PlanTrainingTable(int(records.size()));
    // Rows are added before any cell text is set, so a failed copy returns with no record written.
    if (plan.copies > 0 && !document.duplicateTableRow(0, plan.templateRow, plan.copies))
        return false;
    // Text that is not a number counts as 0: days of "3", " 2.5 " and "" give 5.5. With no records
    // the total cell gets "0".
    double total = 0;
    int row = plan.firstRow;
    for (const TrainingRecord& r : records) {
        document.setTableCellText(0, row, 1, r.course);
        document.setTableCellText(0, row, 2, r.host);
        document.setTableCellText(0, row, 3, r.agency);
        document.setTableCellText(0, row, 4, r.period);
        document.setTableCellText(0, row, 5, r.days);
        total += r.days.trimmed().toDouble();
        ++row;
    }
    // The result reports the total cell alone; the results of the record cells above are not
    // looked at.
    return document.setTableCellText(0, plan.totalRow, plan.totalColumn, QString::number(total));
}

void FormOutput::PrintFormPage()
{
    if (form_.Config.labelPrinting && form_.AppCaption == QStringLiteral("资产登记"))
        printLabel();
    else
        printPage();
}

void FormOutput::printLabel()
{
    // The label is the open table window's: without one there is nothing to print.
    if (!frmDBGrid)
        return;
    DataSet* ds = form_.dataSet();
    // The field is looked up only in an open data set that has a record, so number is null in all
    // other cases and printing ends quietly.
    const Field* number = ds && ds->isActive() && !ds->isEmpty() ? ds->findField(QStringLiteral("编号")) : nullptr;
    if (!number)
        return;
    AssetLabelData data;
    if (!ReadAssetLabel(number->asString().trimmed(), data, AssetKeeper::Keeper))
        return;
    // The drawing is made here to learn whether the number can be encoded. The preview gets the
    // label data, not this drawing.
    const BarcodeDrawing code = MakeCode128(data.bh);
    if (!code.error.isEmpty()) {
        ShowMessageBox(QStringLiteral("报表文件tiaoma.frm未发现错误!") + QLatin1Char('\n') + code.error,
                       MessageIcon::Warning);
        return;
    }
    PreviewAssetLabel(data, &form_);
}

void FormOutput::printPage()
{
    // With several tabs the current one's page is printed, otherwise page 0. A missing entry gives
    // null, and nothing is printed.
    TSizerPanel* surface = form_.PagePanels.value(
        form_.PageControl2 && form_.PageControl2->count() > 1 ? form_.PageControl2->currentIndex() : 0);
    if (!surface)
        return;
    const QString caption = form_.AppCaption;
    zel::text::IniFile view(settings::viewFilePath());
    view.writeString(QStringLiteral("Application"), QStringLiteral("Name"), caption);
    // The orientation is kept in the view file under the form's caption; without an entry the
    // default text "poPortrait" is used.
    const bool landscape = zel::form::IsLandscapeText(
        view.readString(caption, QStringLiteral("Print"), QStringLiteral("poPortrait")));
    // Checked before the print control is made and the page is scrolled, so returning here leaves
    // the form as the user had it.
    if (!zel::ui::TPrintFormControl::PrinterInstalled()) {
        ShowMessageBox(QStringLiteral(
                           "打印之前必须已经安装打印机。\n要安装打印机，请选择控制面板中的打印机，然后进行“添加”。"),
                       MessageIcon::Warning);
        return;
    }
    zel::ui::TPrintFormControl printer(&form_);
    printer.Printer().setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The whole page is laid out from its top-left corner; the user finds it scrolled as it was.
    QScrollBar* vertical = surface->verticalScrollBar();
    QScrollBar* horizontal = surface->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    vertical->setValue(0);
    horizontal->setValue(0);
    printer.setControl(surface);
    // A preview function that has been set takes the place of the built-in preview. The scroll
    // bars are restored after either call returns.
    if (preview)
        preview(printer);
    else
        printer.PreviewForm();
    vertical->setValue(top);
    horizontal->setValue(left);
    view.writeString(caption, QStringLiteral("Name"), caption);
    // The orientation is read back from the printer, not taken from landscape, so a change made
    // during the preview is what the next printing of a form with this caption reads.
    view.writeString(caption, QStringLiteral("Print"),
                     zel::form::OrientationText(printer.Printer().pageLayout().orientation()
                                                == QPageLayout::Landscape));
}
