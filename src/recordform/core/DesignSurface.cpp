/*
 * Turns presses, moves and releases on designed controls into a selection and into new bounds in
 * the tree. A press either opens a rubber band or updates the selection and builds a drag outline;
 * moves change only those outlines; the release then shifts the selected controls or selects the
 * children the band touched. The selection list and its handler are made together when a gesture
 * first needs them and are linked, so changes to the list reach the handles. container_,
 * startPoint_ and moveArmed_ carry a gesture from its press to its release. A removed control
 * leaves the tree first and is then cleared from these references.
 */
#include "recordform/core/DesignSurface.h"

#include <algorithm>

namespace zel::form {

DesignSurface::DesignSurface() = default;

DesignSurface::~DesignSurface()
{
    // The handler unlinks itself from the list when it goes first.
    handler_.reset();
    selection_.reset();
}

void DesignSurface::SetAllowSize(bool allow)
{
    allowSize_ = allow;
    if (handler_)
        handler_->SetEnabled(allow);
}

void DesignSurface::SetDesigning(bool on)
{
    if (on)
        SetSizer();
    else
        Unsetsizer();
}

// Ends a running session first, so switching design mode on while it is already on drops the
// current selection and starts afresh.
void DesignSurface::SetSizer()
{
    Unsetsizer();
    designing_ = true;
}

// Does nothing outside design mode. The handler goes before the list is cleared, so that Clear has
// no handler left to tell. lastTarget_ keeps its value.
void DesignSurface::Unsetsizer()
{
    if (!designing_)
        return;
    designing_ = false;
    handler_.reset();
    if (selection_)
        selection_->Clear();
    selection_.reset();
    dragOutline_.reset();
    rubberBand_.reset();
    primary_ = NoControl;
    container_ = NoControl;
    moveArmed_ = false;
}

// Each axis is cut toward zero to its own step: with GridX 6, x 17 becomes 12 and x -5 becomes 0.
QPoint DesignSurface::SnapToGrid(QPoint point) const
{
    return {SnapStep(point.x(), GridX), SnapStep(point.y(), GridY)};
}

// Stops at the first entry whose parent differs from the one before it. An empty or missing
// selection counts as having one parent, so a true result does not prove that selection_ exists.
bool DesignSurface::SelectionHasOneParent() const
{
    if (!selection_ || selection_->Count() == 0)
        return true;
    std::optional<ControlId> parent;
    for (ControlId id : selection_->items()) {
        if (id == NoControl)
            continue;
        const ControlId p = tree_.parentOf(id);
        if (parent && *parent != p)
            return false;
        parent = p;
    }
    return true;
}

// Makes the list and its handler as a pair, so code that has called this can use both without a
// null test. The grid steps are copied at this moment.
void DesignSurface::ensureSelection()
{
    if (selection_)
        return;
    selection_ = std::make_unique<TTargetList>();
    handler_ = std::make_unique<TMultiHandler>(&tree_);
    handler_->OutlineColor = clGray;
    handler_->OutlineWidth = 2;
    handler_->SnapX = GridX;
    handler_->SnapY = GridY;
    // The surface's callback is looked up at each call, so it may be set or replaced after the
    // handler exists.
    handler_->boundsChanged = [this](ControlId id, const QRect& bounds) {
        if (boundsChanged)
            boundsChanged(id, bounds);
    };
    selection_->Attach(handler_.get());
}

ControlId DesignSurface::lastSelected() const
{
    // The conditional yields a list by value, and the reference keeps that temporary alive through
    // the loop.
    const QList<ControlId>& items = selection_ ? selection_->items() : QList<ControlId>();
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (*it != NoControl)
            return *it;
    return NoControl;
}

bool DesignSurface::acceptsChildren(ControlId id) const
{
    const DesignControl* c = tree_.find(id);
    return c && c->acceptsChildren;
}

// A press on wrapped itself concerns it among its siblings, so the gesture runs in its parent; a
// press on a control drawn inside it runs in wrapped.
ControlId DesignSurface::containerFor(ControlId wrapped, ControlId target) const
{
    return target == wrapped ? tree_.parentOf(wrapped) : wrapped;
}

// Needs container_ to be set already. With wrapped at 40,30 in its parent, the point 5,6 becomes
// 45,36 when the container is that parent.
QPoint DesignSurface::toContainer(ControlId wrapped, QPoint point) const
{
    if (container_ == wrapped)
        return point;
    const DesignControl* c = tree_.find(wrapped);
    return c ? point + c->bounds.topLeft() : point;
}

// Rests on the same acceptsChildren test by which BeginRubberBand picks container_, so the two
// must stay alike for the point to land in the container's coordinates.
QPoint DesignSurface::bandPoint(ControlId wrapped, QPoint point) const
{
    const DesignControl* c = tree_.find(wrapped);
    return !c || c->acceptsChildren ? point : point + c->bounds.topLeft();
}

void DesignSurface::selectOnly(ControlId target)
{
    selection_->Clear();
    selection_->Add(target);
    primary_ = target;
}

// ---- Mouse ----

void DesignSurface::DesignMouseDown(ControlId wrapped, ControlId target, ShiftState shift, QPoint point)
{
    if (!designing_ || !tree_.contains(wrapped))
        return;
    lastTarget_ = tree_.contains(target) ? target : wrapped;
    const DesignControl* t = tree_.find(target);
    // Ctrl starts a band even over a control; without it only a press on the surface does.
    if (shift.ctrl || (t && t->isSurface))
        BeginRubberBand(wrapped, point);
    else
        SelectAndStartMove(wrapped, target, shift, point);
}

void DesignSurface::SelectAndStartMove(ControlId wrapped, ControlId target, ShiftState shift, QPoint point)
{
    moveArmed_ = true;
    if (!tree_.contains(target))
        return;
    container_ = containerFor(wrapped, target);
    ensureSelection();

    if (shift.shift) {
        const int index = selection_->IndexOf(target);
        if (index >= 0)
            selection_->Delete(index);
        else
            selection_->Add(target);
        // The toggle may have taken out the primary control, so the last entry left takes over, or
        // NoControl when none is left.
        primary_ = lastSelected();
    } else if (selection_->Count() == 0) {
        selection_->Add(target);
        primary_ = target;
    } else if (selection_->IndexOf(target) < 0 || !SelectionHasOneParent()) {
        selectOnly(target);
    } // else the whole one-parent selection moves with the target

    // A shift press only edits the selection, so it prepares no drag.
    if (primary_ != NoControl && SelectionHasOneParent() && !shift.shift) {
        dragOutline_ = std::make_unique<TMultiShape>();
        dragOutline_->PenColor = clGray;
        dragOutline_->PenWidth = 2;
        // startPoint_ stays in wrapped's coordinates because the release is compared with it
        // there, while the outline needs the container's, in which the bounds are given. With grid
        // 1, a control at 40,30 pressed at 5,6 gets StartPoint 45,36 and origin -5,-6, so moving
        // to 55,36 shows it at 50,30.
        startPoint_ = SnapToGrid(point);
        dragOutline_->StartPoint = toContainer(wrapped, startPoint_);
        for (ControlId id : selection_->items())
            if (const DesignControl* c = tree_.find(id))
                dragOutline_->AddControl(c->bounds);
    }
    // A new handler starts with its handles off, so the setting is passed on after each such
    // press.
    handler_->SetEnabled(allowSize_);
}

// Only outlines change here; the tree keeps the old bounds until the release. Dropping
// dragOutline_ is what cancels a drag, because DesignMouseUp moves nothing without it.
void DesignSurface::DesignMouseMove(ControlId wrapped, QPoint point, ShiftState shift)
{
    if (!designing_)
        return;
    if (rubberBand_ && AllowMove) {
        TrackRubberBand(wrapped, point);
    } else if (shift.left && AllowMove) {
        const QPoint p = SnapToGrid(point);
        if (!SelectionHasOneParent() || shift.shift)
            return;
        if (dragOutline_)
            dragOutline_->MoveTo(toContainer(wrapped, p));
    } else {
        // A move without the button held, or with moving not allowed, cancels the drag.
        dragOutline_.reset();
    }
}

void DesignSurface::DesignMouseUp(ControlId wrapped, QPoint point, ShiftState shift)
{
    if (!designing_)
        return;
    if (rubberBand_) {
        EndRubberBand(wrapped, point);
        return;
    }
    const QPoint p = SnapToGrid(point);
    if (SelectionHasOneParent() && dragOutline_ && !shift.shift) {
        dragOutline_.reset();
        // Both ends are snapped, so the shift is a whole number of grid steps and an off-grid
        // control keeps its offset: with grid 6, a press at x 8 and a release at 21 give 18 - 6 =
        // 12, and a control at 41 goes to 53. A plain click gives 0 and changes no bounds.
        const QPoint delta = p - startPoint_;
        if (moveArmed_ && selection_ && !delta.isNull()) {
            for (ControlId id : selection_->items()) {
                const DesignControl* c = tree_.find(id);
                if (!c)
                    continue;
                const QRect moved = c->bounds.translated(delta);
                tree_.setBounds(id, moved);
                if (boundsChanged)
                    boundsChanged(id, moved);
            }
        }
    }
    moveArmed_ = false;
    if (selection_)
        selection_->Refresh();
}

// ---- Rubber band ----

void DesignSurface::BeginRubberBand(ControlId wrapped, QPoint point)
{
    moveArmed_ = true;
    container_ = acceptsChildren(wrapped) ? wrapped : tree_.parentOf(wrapped);
    rubberBand_ = std::make_unique<TMultiShape>();
    rubberBand_->PenColor = clBlack;
    rubberBand_->PenWidth = 1;
    rubberBand_->Style = TMultiShape::PenStyle::Dot;
    rubberBand_->MakeSingle();
    // Unlike in a move, the start point is kept in the container's coordinates here.
    startPoint_ = SnapToGrid(bandPoint(wrapped, point));
}

void DesignSurface::TrackRubberBand(ControlId wrapped, QPoint point)
{
    const QPoint p = bandPoint(wrapped, SnapToGrid(point));
    // Dragging left or up gives negative sizes, which Rects() normalises: from x 60 to 20 the
    // width is -40.
    rubberBand_->SetWidth(p.x() - startPoint_.x());
    rubberBand_->SetHeight(p.y() - startPoint_.y());
    rubberBand_->MoveTo(startPoint_);
}

void DesignSurface::EndRubberBand(ControlId wrapped, QPoint point)
{
    const QPoint p = bandPoint(wrapped, point);
    rubberBand_.reset();
    ensureSelection();
    selection_->Clear();

    // The ends are ordered so that the band may be drawn in any direction. A band without width or
    // height has no area, so a mere click on the surface leaves the selection empty.
    const int left = std::min(startPoint_.x(), p.x()), right = std::max(startPoint_.x(), p.x());
    const int top = std::min(startPoint_.y(), p.y()), bottom = std::max(startPoint_.y(), p.y());
    // Only direct children of the container are tested, and their order makes the last one touched
    // the primary control.
    for (ControlId id : tree_.children(container_)) {
        const QRect b = tree_.find(id)->bounds;
        // Only a common area counts: a band that merely shares an edge touches nothing.
        const bool touches = std::max(left, b.x()) < std::min(right, b.x() + b.width())
            && std::max(top, b.y()) < std::min(bottom, b.y() + b.height());
        if (moveArmed_ && touches)
            selection_->Add(id);
    }
    moveArmed_ = false;
    primary_ = lastSelected();
    selection_->Refresh();
}

// ---- Right click ----

void DesignSurface::DesignRightClick(ControlId wrapped, ControlId target, QPoint point)
{
    Q_UNUSED(point);
    if (!designing_ || !tree_.contains(wrapped))
        return;
    container_ = containerFor(wrapped, target);
    ensureSelection();
    const DesignControl* t = tree_.find(target);
    // Right-clicking a control of a one-parent selection keeps the whole selection, so the dialog
    // opens with all of it still selected.
    if (t && !t->isSurface) {
        if (selection_->Count() == 0) {
            selection_->Add(target);
            primary_ = target;
        } else if (selection_->IndexOf(target) < 0 || !SelectionHasOneParent()) {
            selectOnly(target);
        }
    }
    selection_->Refresh();
    if (showAlignDialog)
        showAlignDialog();
}

// ---- Controls that go ----

void DesignSurface::RemoveControl(ControlId id)
{
    // The whole branch has left the tree before the first notification, so no Notification finds
    // one of these ids there.
    for (ControlId gone : tree_.remove(id))
        Notification(gone);
}

void DesignSurface::Notification(ControlId removed)
{
    if (removed == NoControl)
        return;
    if (lastTarget_ == removed)
        lastTarget_ = NoControl;
    if (container_ == removed) {
        // The gesture's area is gone: the gesture ends without effect.
        container_ = NoControl;
        dragOutline_.reset();
        rubberBand_.reset();
        moveArmed_ = false;
    }
    // The references above come first because a press can set them before any selection exists.
    if (!selection_)
        return;
    const int index = selection_->IndexOf(removed);
    if (index < 0)
        return;
    // The entry is blanked first, so the listeners let go of the control, and only then taken out
    // of the list.
    selection_->RemoveAt(index);
    selection_->Delete(index);
    // With a and b on one panel and c on another, losing a leaves two parents and clears
    // everything, while losing c keeps a and b.
    if (!SelectionHasOneParent())
        selection_->Clear();
    primary_ = lastSelected();
    selection_->Refresh();
}

} // namespace zel::form
