/*
 * Connects a table window's commands to printing, grid export, template output, asset labels and
 * equipment statistics. InstallGridOutput registers the handlers by item name, and each handler
 * receives the window it acts on. The handlers share one WindowPrinter per window, fetched through
 * GridPrinterOf, which holds the header texts, the grid to print and the name of the grid last
 * entered. Printing builds a page layout from that state and previews it or sends it to a device,
 * while export looks up the grid by the recorded name. Template menus build a record source from
 * the window's dataset at the moment an item is chosen.
 */
#include "tablewindow/GridOutput.h"

#include "dataview/AssetLabel.h"
#include "dataview/GridExport.h"
#include "dataview/GridPages.h"
#include "dataview/GridPrintPreview.h"
#include "dataview/TemplateMenus.h"
#include "dataview/TfrmPrint.h"
#include "dataview/TfrmPrintSet.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/RecordPass.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/output/CsvExchange.h"
#include "library/output/ExcelOutput.h"
#include "library/output/FtpDocument.h"
#include "library/output/TemplateOutput.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/office/OfficeError.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/EquipmentStats.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmCacl.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;
using zel::ui::DataGrid;

using namespace zel;

namespace {

// Holds a window's printer as a child of the window, so that it lives as long as the window.
class PrinterHolder : public QObject {
public:
    // The object name is the key by which GridPrinterOf finds the holder again among the window's
    // children, so both places must use the same text.
    explicit PrinterHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("PrintDBGridEh1")); }
    WindowPrinter printer;
};

void tracksFocus(TfrmDBGrid& window, PrinterHolder* holder)
{
    // DBGrid1Enter for every grid of the window: the grid that receives the focus is the one
    // the export takes. The connection ends with the printer.
    QPointer<TfrmDBGrid> w(&window);
    // The holder is the connection's context object, so Qt drops the connection when the holder is
    // destroyed and the raw holder pointer in the lambda cannot outlive it.
    QObject::connect(qApp, &QApplication::focusChanged, holder, [w, holder](QWidget*, QWidget* now) {
        // Walks up from the focused widget, so an editor inside a cell counts for the grid around
        // it. When the focus goes to something outside a grid, such as a button, the recorded name
        // stays, and the export still takes the grid entered before.
        for (QWidget* g = now; g && w; g = g->parentWidget()) {
            if (qobject_cast<DataGrid*>(g)) {
                // The signal comes for the whole application, so a grid of another window ends the
                // walk without changing this window's name.
                if (g->window() == w.data())
                    holder->printer.exportGridName = g->objectName();
                return;
            }
        }
    });
}

// Returns the window's item with a menu attached, or null when the window has no such item. An
// existing menu is kept, so a second load does not create another one.
QAction* templateMenuItem(TfrmDBGrid& window, const QString& name)
{
    QAction* item = window.item(name);
    if (item && !item->menu()) {
        // QAction does not take ownership of a menu given to setMenu, so the window is made its
        // parent.
        auto* menu = new QMenu(&window);
        menu->setObjectName(name + QStringLiteral("Menu"));
        item->setMenu(menu);
    }
    return item;
}

// True when at least one template item is visible and its menu has entries. btnPrintClick uses
// this to choose between the print menu and going straight to the preview.
bool hasTemplateItems(TfrmDBGrid& window)
{
    for (const char* name : {"mnuDataToDoc", "mnuDataToxls"}) {
        QAction* a = window.item(QString::fromLatin1(name));
        if (a && a->isVisible() && a->menu() && !a->menu()->actions().isEmpty())
            return true;
    }
    return false;
}

TemplateOutputHooks outputHooks(TfrmDBGrid& window)
{
    TemplateOutputHooks hooks;
    // The hooks may be called after the window has closed, so they hold it through a QPointer,
    // which becomes null by then. Status texts are dropped when the window or its first panel is
    // gone.
    QPointer<TfrmDBGrid> w(&window);
    hooks.status = [w](const QString& text) {
        if (w && w->StatusPanels[0])
            w->StatusPanels[0]->setText(text);
    };
    hooks.chooseRange = [w](OutputChoice& choice) { return ShowOutputOptions(w, choice); };
    hooks.fetchTemplate = [](const QString& path) { FtpGetDocument(path); };
    return hooks;
}

void btnPrintClick(TfrmDBGrid& window)
{
    WindowPrinter& printer = GridPrinterOf(window);
    // Once headerSet is true, later GridPrinterOf calls, like the one in PreviewWindowGrid, stop
    // copying the window's header text and font over the printer's own.
    printer.headerSet = true;
    printer.texts.headerCentre = window.context().reportTitle;
    window.PrintHeaderText = printer.texts.headerCentre;
    if (!hasTemplateItems(window)) {
        PreviewWindowGrid(window);
        return;
    }
    // The print menu below the print button.
    QWidget* button = nullptr;
    // An action can sit in several widgets at once. The popup itself and hidden widgets are passed
    // over, and if several remain the last one wins.
    if (QAction* a = window.item(QStringLiteral("btnPrint")))
        for (QObject* o : a->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible() && w != window.PopupMenuPrint)
                button = w;
    // For a button 30 pixels high the menu opens at (10, 33) relative to the button's top left
    // corner. Without a visible button it opens at the mouse pointer.
    const QPoint at = button ? button->mapToGlobal(QPoint(10, button->height() + 3)) : QCursor::pos();
    window.PopupMenuPrint->popup(at);
}

void N5Click(TfrmDBGrid& window)
{
    WindowPrinter& printer = GridPrinterOf(window);
    // The text of status panel 7 takes precedence as the centre header; the view settings file is
    // read just when that panel is empty.
    QString centre = window.statusText(7);
    if (centre.isEmpty()) {
        const zel::text::IniFile ini(settings::viewFilePath());
        centre = settings::ViewHCenterText.read(ini, window.windowTitle());
    }
    printer.headerSet = true;
    printer.texts.headerCentre = centre;
    window.PrintHeaderText = centre;
    PreviewWindowGrid(window);
}

void MenuItem7Click(TfrmDBGrid& window)
{
    // The grid itself must have the focus here; unlike in the focus tracking, a child editor does
    // not count. The grid must also belong to this window.
    auto* grid = qobject_cast<DataGrid*>(QApplication::focusWidget());
    if (!grid || grid->window() != &window)
        return;
    // The choice stays in the window's printer, so later previews and direct prints use this grid
    // too, until another is chosen or it is destroyed.
    GridPrinterOf(window).grid = grid;
    PreviewWindowGrid(window);
}

void printDirect(TfrmDBGrid& window)
{
    WindowPrinter& printer = GridPrinterOf(window);
    DataGrid* grid = printer.grid ? printer.grid.data() : window.DBGrid1;
    if (!grid)
        return;
    // The layout is built before the dialog because it supplies both the device's page layout and
    // the highest page number the user may enter.
    auto layout = MakeGridPrintLayout(*grid, printer.texts);
    QPrinter device(QPrinter::HighResolution);
    device.setPageLayout(layout->pageLayout());
    QPrintDialog dialog(&device, &window);
    dialog.setMinMax(1, layout->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both stay 0 unless the user picked a page range; choosing pages 3 to 5 passes 3 and 5 on.
    int from = 0, to = 0;
    if (device.printRange() == QPrinter::PageRange) {
        from = device.fromPage();
        to = device.toPage();
    }
    if (!PrintGridLayout(*layout, device, from, to))
        ShowMessageBox(QStringLiteral("打印机无法开始打印。"), MessageIcon::Warning);
}

// 条码: the label of the current record's asset in its preview, from which it prints.
void btnTMClick(TfrmDBGrid& window)
{
    // Ends quietly when there is no open dataset, no 编号 field or no asset label to be read for the
    // trimmed number.
    DataSet* ds = window.DataSource1 ? window.DataSource1->dataSet() : nullptr;
    Field* number = ds && ds->isActive() ? ds->findField(QStringLiteral("编号")) : nullptr;
    if (!number)
        return;
    AssetLabelData data;
    if (!ReadAssetLabel(number->asString().trimmed(), data))
        return;
    PreviewAssetLabel(data, &window);
}

// 设备统计表: the records shown counted per department and per purchase date and brand, into a
// new workbook from the template, shown to the user.
void SBTJClick(TfrmDBGrid& window)
{
    DataSet* ds = WholeDataSet(window.DataSource1 ? window.DataSource1->dataSet() : nullptr);
    if (!ds || !ds->isActive())
        return;
    if (ds->isEmpty())
        ShowMessageBox(QStringLiteral("当前的数据记录为空!"), MessageIcon::Warning);
    if (!AskYesNo(QStringLiteral("确认要对当前的数据表进行统计吗?")))
        return;
    const QString templateFile = QDir(ProgramDir).filePath(QStringLiteral("模板/设备统计表.xls"));
    if (!QFileInfo(templateFile).isFile()) {
        ShowMessageBox(QStringLiteral("未指定模板文件或模板文件没找到!"), MessageIcon::Warning);
        return;
    }
    QList<EquipmentRecord> records;
    {
        // A missing column gives a null field, and its value is then left empty in each record, so
        // the remaining columns can still be counted.
        Field* dept = ds->findField(QStringLiteral("部门"));
        Field* date = ds->findField(QStringLiteral("购买日期"));
        Field* brand = ds->findField(QStringLiteral("品牌"));
        // The pass object lives just inside these braces, so it has ended before the price lookups
        // and the workbook writing begin.
        RecordPass pass(*ds);
        for (ds->first(); !ds->eof(); ds->next()) {
            EquipmentRecord r;
            r.department = dept ? dept->asString().trimmed() : QString();
            if (date && !date->isNull()) {
                const QString text = DateValueText(date->asString());
                // A date that DateValueText cannot turn into text keeps its trimmed original form,
                // so the record is not lost from the date grouping.
                r.date = text.isEmpty() ? date->asString().trimmed() : text;
            }
            r.brand = brand ? brand->asString().trimmed() : QString();
            records << r;
        }
    }
    // Looks up a price by purchase date and brand, both bound as parameters. No matching row and a
    // database error both give an empty text, so one failed lookup does not stop the whole
    // workbook.
    auto price = [](const QString& date, const QString& brand) -> QString {
        try {
            LibraryQuery q(QStringLiteral("select 价格 from 设备管理 where 购买日期=:rq and 品牌=:pp"),
                           {{QStringLiteral("rq"), date}, {QStringLiteral("pp"), brand}});
            return q.isEmpty() ? QString() : q.text(QStringLiteral("价格"));
        } catch (const zel::db::DbError&) {
            return {};
        }
    };
    // Qt stacks override cursors, so this one needs a matching restore. It is taken off before the
    // document opens or an error box appears, so that the user does not face a wait cursor there.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QString out = NewOutputFile(QStringLiteral("设备统计表"), QStringLiteral(".xlsx"));
        WriteEquipmentStatistics(templateFile, out, CrossTabulate(records), price);
        QApplication::restoreOverrideCursor();
        OpenDocument(out);
    } catch (const zel::office::OfficeError& e) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(e.message(), MessageIcon::Error);
    } catch (const TemplateError& e) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
}

} // namespace

// Returns the window's printer state, creating it on the first call. The window owns the holder,
// so the reference is valid as long as the window and must not be kept beyond it.
WindowPrinter& GridPrinterOf(TfrmDBGrid& window)
{
    // PrinterHolder has no Q_OBJECT macro, so it is searched for as a plain QObject by name and
    // then checked with dynamic_cast. Searching direct children only avoids a same-named object
    // deeper in the window.
    if (auto* holder = dynamic_cast<PrinterHolder*>(
            window.findChild<QObject*>(QStringLiteral("PrintDBGridEh1"), Qt::FindDirectChildrenOnly))) {
        WindowPrinter& p = holder->printer;
        // Until a command sets its own header, the text and font are refreshed from the window on
        // each call, so changes made to the window in the meantime reach the print.
        if (!p.headerSet) {
            p.texts.headerCentre = window.PrintHeaderText;
            p.texts.headerFont = window.PrintHeaderFont;
        }
        return p;
    }
    auto* holder = new PrinterHolder(&window);
    WindowPrinter& p = holder->printer;
    p.texts.headerCentre = window.PrintHeaderText;
    p.texts.headerFont = window.PrintHeaderFont;
    QFont footer(QStringLiteral("MS Sans Serif"));
    footer.setPointSizeF(8.25); // 11 pixels at 96 dots per inch
    p.texts.footerFont = footer;
    p.grid = window.DBGrid1;
    // Connected just here, on creation, so a window gets one focus connection however often its
    // printer is asked for.
    tracksFocus(window, holder);
    return p;
}

void PreviewWindowGrid(TfrmDBGrid& window)
{
    WindowPrinter& printer = GridPrinterOf(window);
    // The printer's grid pointer becomes null when that grid is destroyed, and the main grid then
    // takes its place.
    DataGrid* grid = printer.grid ? printer.grid.data() : window.DBGrid1;
    if (!grid)
        return;
    auto layout = MakeGridPrintLayout(*grid, printer.texts);
    // The preview works on the layout by reference, and exec blocks until it is closed, so the
    // layout in this function outlives it.
    GridPrintPreview preview(*layout, &window);
    preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(window.windowTitle()));
    preview.exec();
}

// The grid is kept by name and searched for anew on each call, so a name whose grid no longer
// exists falls back to DBGrid1. The result can be null when the window has no main grid, so
// callers must check it.
DataGrid* ExportGridOf(TfrmDBGrid& window)
{
    const QString name = GridPrinterOf(window).exportGridName;
    if (!name.isEmpty())
        if (auto* g = window.findChild<DataGrid*>(name))
            return g;
    return window.DBGrid1;
}

bool ExportGridFile(TfrmDBGrid& window, DataGrid& grid, const QString& fileName, GridExportFormat format,
                    QString* written)
{
    return ExportGridToFile(grid, fileName, format, window.context().title, false, written);
}

void DataExportClick(TfrmDBGrid& window)
{
    DataGrid* grid = ExportGridOf(window);
    if (!grid)
        return;
    QString file;
    GridExportFormat format = GridExportFormat::Xlsx;
    // The dialog fills in the file and the format; when it is cancelled nothing is written.
    if (!ChooseGridExportFile(&window, window.context().title, file, format))
        return;
    ExportGridFile(window, *grid, file, format);
}

// Wraps the window's dataset for the template writers, or returns null when there is none. Detail
// tables are resolved when asked for: number 2 looks for the grid named GRID2 in the window.
std::unique_ptr<TemplateRecordSource> WindowRecordSource(TfrmDBGrid& window)
{
    DataSet* ds = WholeDataSet(window.DataSource1 ? window.DataSource1->dataSet() : nullptr);
    if (!ds)
        return nullptr;
    QPointer<TfrmDBGrid> w(&window);
    auto details = [w](int n) -> std::optional<DetailTable> {
        if (!w)
            return std::nullopt;
        return GridDetailTable(w->findChild<DataGrid*>(QStringLiteral("GRID%1").arg(n)));
    };
    return std::make_unique<DataSetRecordSource>(*ds, details);
}

namespace {

// Fills a template menu: each item writes the window's records through `output`.
void fillTemplateMenu(TfrmDBGrid& window, QAction* item, const TemplateMenu& menu, bool hints,
                      const std::function<void(QAction*, TemplateRecordSource&, TfrmDBGrid&)>& output)
{
    QPointer<TfrmDBGrid> w(&window);
    // The callback runs long after this function has returned, so it keeps its own copy of output.
    // The record source is built on each click and therefore follows the dataset the window has at
    // that time.
    FillTemplateMenu(item, menu, hints, &window, [w, output](QAction* a) {
        if (!w)
            return;
        auto source = WindowRecordSource(*w);
        if (source)
            output(a, *source, *w);
    });
}

} // namespace

void LoadTemplateMenus(TfrmDBGrid& window)
{
    GridPrinterOf(window); // from the set-up on, the grid entered last is tracked
    if (QAction* doc = templateMenuItem(window, QStringLiteral("mnuDataToDoc"))) {
        doc->setToolTip(QStringLiteral("当前记录到Word/WPS模板"));
        fillTemplateMenu(window, doc, WordTemplateMenu(window.context().title), true,
                         [](QAction* a, TemplateRecordSource& source, TfrmDBGrid& w) {
                             // The menu action carries the chosen template: its data number and
                             // tool tip are handed on to the Word output.
                             WordTemplateOutput(a->data().toInt(), a->toolTip(), source, outputHooks(w));
                         });
    }
    if (QAction* xls = templateMenuItem(window, QStringLiteral("mnuDataToxls")))
        fillTemplateMenu(window, xls, ExcelTemplateMenu(window.context().title), false,
                         [](QAction* a, TemplateRecordSource& source, TfrmDBGrid& w) {
                             ExcelTemplateOutput(w.context().title, a->data().toInt(), source, outputHooks(w));
                         });
}

// Has to run before the windows' commands and printing seams are used, since it is what puts these
// handlers in place.
void InstallGridOutput()
{
    TableWindowSeams& seams = GridSeams();
    seams.printGrid = [](TfrmDBGrid& window, bool preview) {
        if (preview)
            PreviewWindowGrid(window);
        else
            printDirect(window);
    };
    // The centre text goes both ways: it is shown in the setup dialog, and on acceptance the
    // edited text is written back to the caller and, with the font, to the window. On cancel the
    // caller's text and the window's fields stay as they were.
    seams.showGridPrintSetup = [](TfrmDBGrid& window, QString& centre) {
        WindowPrinter& printer = GridPrinterOf(window);
        printer.headerSet = true;
        printer.texts.headerCentre = centre;
        if (!ShowGridPrintSetup(printer.texts, &window))
            return false;
        centre = printer.texts.headerCentre;
        window.PrintHeaderText = centre;
        window.PrintHeaderFont = printer.texts.headerFont;
        return true;
    };
    seams.loadTemplates = LoadTemplateMenus;
    auto& commands = GridCommands();
    // Item names differ between window layouts, so several names lead to the same handler.
    for (const char* name : {"printview", "mnuPreview"})
        commands.insert(QString::fromLatin1(name), PreviewWindowGrid);
    for (const char* name : {"btnPrint", "N30", "SpeedButton1", "N90"}) // N90: 打印 of the birthday layout's menu
        commands.insert(QString::fromLatin1(name), btnPrintClick);
    commands.insert(QStringLiteral("N5"), N5Click);
    commands.insert(QStringLiteral("MenuItem7"), MenuItem7Click);
    for (const char* name : {"mnuExport", "DataExport", "btnData2", "MenuItem6"})
        commands.insert(QString::fromLatin1(name), DataExportClick);
    commands.insert(QStringLiteral("btnTM"), btnTMClick);
    commands.insert(QStringLiteral("SBTJ"), SBTJClick);
    // The calculator takes a pointer while commands receive a reference, hence the small wrapper.
    commands.insert(QStringLiteral("btndfcalc"), [](TfrmDBGrid& window) { ShowPartyFeeCalculator(&window); });
}
