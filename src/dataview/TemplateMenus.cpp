/*
 * Turns an application's template list into menu actions, and turns a grid with its open dataset
 * into a detail table whose columns are the grid's printed ones.
 */
#include "dataview/TemplateMenus.h"

#include "dataview/GridPages.h"
#include "library/core/SlotGuard.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QMenu>

namespace zel {

void FillTemplateMenu(QAction* item, const TemplateMenu& menu, bool hints, QObject* receiver,
                      const std::function<void(QAction*)>& run)
{
    QMenu* sub = item->menu();
    // The item must already have a sub-menu; clearing it first keeps a second call from doubling
    // the entries.
    sub->clear();
    item->setVisible(menu.visible);
    for (const TemplateMenuItem& t : menu.items) {
        QAction* a = sub->addAction(t.caption);
        a->setData(t.templateId);
        if (hints) {
            a->setToolTip(t.hint);
            a->setStatusTip(t.hint);
        }
        // Holds a copy of run, since the reference may be gone by the time of a click.
        QObject::connect(a, &QAction::triggered, receiver, [run, a] { RunGuarded([&] { run(a); }); });
    }
}

std::optional<DetailTable> GridDetailTable(zel::ui::DataGrid* grid)
{
    if (!grid || !grid->dataSet() || !grid->dataSet()->isActive())
        return std::nullopt;
    QList<DetailColumn> columns;
    for (const GridColumnRef& r : PrintedColumns(*grid))
        columns << DetailColumn{PrintedColumnTitle(grid->gridColumn(r.index)), grid->gridColumn(r.index).fieldName};
    return DetailTableOf(*grid->dataSet(), columns);
}

} // namespace zel
