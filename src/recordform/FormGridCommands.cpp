/*
 * Works out which columns a record form's grids show, remembers the grid entered last, and runs
 * the export and print preview offered by the detail grids' menu. Focus changes store a grid's
 * name in FocusedDetailGridName, and the export later turns that name back into a grid. Column
 * building starts from a key: GridColumnFields gives the field names, and SetupGridColumns adds
 * titles, sort buttons and pick lists. The form's own gridView() builds the grid view's columns on
 * first request. The signal connections for focus and page changes are made by install().
 */
#include "recordform/FormGridCommands.h"

#include "dataview/ColumnPlan.h"
#include "dataview/GridExport.h"
#include "dataview/GridPages.h"
#include "dataview/GridPrintPreview.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/records/DetailBinding.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "recordform/FormCalcFields.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormDetails.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/GridColumnRules.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>

using namespace zel;
using zel::db::FieldType;
using zel::ui::DataGrid;

FormGridCommands::FormGridCommands(TfrmMdiChildNew& form)
    : QObject(&form), PopupMenuDBGrid(&form, QStringLiteral("PopupMenuDBGrid")), form_(form)
{
    setObjectName(QStringLiteral("FormGridCommands"));
    auto item = [this](const char* name, const QString& text) { return PopupMenuDBGrid.add(this, name, text); };
    MenuItem2 = item("MenuItem2", QStringLiteral("导出数据..."));
    MenuItem4 = item("MenuItem4", QStringLiteral("打印预览"));
    MenuItem18 = item("MenuItem18", QStringLiteral("全选"));
    connect(MenuItem2, &QAction::triggered, this, Guarded([this] { MenuItem2Click(); }));
    connect(MenuItem4, &QAction::triggered, this, Guarded([this] { MenuItem4Click(); }));
    chooseExportFile = [this](QString& fileName, GridExportFormat& format) {
        return ChooseGridExportFile(&form_, QString(), fileName, format);
    };
    // The layout is declared before the preview built from it, so it is destroyed after it; exec()
    // keeps both alive while the preview is open.
    previewGrid = [this](DataGrid& grid) {
        auto layout = MakeGridPrintLayout(grid, GridPrintTexts{});
        GridPrintPreview preview(*layout, &form_);
        preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(form_.windowTitle()));
        preview.exec();
    };
}

void FormGridCommands::install()
{
    if (form_.PageControl2)
        connect(form_.PageControl2, &QTabWidget::currentChanged, this,
                [this](int index) { PageControl2Change(index); });
    // The grid that receives the focus is the one the export takes; the connection ends with the
    // form.
    QPointer<TfrmMdiChildNew> form(&form_);
    // focusChanged reports focus moves in the whole application, and the focus may sit in a child
    // of a grid, so the walk climbs to the nearest DataGrid.
    connect(qApp, &QApplication::focusChanged, this, [this, form](QWidget*, QWidget* now) {
        for (QWidget* w = now; w && form; w = w->parentWidget())
            if (auto* grid = qobject_cast<DataGrid*>(w)) {
                // A grid of another window ends the walk without being recorded, so switching
                // forms leaves the remembered name as it was.
                if (grid->window() == form.data())
                    DBGridEh1Enter(*grid);
                return;
            }
    });
}

QString FormGridCommands::caption() const
{
    return form_.windowTitle().isEmpty() ? form_.context().title : form_.windowTitle();
}

QStringList FormGridCommands::GridColumnFields(const QString& key, const DataGrid& grid) const
{
    const text::IniFile ini(settings::viewFilePath());
    const QString saved = ini.readString(key, QString::fromLatin1(settings::FieldListKey), QString());
    const db::DataSet* ds = grid.dataSet();
    if (!ds && &grid == form_.DBGridEh1)
        ds = form_.dataSet(); // the hidden grid view holds no dataset
    QList<DetailFieldInfo> fields;
    if (ds)
        for (int i = 0; i < ds->fieldCount(); ++i) {
            const db::Field* f = ds->field(i);
            if (f->isVisible())
                fields << DetailFieldInfo{f->name(), f->type() == FieldType::AutoInc, f->isCalculated()};
        }
    QList<DetailLink> links;
    if (form_.Details && form_.Details->pages())
        for (const DetailPages::Page& page : form_.Details->pages()->pages())
            links << page.link;
    // The display twin's tab grid n goes by the name "DBGirdEh<n>": it leaves out detail n's links.
    QString name = grid.objectName();
    // The number is kept when the prefix changes: "GRID2" becomes "DBGirdEh2".
    if (form_.Config.displayGrids && name.startsWith(QLatin1String("GRID")))
        name = QStringLiteral("DBGirdEh") + name.mid(4);
    return FormGridColumnFields(name, saved, fields, links, caption(), form_.Config.displayGrids);
}

void FormGridCommands::SetupGridColumns(const QString& key, DataGrid& grid)
{
    const QStringList names = GridColumnFields(key, grid);
    // The same fallback as in GridColumnFields: without it a grid view that holds no dataset would
    // get no field types, hence no pick lists.
    const db::DataSet* ds = grid.dataSet();
    if (!ds && &grid == form_.DBGridEh1)
        ds = form_.dataSet();
    const text::IniFile ini(settings::viewFilePath());
    const bool centred = ini.readBool(QStringLiteral("Control"), QStringLiteral("GridTitleAlign"), true);
    // The dictionary rows of the key and the public ones, read once for every column.
    const DictionaryFields own(key);
    const DictionaryFields common{QString()};
    std::vector<ui::GridColumn> columns;
    for (const QString& name : names) {
        ui::GridColumn c;
        c.fieldName = name;
        // A dictionary error costs the title and not the column: an empty title falls back to the
        // field name.
        try {
            c.title = own.gridTitle(name);
        } catch (const db::DbError&) {
        }
        if (c.title.isEmpty())
            c.title = name;
        if (centred)
            c.titleAlignment = Qt::AlignCenter;
        const db::Field* f = ds ? ds->findField(name) : nullptr;
        // A name without a field in the dataset still gets a title button; for known fields the
        // type decides.
        c.titleButton = !f || TitleSortableType(f->type());
        if (f) {
            ColumnPlanOptions options;
            options.administrator = session().UserLevel == 0;
            options.externalSource = session().ExternalSourceMode;
            options.app = LookupApp{form_.context().title, form_.context().appIdText};
            // When the rule lookup fails the column stays, with an empty pick list.
            try {
                c.pickList = GridColumnRule(own, common, name, f->type(), options).pickList;
            } catch (const db::DbError&) {
            }
        }
        columns.push_back(c);
    }
    // The grid view: a right-aligned column for each calculated field, titled from its definition.
    if (&grid == form_.DBGridEh1 && form_.LayoutIni && form_.CalcFields) {
        const text::IniFile& layout = *form_.LayoutIni;
        // c counts calculated fields across all pages while i restarts at 1 on each. With
        // CalcCount1=2 and CalcCount2=1, page 1 gives CalcField0 and CalcField1 with i 1 and 2,
        // and page 2 gives CalcField2 with i 1. Both loops also stop at CalcFieldCount(), so a
        // layout that states too many adds no columns beyond the existing fields.
        int c = 0;
        for (int p = 1; p <= form_.PageCount && c < form_.CalcFields->CalcFieldCount(); ++p) {
            const int count = layout.readInteger(form_.LayoutSection, QStringLiteral("CalcCount%1").arg(p), 0);
            for (int i = 1; i <= count && c < form_.CalcFields->CalcFieldCount(); ++i, ++c) {
                const QString name = QStringLiteral("CalcField%1").arg(c);
                const form::CalcColumn calc = form::CalcColumnOf(layout.readString(QStringLiteral("CalcField"), name),
                                                                 i);
                ui::GridColumn column;
                column.fieldName = name;
                column.title = calc.title;
                column.width = calc.width;
                column.alignment = Qt::AlignRight | Qt::AlignVCenter;
                if (centred)
                    column.titleAlignment = Qt::AlignCenter;
                columns.push_back(column);
            }
        }
    }
    grid.setColumns(std::move(columns));
}

void TfrmMdiChildNew::SetupGridColumns()
{
    // Before GridCommands exists the flag stays false, so a later gridView() tries again.
    if (GridCommands) {
        // gridWidget() is needed here: gridView() would call back into this method while the flag
        // is still false.
        GridCommands->SetupGridColumns(context().title, *gridWidget());
        gridColumnsMade_ = true;
    }
}

// Use this accessor where the columns matter; gridWidget() returns the grid without making them.
zel::ui::DataGrid* TfrmMdiChildNew::gridView()
{
    if (!gridColumnsMade_)
        SetupGridColumns();
    return gridWidget();
}

void FormGridCommands::DBGridEh1Enter(const DataGrid& grid)
{
    // The name is stored and not a pointer, so a grid deleted meanwhile is simply not found by
    // FocusedGrid().
    FocusedDetailGridName = grid.objectName();
}

DataGrid* FormGridCommands::FocusedGrid() const
{
    // The test for an empty name matters because findChild() with a null name matches any
    // DataGrid. A grid that is gone, or the grid view itself, leads to gridView(), which makes its
    // columns first.
    if (!FocusedDetailGridName.isEmpty())
        if (auto* g = form_.findChild<DataGrid*>(FocusedDetailGridName); g && g != form_.DBGridEh1)
            return g;
    return form_.gridView();
}

void FormGridCommands::MenuItem2Click()
{
    DataGrid* grid = FocusedGrid();
    if (!grid)
        return;
    QString file;
    GridExportFormat format = GridExportFormat::Xlsx;
    // A cancelled dialog and an empty file name both end here, before anything is written.
    if (!chooseExportFile || !chooseExportFile(file, format) || file.isEmpty())
        return;
    ExportGridToFile(*grid, file, format, form_.context().title, true);
}

void FormGridCommands::MenuItem4Click()
{
    // Goes by the focus at this moment and not by FocusedDetailGridName, unlike the export.
    auto* grid = qobject_cast<DataGrid*>(QApplication::focusWidget());
    if (!grid || grid->window() != &form_ || !previewGrid)
        return;
    previewGrid(*grid);
}

void FormGridCommands::PageControl2Change(int index)
{
    // The surface on the page now shown (the list may still name a page being taken down).
    QWidget* page = form_.PageControl2 ? form_.PageControl2->widget(index) : nullptr;
    TSizerPanel* surface = nullptr;
    // A surface matches when it is the page itself or lies anywhere inside it.
    for (TSizerPanel* p : form_.PagePanels)
        if (page && p && (p == page || page->isAncestorOf(p)))
            surface = p;
    if (!form_.Config.displayGrids && surface && surface->Designing && form_.Designer) {
        try {
            form_.Designer->Design1Click();
        } catch (...) {
            // the page change stands whatever the switch met
        }
    }
    // Pages count from 1, so tab 0 becomes page 1; when no tab is left Qt sends -1 and this
    // becomes 0. It is set last, so Design1Click() starts with CurrentPage still at its earlier
    // value.
    form_.CurrentPage = index + 1;
}
