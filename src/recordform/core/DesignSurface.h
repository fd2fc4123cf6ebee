#pragma once
// The run-time designer of a record form's page, without widgets: it keeps the designed controls
// as a tree of ids, turns the mouse gestures on them (click, shift-click, drag, ctrl-drag, drag on
// empty surface, right click) into a selection, moves and rubber bands, and holds the handles and
// outlines a widget layer shows. The widget layer mirrors its controls into tree(), passes the
// mouse in with points in the pressed control's client coordinates, and takes the new bounds from
// boundsChanged.

#include "recordform/core/DesignHandles.h"

#include <functional>
#include <memory>

namespace zel::form {

// The keys and the button held during a mouse action.
struct ShiftState {
    bool shift = false;
    bool ctrl = false;
    bool left = false; // the left button (a drag)
};

class DesignSurface {
public:
    DesignSurface();
    ~DesignSurface();
    DesignSurface(const DesignSurface&) = delete;
    DesignSurface& operator=(const DesignSurface&) = delete;

    DesignTree& tree() { return tree_; }
    const DesignTree& tree() const { return tree_; }

    int GridX = 1; // snapping steps in pixels; 0 or less switches snapping off
    int GridY = 1;
    bool AllowMove = true;
    bool AllowSize() const { return allowSize_; }
    // Passed on to the current handles at once.
    void SetAllowSize(bool allow);

    bool Designing() const { return designing_; }
    void SetDesigning(bool on);
    void SetSizer();
    // Ends design mode: every handle and outline goes, the selection is dropped.
    void Unsetsizer();

    QPoint SnapToGrid(QPoint point) const;
    bool SelectionHasOneParent() const;

    // wrapped: the control whose events these are; target: the control under the mouse (a control
    // drawn inside wrapped, else wrapped itself). Points are in wrapped's client coordinates.
    void DesignMouseDown(ControlId wrapped, ControlId target, ShiftState shift, QPoint point);
    void DesignMouseMove(ControlId wrapped, QPoint point, ShiftState shift);
    void DesignMouseUp(ControlId wrapped, QPoint point, ShiftState shift);
    // Selects as a click does (a click on the surface keeps the selection) and opens the align dialog.
    void DesignRightClick(ControlId wrapped, ControlId target, QPoint point);

    // A control and everything on it leave the form: taken out of the tree and of every reference.
    void RemoveControl(ControlId id);
    // The control is gone: the selection drops it and stays consistent.
    void Notification(ControlId removed);

    // Null until the first click of a design session, and outside design mode.
    TTargetList* Selection() const { return selection_.get(); }
    TMultiHandler* Handler() const { return handler_.get(); }
    ControlId Primary() const { return primary_; }
    ControlId LastTarget() const { return lastTarget_; }
    // The control in whose client area the current gesture happens; outlines are in its coordinates.
    ControlId Container() const { return container_; }
    const TMultiShape* DragOutline() const { return dragOutline_.get(); }
    const TMultiShape* RubberBand() const { return rubberBand_.get(); }

    // Told of every move or resize after the tree holds the new bounds.
    std::function<void(ControlId, const QRect&)> boundsChanged;
    // Shows the align dialog modally (a right click).
    std::function<void()> showAlignDialog;

private:
    void ensureSelection();
    void selectOnly(ControlId target);
    void SelectAndStartMove(ControlId wrapped, ControlId target, ShiftState shift, QPoint point);
    void BeginRubberBand(ControlId wrapped, QPoint point);
    void TrackRubberBand(ControlId wrapped, QPoint point);
    void EndRubberBand(ControlId wrapped, QPoint point);
    ControlId containerFor(ControlId wrapped, ControlId target) const;
    // The point in wrapped's coordinates as it lies in the container's.
    QPoint toContainer(ControlId wrapped, QPoint point) const;
    // The point shifted into the parent's coordinates unless wrapped holds controls itself.
    QPoint bandPoint(ControlId wrapped, QPoint point) const;
    bool acceptsChildren(ControlId id) const;
    ControlId lastSelected() const;

    DesignTree tree_;
    bool allowSize_ = true;
    bool designing_ = false;
    std::unique_ptr<TTargetList> selection_;
    std::unique_ptr<TMultiHandler> handler_;
    ControlId primary_ = NoControl;
    ControlId lastTarget_ = NoControl;
    ControlId container_ = NoControl;
    bool moveArmed_ = false;
    QPoint startPoint_;
    std::unique_ptr<TMultiShape> dragOutline_;
    std::unique_ptr<TMultiShape> rubberBand_;
};

} // namespace zel::form
