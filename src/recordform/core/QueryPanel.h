#pragma once
// Where the record form's query panel puts its editors, labels and "浏览" buttons, given the
// cells the shared query-panel layout chose (field, kind, column and row of each editor).

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

namespace zel::form {

// One editor as the shared layout placed it.
struct QueryPanelCell {
    QString field;
    int tag = 0;         // 0 text, 1 number from, 2 number to, 3 date from, 4 date to
    int left = 140;      // the editor's left: 140 or 450
    int top = 8;         // 30 * row + 8
    bool browse = false; // a text field: a "浏览" button after the editor
    QString label;       // the second editor's own caption ("至:", "小于等于:"), else empty
};

// The sizes the panel is drawn with.
struct QueryPanelMetrics {
    int editorWidth = 121;
    int editorHeight = 21;
    int labelHeight = 13;
    std::function<int(const QString&)> textWidth;      // width of a caption in the form's font
    std::function<QString(const QString&)> fieldTitle; // the field's title in the grid
};

struct QueryPanelItem {
    QueryPanelCell cell;
    QRect editor;
    QString labelText;
    QRect label;
    QRect browseButton; // empty without one
    QString browseHint; // the field's title
};

struct QueryPanelPlan {
    QList<QueryPanelItem> items; // one per editor slot, in slot order
    int height = 77;             // the panel's height
};

inline constexpr int QueryPanelMinHeight = 77;
inline constexpr int QueryPanelBrowseWidth = 48;

// Labels end 10 px before their editor and are centred on it; a text field's "浏览" button starts
// 5 px after the editor, 48 px wide; the panel grows below 77 px to the last label's bottom + 16
// when that label's bottom + 10 passes 77.
QueryPanelPlan PlaceQueryPanel(const QList<QueryPanelCell>& cells, const QueryPanelMetrics& metrics);

} // namespace zel::form
