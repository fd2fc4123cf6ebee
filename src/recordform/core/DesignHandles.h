#pragma once
// The designer's model below the surface: the designed controls as a tree of ids, the selection
// list and its listeners, the sizing handles of the selection with their resize rule, and the
// outline rectangles shown while something is dragged. Nothing here draws: a widget layer paints
// the handles and outlines it reads here and feeds the mouse in.

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <Qt>

#include <array>
#include <functional>
#include <optional>

namespace zel::form {

// A designed control; 0 is no control. Every reference the designer keeps is an id, so a control
// that is gone can only be looked up and not found.
using ControlId = int;
constexpr ControlId NoControl = 0;

struct DesignControl {
    ControlId id = NoControl;
    QRect bounds; // in the parent's client coordinates
    ControlId parent = NoControl;
    bool acceptsChildren = false; // the surface, a panel: gestures started on it happen inside it
    bool isSurface = false;       // the design surface itself: a click on it starts a rubber band
};

// The designed controls, each in its parent's child order (the order a rubber band selects in).
class DesignTree {
public:
    // False for no id, an id already there or an unknown parent.
    bool add(const DesignControl& control);
    // Removes the control and everything on it; the ids removed, children before their parent.
    QList<ControlId> remove(ControlId id);
    const DesignControl* find(ControlId id) const;
    bool contains(ControlId id) const { return controls_.contains(id); }
    bool setBounds(ControlId id, const QRect& bounds);
    QList<ControlId> children(ControlId parent) const { return children_.value(parent); }
    ControlId parentOf(ControlId id) const;

private:
    QHash<ControlId, DesignControl> controls_;
    QHash<ControlId, QList<ControlId>> children_;
};

// Truncates v to a multiple of step, toward zero; a step of 0 or less leaves v as it is.
int SnapStep(int v, int step);

// Delphi colours of the handles and outlines.
constexpr qint64 clBlack = 0x000000;
constexpr qint64 clGray = 0x808080;

// An object that is linked to others and told of every change of a selection. A link is always
// made in both directions; destroying one end unlinks it from every other.
class TReceiveTargets {
public:
    TReceiveTargets() = default;
    TReceiveTargets(const TReceiveTargets&) = delete;
    TReceiveTargets& operator=(const TReceiveTargets&) = delete;
    virtual ~TReceiveTargets();

    virtual void RemoveAt(int index) = 0;
    virtual void Add(ControlId control) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Refresh() = 0;

    void Attach(TReceiveTargets* other);
    void Detach(TReceiveTargets* other);
    const QList<TReceiveTargets*>& listeners() const { return Listeners; }

protected:
    QList<TReceiveTargets*> Listeners;
};

// The selection of one surface, in the order the controls were selected. Each change is applied
// here and then passed with the same argument to every linked listener.
class TTargetList : public TReceiveTargets {
public:
    // Blanks the entry (the control is about to go) without removing it.
    void RemoveAt(int index) override;
    // Appends the control; no control and one already listed are ignored, so the listeners'
    // entries keep the list's indices.
    void Add(ControlId control) override;
    void Clear() override;
    void Delete(int index) override;
    void Refresh() override;

    int Count() const { return int(items_.size()); }
    // No control when the index is out of range.
    ControlId Items(int index) const;
    int IndexOf(ControlId control) const;
    const QList<ControlId>& items() const { return items_; }

private:
    QList<ControlId> items_;
};

// The four corners in the order their handles are made.
enum class HandleCorner { BottomRight, TopRight, TopLeft, BottomLeft };

// One corner handle: a HandleSize square on the selected control's parent, in its coordinates.
struct TSmallRect {
    HandleCorner corner = HandleCorner::BottomRight;
    QRect rect;
    qint64 Color = clBlack;
    bool HandlesEnabled = false; // whether it may be dragged; off when made
};

// Where the handle of a corner lies for a control's bounds.
QRect PlaceHandle(HandleCorner corner, const QRect& bounds, int handleSize);
// The cursor over a handle: the diagonal of its corner while it can be dragged, else the arrow.
Qt::CursorShape HandleCursor(const TSmallRect& handle, qint64 activeColor);

// A rectangle as a drag gives it, width and height possibly negative.
struct SignedRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const SignedRect&) const = default;
};
// The bounds a handle drag by delta gives, before a negative size is mirrored.
SignedRect ResizeRaw(HandleCorner corner, const QRect& bounds, QPoint delta);
// The bounds a handle drag by delta gives: mirrored when a corner passed the opposite one, and
// never narrower or lower than 1.
QRect ResizeBounds(HandleCorner corner, const QRect& bounds, QPoint delta);

// The outline rectangles of a drag, relative to a start point: the widget layer paints Rects()
// where the gesture's container is.
class TMultiShape {
public:
    enum class PenStyle { Solid, Dot };

    QPoint StartPoint;
    qint64 PenColor = clGray;
    int PenWidth = 2;
    PenStyle Style = PenStyle::Solid;

    // An outline of the control's size whose origin is its position minus StartPoint.
    void AddControl(const QRect& bounds);
    // One outline of size 0 x 0 at origin 0,0: the rubber band.
    void MakeSingle();
    void SetWidth(int width);
    void SetHeight(int height);
    // Shows every outline at the point.
    void MoveTo(QPoint point);
    // Takes every outline away for good.
    void Finish();

    int shapeCount() const { return int(shapes_.size()); }
    // What is shown now, normalised; empty before the first MoveTo and after Finish.
    QList<QRect> Rects() const;

private:
    struct Shape {
        QPoint origin;
        int width = 0;
        int height = 0;
    };
    QList<Shape> shapes_;
    std::optional<QPoint> at_;
    bool finished_ = false;
};

// The four handles of one selected control.
struct THandlerRect {
    ControlId SelectedControl = NoControl; // none once the control is going
    std::array<TSmallRect, 4> Handles;     // bottom-right, top-right, top-left, bottom-left
    QRect Saved;                           // the bounds when a drag started and after it ended

    void PlaceHandles(const QRect& bounds, int handleSize);
    void Deactivate(qint64 inactiveColor);
};

// A handle found under the mouse.
struct HandleHit {
    int rect = -1;
    HandleCorner corner = HandleCorner::BottomRight;
};

// The listener that keeps the sizing handles of a selection: black, draggable handles for a
// single selection, grey ones that do nothing for each control of a multiple one.
class TMultiHandler : public TReceiveTargets {
public:
    explicit TMultiHandler(DesignTree* tree) : tree_(tree) {}

    int HandleSize = 6;
    int SnapX = 6;
    int SnapY = 6;
    qint64 ActiveColor = clBlack;
    qint64 InactiveColor = clGray;
    qint64 OutlineColor = clGray;
    int OutlineWidth = 2;
    bool HandlesEnabled = false;
    // Told of every bounds a resize gives a control (the tree already holds them).
    std::function<void(ControlId, const QRect&)> boundsChanged;

    void RemoveAt(int index) override;
    void Add(ControlId control) override;
    void Clear() override;
    void Delete(int index) override;
    void Refresh() override;
    void SetEnabled(bool enabled);

    const QList<THandlerRect>& Rects() const { return rects_; }

    // The draggable handle at the point, in the coordinates of the parent's client area; only
    // black, enabled handles of a control on that parent count.
    std::optional<HandleHit> HitTest(ControlId parent, QPoint point) const;

    // A handle drag; points are in the handle's client coordinates. Begin does nothing (false)
    // for a grey or disabled handle.
    bool BeginResize(const HandleHit& hit, QPoint point);
    void ResizeMove(QPoint point);
    // Gives the control its new bounds and places its handles again; nothing without a drag.
    std::optional<QRect> EndResize(QPoint point);
    bool resizing() const { return drag_.has_value(); }
    // The outline of a running handle drag, in the parent's client coordinates.
    const TMultiShape* ResizeOutline() const { return drag_ ? &drag_->outline : nullptr; }

private:
    struct Drag {
        ControlId control = NoControl;
        HandleCorner corner = HandleCorner::BottomRight;
        QPoint grab;
        TMultiShape outline;
    };

    QPoint snapped(QPoint p) const { return {SnapStep(p.x(), SnapX), SnapStep(p.y(), SnapY)}; }
    THandlerRect newHandlerRect(ControlId control) const;
    void place(THandlerRect& rect) const;
    int rectOf(ControlId control) const;

    DesignTree* tree_;
    QList<THandlerRect> rects_;
    std::optional<Drag> drag_;
};

} // namespace zel::form
