/*
 * Keeps a tree of designed controls, the list of selected ones and the corner handles by which a
 * single selected control is resized. TTargetList passes its changes on to linked listeners, and
 * TMultiHandler offers the same operations, holding one THandlerRect per selected control. A
 * resize runs from HitTest through BeginResize and ResizeMove to EndResize; the tree's bounds are
 * written only in that last step, and until then just an outline moves. Indexes into the selection
 * and into the handle rects have to stay in step, which is why removal exists in a form that keeps
 * the slot and one that closes it.
 */
#include "recordform/core/DesignHandles.h"

#include <algorithm>
#include <cstdlib>

namespace zel::form {

// ---- The tree of designed controls ----

bool DesignTree::add(const DesignControl& control)
{
    if (control.id == NoControl || controls_.contains(control.id))
        return false;
    // A parent has to be added before its children. As ids are also unique, a control can be
    // neither its own parent nor part of a cycle, which the recursion in remove depends on.
    if (control.parent != NoControl && !controls_.contains(control.parent))
        return false;
    controls_.insert(control.id, control);
    children_[control.parent].append(control.id);
    return true;
}

// Removes the control with its whole subtree and returns the ids, descendants before their parents
// and the given id last; an unknown id gives an empty list.
QList<ControlId> DesignTree::remove(ControlId id)
{
    QList<ControlId> removed;
    if (!controls_.contains(id))
        return removed;
    // Taken out of the map first, because each recursive call edits the parent's child list and
    // would otherwise change the list being walked.
    const QList<ControlId> kids = children_.take(id);
    for (ControlId child : kids)
        removed += remove(child);
    children_[controls_.value(id).parent].removeAll(id);
    controls_.remove(id);
    removed.append(id);
    return removed;
}

// The pointer leads into the tree's own storage, so it must not be kept across add or remove.
const DesignControl* DesignTree::find(ControlId id) const
{
    const auto it = controls_.constFind(id);
    return it == controls_.constEnd() ? nullptr : &it.value();
}

bool DesignTree::setBounds(ControlId id, const QRect& bounds)
{
    const auto it = controls_.find(id);
    if (it == controls_.end())
        return false;
    it->bounds = bounds;
    return true;
}

ControlId DesignTree::parentOf(ControlId id) const
{
    const DesignControl* c = find(id);
    return c ? c->parent : NoControl;
}

// Example with step 8: 13 gives 8 and -13 gives -8. A step of 0 or less switches the grid off.
int SnapStep(int v, int step)
{
    // C++ division truncates toward zero, as the grid rule wants.
    return step > 0 ? step * (v / step) : v;
}

// ---- Linked listeners ----

TReceiveTargets::~TReceiveTargets()
{
    // Each partner is told to forget this object, so none keeps a dangling pointer. The loop walks
    // a copy, and the own list is already empty by then.
    const QList<TReceiveTargets*> linked = Listeners;
    Listeners.clear();
    for (TReceiveTargets* other : linked)
        other->Detach(this);
}

void TReceiveTargets::Attach(TReceiveTargets* other)
{
    if (!other || other == this || Listeners.contains(other))
        return;
    // Appended before the call back: the partner links itself and calls Attach here again, and the
    // contains test then ends the recursion.
    Listeners.append(other);
    other->Attach(this);
}

void TReceiveTargets::Detach(TReceiveTargets* other)
{
    // Drops this side of the link only; the partner's list is left as it is.
    Listeners.removeAll(other);
}

// ---- The selection list ----

void TTargetList::RemoveAt(int index)
{
    // The slot is emptied, not closed, so the indexes of later controls stay valid. Delete is the
    // variant that moves them up.
    if (index >= 0 && index < items_.size())
        items_[index] = NoControl;
    for (TReceiveTargets* l : Listeners)
        l->RemoveAt(index);
}

void TTargetList::Add(ControlId control)
{
    if (control == NoControl || items_.contains(control))
        return;
    items_.append(control);
    for (TReceiveTargets* l : Listeners)
        l->Add(control);
}

void TTargetList::Clear()
{
    items_.clear();
    for (TReceiveTargets* l : Listeners)
        l->Clear();
}

void TTargetList::Delete(int index)
{
    if (index >= 0 && index < items_.size())
        items_.removeAt(index);
    for (TReceiveTargets* l : Listeners)
        l->Delete(index);
}

void TTargetList::Refresh()
{
    for (TReceiveTargets* l : Listeners)
        l->Refresh();
}

ControlId TTargetList::Items(int index) const
{
    // NoControl can mean an index out of range or a slot emptied by RemoveAt.
    return index >= 0 && index < items_.size() ? items_[index] : NoControl;
}

int TTargetList::IndexOf(ControlId control) const
{
    // NoControl is refused because emptied slots hold it and would be found.
    return control == NoControl ? -1 : int(items_.indexOf(control));
}

// ---- Handles ----

QRect PlaceHandle(HandleCorner corner, const QRect& b, int a)
{
    // Handles stick out of the control by two pixels. For a control at (10, 20) sized 100 by 50
    // and handles of 5, the left top one starts at (8, 18) and the right bottom one at (107, 67).
    const int right = b.x() + b.width() - a + 2;
    const int bottom = b.y() + b.height() - a + 2;
    switch (corner) {
    case HandleCorner::TopLeft:
        return {b.x() - 2, b.y() - 2, a, a};
    case HandleCorner::TopRight:
        return {right, b.y() - 2, a, a};
    case HandleCorner::BottomLeft:
        return {b.x() - 2, bottom, a, a};
    case HandleCorner::BottomRight:
        break;
    }
    return {right, bottom, a, a};
}

Qt::CursorShape HandleCursor(const TSmallRect& handle, qint64 activeColor)
{
    if (!handle.HandlesEnabled || handle.Color != activeColor)
        return Qt::ArrowCursor;
    const bool nwse = handle.corner == HandleCorner::TopLeft || handle.corner == HandleCorner::BottomRight;
    return nwse ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

// The corner opposite the dragged one stays put. Dragging the top left of (10, 20, 100, 50) by (5,
// -3) gives (15, 17, 95, 53), with the right edge still at 110 and the bottom at 70. Sizes may
// turn negative here.
SignedRect ResizeRaw(HandleCorner corner, const QRect& b, QPoint d)
{
    const int l = b.x(), t = b.y(), w = b.width(), h = b.height();
    switch (corner) {
    case HandleCorner::TopRight:
        return {l, t + d.y(), w + d.x(), h - d.y()};
    case HandleCorner::TopLeft:
        return {l + d.x(), t + d.y(), w - d.x(), h - d.y()};
    case HandleCorner::BottomLeft:
        return {l + d.x(), t, w - d.x(), h + d.y()};
    case HandleCorner::BottomRight:
        break;
    }
    return {l, t, w + d.x(), h + d.y()};
}

QRect ResizeBounds(HandleCorner corner, const QRect& bounds, QPoint delta)
{
    SignedRect r = ResizeRaw(corner, bounds, delta);
    // Dragged past the opposite edge, the rectangle flips over: left 10 with width -20 becomes
    // left -10 with width 20. A size of 0 is raised to 1 at the end.
    if (r.width < 0) {
        r.left += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.top += r.height;
        r.height = -r.height;
    }
    return {r.left, r.top, std::max(r.width, 1), std::max(r.height, 1)};
}

// ---- Outlines ----

void TMultiShape::AddControl(const QRect& bounds)
{
    // Stored relative to StartPoint, which must therefore be set before controls are added.
    shapes_.append({bounds.topLeft() - StartPoint, bounds.width(), bounds.height()});
}

void TMultiShape::MakeSingle()
{
    shapes_ = {Shape{}};
}

void TMultiShape::SetWidth(int width)
{
    if (!shapes_.isEmpty())
        shapes_.first().width = width;
}

void TMultiShape::SetHeight(int height)
{
    if (!shapes_.isEmpty())
        shapes_.first().height = height;
}

void TMultiShape::MoveTo(QPoint point)
{
    if (!finished_)
        at_ = point;
}

void TMultiShape::Finish()
{
    finished_ = true;
    at_.reset();
}

QList<QRect> TMultiShape::Rects() const
{
    // Empty before the first MoveTo and after Finish, so nothing is drawn then.
    QList<QRect> rects;
    if (!at_)
        return rects;
    for (const Shape& s : shapes_) {
        // A negative size (a band dragged up or left) comes out normalised.
        const QPoint p = *at_ + s.origin;
        rects.append(QRect(std::min(p.x(), p.x() + s.width), std::min(p.y(), p.y() + s.height), std::abs(s.width),
                           std::abs(s.height)));
    }
    return rects;
}

// ---- The handles of a selection ----

void THandlerRect::PlaceHandles(const QRect& bounds, int handleSize)
{
    for (TSmallRect& h : Handles)
        h.rect = PlaceHandle(h.corner, bounds, handleSize);
}

void THandlerRect::Deactivate(qint64 inactiveColor)
{
    for (TSmallRect& h : Handles)
        h.Color = inactiveColor;
}

THandlerRect TMultiHandler::newHandlerRect(ControlId control) const
{
    THandlerRect r;
    r.SelectedControl = control;
    // BeginResize indexes Handles by the corner's value, so this order has to match that of
    // HandleCorner.
    const HandleCorner order[] = {HandleCorner::BottomRight, HandleCorner::TopRight, HandleCorner::TopLeft,
                                  HandleCorner::BottomLeft};
    for (int i = 0; i < 4; ++i) {
        r.Handles[i].corner = order[i];
        r.Handles[i].Color = ActiveColor;
        // New handles start disabled whatever the handler's own HandlesEnabled says; they respond
        // to the mouse only once SetEnabled has run after Add.
        r.Handles[i].HandlesEnabled = false;
    }
    place(r);
    return r;
}

void TMultiHandler::place(THandlerRect& rect) const
{
    if (const DesignControl* c = tree_ ? tree_->find(rect.SelectedControl) : nullptr) {
        rect.PlaceHandles(c->bounds, HandleSize);
        // During a drag Saved keeps the bounds the dragged control had at its start.
        if (!drag_ || drag_->control != rect.SelectedControl)
            rect.Saved = c->bounds;
    }
}

int TMultiHandler::rectOf(ControlId control) const
{
    if (control == NoControl)
        return -1;
    for (int i = 0; i < rects_.size(); ++i)
        if (rects_[i].SelectedControl == control)
            return i;
    return -1;
}

void TMultiHandler::Add(ControlId control)
{
    if (control == NoControl || rectOf(control) >= 0)
        return;
    rects_.append(newHandlerRect(control));
    // The second control turns the first one's handles inactive, and each further control only its
    // own. HitTest wants the active colour, so a multiple selection cannot be resized.
    if (rects_.size() == 2)
        rects_.first().Deactivate(InactiveColor);
    if (rects_.size() > 1)
        rects_.last().Deactivate(InactiveColor);
}

void TMultiHandler::RemoveAt(int index)
{
    if (index < 0 || index >= rects_.size())
        return;
    if (drag_ && drag_->control == rects_[index].SelectedControl)
        drag_.reset();
    rects_[index].SelectedControl = NoControl;
}

void TMultiHandler::Delete(int index)
{
    if (index < 0 || index >= rects_.size())
        return;
    if (drag_ && drag_->control == rects_[index].SelectedControl)
        drag_.reset();
    rects_.removeAt(index);
    // The one control left gets fresh, black handles, when it is still there.
    if (rects_.size() == 1 && tree_ && tree_->contains(rects_.first().SelectedControl)) {
        // The id is copied before the list is cleared, and the list is cleared because Add ignores
        // a control it already holds. As the only entry it then keeps the active colour.
        const ControlId last = rects_.first().SelectedControl;
        rects_.clear();
        Add(last);
    }
}

void TMultiHandler::Clear()
{
    drag_.reset();
    rects_.clear();
}

void TMultiHandler::Refresh()
{
    for (THandlerRect& r : rects_)
        place(r);
}

void TMultiHandler::SetEnabled(bool enabled)
{
    for (THandlerRect& r : rects_)
        for (TSmallRect& h : r.Handles)
            h.HandlesEnabled = enabled;
    HandlesEnabled = enabled;
}

std::optional<HandleHit> TMultiHandler::HitTest(ControlId parent, QPoint point) const
{
    for (int i = 0; i < rects_.size(); ++i) {
        const THandlerRect& r = rects_[i];
        // Handle rects are in the parent's coordinates, so the point means something only for
        // controls of that same parent.
        if (!tree_ || !tree_->contains(r.SelectedControl) || tree_->parentOf(r.SelectedControl) != parent)
            continue;
        for (const TSmallRect& h : r.Handles)
            if (h.HandlesEnabled && h.Color == ActiveColor && h.rect.contains(point))
                return HandleHit{i, h.corner};
    }
    return std::nullopt;
}

bool TMultiHandler::BeginResize(const HandleHit& hit, QPoint point)
{
    if (hit.rect < 0 || hit.rect >= rects_.size())
        return false;
    THandlerRect& r = rects_[hit.rect];
    const DesignControl* c = tree_ ? tree_->find(r.SelectedControl) : nullptr;
    // The handles are kept in the corners' order.
    const TSmallRect& h = r.Handles[std::size_t(hit.corner)];
    if (!c || !h.HandlesEnabled || h.Color != ActiveColor)
        return false;
    r.Saved = c->bounds;
    Drag d;
    d.control = r.SelectedControl;
    d.corner = hit.corner;
    // Snapped in the same way as the later points, so releasing where the press was gives a delta
    // of zero.
    d.grab = snapped(point);
    d.outline.PenColor = OutlineColor;
    d.outline.PenWidth = OutlineWidth;
    d.outline.StartPoint = h.rect.topLeft();
    d.outline.AddControl(c->bounds);
    drag_ = d;
    return true;
}

void TMultiHandler::ResizeMove(QPoint point)
{
    if (!drag_)
        return;
    const DesignControl* c = tree_ ? tree_->find(drag_->control) : nullptr;
    if (!c) {
        drag_.reset();
        return;
    }
    // The delta counts from the grab point, not from the previous move, because the control's
    // bounds are not altered while the outline is dragged.
    const SignedRect r = ResizeRaw(drag_->corner, c->bounds, snapped(point) - drag_->grab);
    drag_->outline.SetWidth(r.width);
    drag_->outline.SetHeight(r.height);
    // The shape's origin is the control's corner less StartPoint, so adding only the shift of that
    // corner puts the outline exactly at r.left and r.top.
    drag_->outline.MoveTo(drag_->outline.StartPoint + QPoint(r.left, r.top) - c->bounds.topLeft());
}

std::optional<QRect> TMultiHandler::EndResize(QPoint point)
{
    if (!drag_)
        return std::nullopt;
    const Drag d = *drag_;
    // Ended before any check, so each way out leaves no drag behind, and place below can take the
    // new bounds into Saved.
    drag_.reset();
    const int index = rectOf(d.control);
    const DesignControl* c = tree_ ? tree_->find(d.control) : nullptr;
    if (!HandlesEnabled || index < 0 || !c)
        return std::nullopt;
    const QRect bounds = ResizeBounds(d.corner, c->bounds, snapped(point) - d.grab);
    tree_->setBounds(d.control, bounds);
    place(rects_[index]);
    // Called last, when the tree and the handles already show the new bounds.
    if (boundsChanged)
        boundsChanged(d.control, bounds);
    return bounds;
}

} // namespace zel::form
