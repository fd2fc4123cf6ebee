/*
 * Turns each query cell into the rectangles of its editor, label and optional button in one pass,
 * then derives the panel's height from the label placed last.
 */
#include "recordform/core/QueryPanel.h"

namespace zel::form {

QueryPanelPlan PlaceQueryPanel(const QList<QueryPanelCell>& cells, const QueryPanelMetrics& metrics)
{
    QueryPanelPlan plan;
    const int h = metrics.editorHeight;
    int lastLabelBottom = -1;
    for (const QueryPanelCell& cell : cells) {
        QueryPanelItem item;
        item.cell = cell;
        item.editor = QRect(cell.left, cell.top, metrics.editorWidth, h);
        const QString title = metrics.fieldTitle ? metrics.fieldTitle(cell.field) : cell.field;
        item.labelText = cell.label.isEmpty() ? title + u':' : cell.label;
        const int width = metrics.textWidth ? metrics.textWidth(item.labelText) : 0;
        const int labelTop = cell.top + (h - metrics.labelHeight) / 2;
        item.label = QRect(cell.left - width - 10, labelTop, width, metrics.labelHeight);
        lastLabelBottom = labelTop + metrics.labelHeight;
        if (cell.browse) {
            item.browseButton = QRect(cell.left + metrics.editorWidth + 5, cell.top, QueryPanelBrowseWidth, h);
            item.browseHint = title;
        }
        plan.items << item;
    }
    // The last cell counts, not the lowest, so cells must come in row order. With the default
    // sizes, a last cell at top 38 has its label end at 55 and keeps 77; at top 68 the label ends
    // at 85 and the height becomes 101.
    if (lastLabelBottom + 10 > QueryPanelMinHeight)
        plan.height = lastLabelBottom + 16;
    return plan;
}

} // namespace zel::form
