#pragma once
// What both data windows share of the template outputs: the menu items of an application's
// templates and a detail grid as a template's detail table.

#include "library/output/TemplateOutput.h"

#include <functional>

class QAction;
class QObject;
namespace zel::ui {
class DataGrid;
}

namespace zel {

// Fills the sub-menu of the item with one item a template (its data the template's id; with hints
// its tool tip the template's hint) and shows the item when the application has templates. A click
// runs `run` with the clicked item, guarded, while `receiver` lives.
void FillTemplateMenu(QAction* item, const TemplateMenu& menu, bool hints, QObject* receiver,
                      const std::function<void(QAction*)>& run);

// The grid's visible columns (under their printed titles) and every row of its dataset; none when
// the grid shows no open dataset.
std::optional<DetailTable> GridDetailTable(zel::ui::DataGrid* grid);

} // namespace zel
