/*
 * Makes the table window the host of its detail pages and joins the two through the window's
 * seams. The members hand over the window's source, widgets, context and rights, and
 * InstallDetailPages supplies the calls that load, refilter and lay out the pages. The pages
 * object is created by the load seam; until then the other seams do nothing.
 */
#include "tablewindow/DetailPageSeams.h"

#include "dataview/DetailPages.h"
#include "library/core/SlotGuard.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/GridRowKeys.h"
#include "tablewindow/RecordEditing.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QHeaderView>
#include <QMenu>

using namespace zel;

QObject* TfrmDBGrid::detailOwner()
{
    return this;
}

DataSource* TfrmDBGrid::detailMasterSource() const
{
    return DataSource1;
}

QTabWidget* TfrmDBGrid::detailPageControl() const
{
    return PageControl1;
}

QWidget* TfrmDBGrid::detailGridPanel() const
{
    return DetailGridPanel;
}

QSplitter* TfrmDBGrid::detailSplitter() const
{
    return Splitter3;
}

QList<QWidget*> TfrmDBGrid::detailFontWatched() const
{
    // The header is a widget of its own with its own font, so it is named beside the grid.
    return {DBGrid1, DBGrid1->horizontalHeader()};
}

int TfrmDBGrid::detailColumnSpace() const
{
    return DBGrid1->width();
}

const AppContext& TfrmDBGrid::detailContext() const
{
    return ctx_;
}

QString TfrmDBGrid::detailTitle() const
{
    return windowTitle();
}

void TfrmDBGrid::applyDetailFonts(zel::ui::DataGrid& grid)
{
    ApplyGridFonts(&grid);
}

void TfrmDBGrid::attachDetailGrid(zel::ui::DataGrid& grid)
{
    // The hooks include AttachFileCells, which gives a detail grid the same file cells as the main
    // grid. Each hook runs under a guard of its own.
    for (const auto& attach : GridSeams().gridAttached)
        RunGuarded([&] { attach(*this, grid); });
}

void TfrmDBGrid::showDetailMenu(const QPoint& globalPos)
{
    // popup() returns at once, unlike exec(), so the caller goes on while the menu is open.
    PopupMenuDBGrid->popup(globalPos);
}

RecordEditRights TfrmDBGrid::detailRights() const
{
    return WindowRecordRights(*this);
}

RecordRules* TfrmDBGrid::masterRules()
{
    return WindowRecordRules(*this);
}

void InstallDetailPages()
{
    TableWindowSeams& seams = GridSeams();
    seams.loadMasterDetail = [](TfrmDBGrid& w) {
        // A repeated load reuses the existing object, so a window does not collect several sets of
        // pages.
        DetailPages* pages = DetailPages::of(w);
        if (!pages)
            pages = new DetailPages(w);
        return pages->load();
    };
    seams.refilterDetails = [](TfrmDBGrid& w) {
        if (DetailPages* pages = DetailPages::of(w))
            pages->refilter();
    };
    seams.restoreDetailLayouts = [](TfrmDBGrid& w) {
        if (DetailPages* pages = DetailPages::of(w))
            pages->restoreLayouts();
    };
    seams.saveDetailLayouts = [](TfrmDBGrid& w) {
        if (DetailPages* pages = DetailPages::of(w))
            pages->saveLayouts();
    };
}
