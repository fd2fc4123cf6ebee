#pragma once
// The headers of a DataGrid. DataGridTitles draws titles of several levels: a title "a|b" shows
// "b" under an upper cell "a" that spans every neighbouring column whose title starts with the
// same "a|" (at any depth), and shows the column's sort marker. DataGridIndicator is the narrow
// column left of the rows that marks the current record and its state.

#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QStringList>
#include <map>

namespace zel::ui {

class DataGridTitles : public QHeaderView {
    Q_OBJECT
public:
    explicit DataGridTitles(QWidget* parent = nullptr);

    SortMarker marker(int logical) const;
    void setMarker(int logical, SortMarker marker); // the only marker shown
    void clearMarkers();

    void setTitleColor(const QColor& color);
    // Levels of the deepest title, at least 1.
    int levels() const { return levels_; }
    // The cell a section shows at a level (0 = top), in viewport coordinates: a group cell
    // spans its whole group, the column's own title reaches down from its level to the bottom.
    // Empty when the section has no cell of its own at that level (a level under its title).
    QRect titleRect(int logical, int level) const;
    // Whether the last press was on the column's own (lowest) title cell, not on a group.
    bool pressedOnLeaf() const { return pressedOnLeaf_; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStringList partsOf(int logical) const;
    int lineHeight() const;
    bool inGroup(int logical, const QStringList& parts, int level) const;

    int levels_ = 1;
    std::map<int, SortMarker> markers_;
    QColor titleColor_;
    bool pressedOnLeaf_ = true;
};

class DataGridIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit DataGridIndicator(DataGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    DataGrid* grid_;
};

} // namespace zel::ui
