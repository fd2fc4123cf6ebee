/*
 * Keeps a page's controls on a scrollable surface that grows with them, and connects those widgets
 * to a designer that knows them only by id. Switching design mode on builds the designer's tree
 * from the widgets, with widgets_ and ids_ translating in both directions. Input then arrives at
 * the Design... methods in the coordinates of the widget that received it, and is passed on by id.
 * Changed bounds come back through boundsChanged, and syncOverlay() copies the designer's handles
 * and outlines to the drawing on top. Until the first setDesigning(true) there is no designer, and
 * the mouse methods return at once.
 */
#include "recordform/TSizerPanel.h"

#include "recordform/DesignOverlay.h"
#include "recordform/TAlignForm.h"

#include <QChildEvent>
#include <QEvent>
#include <algorithm>

bool IsDesignedControl(const QWidget* widget)
{
    // A control placed on a page outside a form is marked with its layout element's kind.
    return widget && widget->property("elementKind").isValid();
}

TSizerPanel::TSizerPanel(QWidget* parent) : QScrollArea(parent), surface_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // The scroll area must not size the surface itself: fitChildren() and eventFilter() do that.
    setWidgetResizable(false);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setAutoFillBackground(false);
    surface_->installEventFilter(this);
    setWidget(surface_);
    surface_->resize(viewport()->size());
    isElement = IsDesignedControl;
    // exec() returns only when the dialog is closed, so the dialog can live on the stack and
    // refresh runs while this call is still active.
    alignDialog = [this](const QList<QWidget*>& selection, const std::function<void()>& refresh) {
        TAlignForm dialog(selection, refresh, this);
        dialog.exec();
    };
}

TSizerPanel::~TSizerPanel()
{
    // The controls go with the page: the designer hears of none of them.
    delete client_;
    client_ = nullptr;
}

// Unlike eventFilter(), this can also shrink the surface, down to the viewport's size. A control
// at x 700 with width 100 has right() 799 and asks for 807 pixels, so a viewport 600 wide scrolls.
// Testing isHidden() instead of isVisible() lets controls count before the page is on screen.
void TSizerPanel::fitChildren()
{
    QSize need(0, 0);
    for (QObject* o : surface_->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && !qobject_cast<DesignOverlay*>(w))
            need = need.expandedTo(QSize(w->geometry().right() + 8, w->geometry().bottom() + 8));
    surface_->resize(need.expandedTo(viewport()->size()));
}

// Holds do not nest: a repeated hold is ignored, and a single release ends it.
void TSizerPanel::holdPanning(bool hold)
{
    // The scroll area's viewport takes the pan gesture with the default flags where Qt has
    // gestures (not on macOS); it is taken again the same way.
#if !defined(Q_OS_MACOS) && QT_CONFIG(gestures)
    if (hold == panningHeld_)
        return;
    panningHeld_ = hold;
    if (hold)
        viewport()->ungrabGesture(Qt::PanGesture);
    else
        viewport()->grabGesture(Qt::PanGesture);
#else
    Q_UNUSED(hold);
#endif
}

bool TSizerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == surface_) {
        // Direct children of the surface get this filter as well, which brings their moves and
        // resizes to the branch below. A child constructed with its parent is announced while only
        // its QWidget part exists, so a cast to a derived class would fail here; the overlay is
        // therefore recognized later, at its own events.
        if (event->type() == QEvent::ChildAdded) {
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                w->installEventFilter(this);
        }
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
               // The designer's drawing lies over the surface and follows its size; it does not
               // make the surface grow.
               && !qobject_cast<DesignOverlay*>(watched)) {
        // Only grows the surface. On one of 800 x 600, a control whose right() reaches 900, with
        // its bottom well inside, makes it 908 x 600.
        const QRect r = static_cast<QWidget*>(watched)->geometry();
        if (r.right() + 8 > surface_->width() || r.bottom() + 8 > surface_->height())
            surface_->resize(surface_->size().expandedTo(QSize(r.right() + 8, r.bottom() + 8)));
    }
    // The scroll area watches its surface and scroll bars only; the surface's children pass.
    if (watched != surface_ && watched->parent() == surface_)
        return false;
    return QScrollArea::eventFilter(watched, event);
}

// Containers that are not designed controls are skipped, so the result may lie several levels
// above the widget's Qt parent. Bounds in the tree are relative to this widget.
QWidget* TSizerPanel::treeParentOf(QWidget* widget) const
{
    for (QWidget* w = widget->parentWidget(); w && w != surface_; w = w->parentWidget())
        if (isElement(w))
            return w;
    return surface_;
}

// Starts afresh each time design mode goes on. Ids count from 1 again, so an id kept from an
// earlier session may now mean another control.
void TSizerPanel::buildTree()
{
    using zel::form::DesignControl;
    designer_ = std::make_unique<zel::form::DesignSurface>();
    widgets_.clear();
    ids_.clear();
    nextId_ = 1;
    const auto enter = [this](QWidget* w) {
        const zel::form::ControlId id = nextId_++;
        widgets_.insert(id, w);
        ids_.insert(w, id);
        return id;
    };
    DesignControl page;
    // The surface goes in first, since a control is entered only once its tree parent has an id.
    page.id = enter(surface_);
    page.bounds = surface_->rect();
    page.isSurface = true;
    page.acceptsChildren = true;
    designer_->tree().add(page);
    // Parents before children, in each parent's child order.
    QList<QWidget*> designed;
    for (QWidget* w : surface_->findChildren<QWidget*>())
        if (isElement(w) && !w->isWindow())
            designed << w;
    QList<QWidget*> pending = designed;
    while (!pending.isEmpty()) {
        // Controls whose parent has no id yet wait for the next pass. Given a child before its
        // container, the first pass enters the container and the second the child.
        QList<QWidget*> later;
        for (QWidget* w : pending) {
            QWidget* parent = treeParentOf(w);
            if (!ids_.contains(parent)) {
                later << w;
                continue;
            }
            DesignControl c;
            c.id = enter(w);
            c.parent = ids_.value(parent);
            // Mapped rather than taken from geometry(), which is relative to the Qt parent and
            // differs when an undesigned container lies between.
            c.bounds = QRect(w->mapTo(parent, QPoint(0, 0)), w->size());
            // Decided by what is there now: a control accepts children only if some designed
            // control already has it as tree parent.
            c.acceptsChildren = std::any_of(designed.cbegin(), designed.cend(),
                                            [this, w](QWidget* d) { return treeParentOf(d) == w; });
            designer_->tree().add(c);
        }
        // A pass that entered nothing would repeat forever, so the controls left over stay out of
        // the tree.
        if (later.size() == pending.size())
            break;
        pending = later;
    }
    // The reverse of the mapping above. If an undesigned panel sits at (10, 20) in the tree
    // parent, bounds starting at (50, 60) put the widget at (40, 40) in the panel. The size is
    // kept to at least 1 x 1, and the surface itself is never moved from here.
    designer_->boundsChanged = [this](zel::form::ControlId id, const QRect& bounds) {
        QWidget* w = widgets_.value(id);
        if (!w || w == surface_)
            return;
        QWidget* parent = treeParentOf(w);
        const QPoint origin = parent == w->parentWidget() ? bounds.topLeft()
                                                          : w->parentWidget()->mapFrom(parent, bounds.topLeft());
        w->setGeometry(QRect(origin, bounds.size().expandedTo(QSize(1, 1))));
    };
    designer_->showAlignDialog = [this] {
        if (!alignDialog)
            return;
        // The dialog moves and sizes widgets.
        alignDialog(selectedControls(), [this] { followControls(); });
    };
}

// Carries bounds from widgets to tree, the opposite way to boundsChanged. It is needed after code
// has set geometries directly, or the designer would go on with the old bounds. Refresh() has to
// precede syncOverlay(), which only copies the rectangles the designer holds.
void TSizerPanel::followControls()
{
    if (!designer_)
        return;
    for (auto it = widgets_.constBegin(); it != widgets_.constEnd(); ++it)
        if (QWidget* w = it.value(); w && w != surface_)
            designer_->tree().setBounds(it.key(), QRect(w->mapTo(treeParentOf(w), QPoint(0, 0)), w->size()));
    if (designer_->Selection())
        designer_->Selection()->Refresh();
    syncOverlay();
}

QList<QWidget*> TSizerPanel::selectedControls() const
{
    QList<QWidget*> out;
    if (designer_ && designer_->Selection())
        for (zel::form::ControlId id : designer_->Selection()->items())
            if (QWidget* w = widgets_.value(id))
                out << w;
    return out;
}

// A handle at (5, 5) in a group box placed at (100, 40) is drawn at (105, 45). For an id without a
// widget the rectangle is returned unchanged.
QRect TSizerPanel::toSurface(zel::form::ControlId parent, const QRect& rect) const
{
    QWidget* p = widgets_.value(parent);
    if (!p || p == surface_)
        return rect;
    return QRect(p->mapTo(surface_, rect.topLeft()), rect.size());
}

// Goes by way of the surface because the widget that got the event need not lie inside the parent
// asked about; the surface is an ancestor of both.
QPoint TSizerPanel::pointIn(zel::form::ControlId parent, QWidget* wrapped, QPoint at) const
{
    QWidget* p = widgets_.value(parent);
    if (!p)
        return at;
    return wrapped == p ? at : p->mapFrom(surface_, wrapped->mapTo(surface_, at));
}

// Rebuilds the whole drawing from the designer's present state, so it is enough to call it once
// after any change. Empty lists and an empty band clear what was shown before.
void TSizerPanel::syncOverlay()
{
    if (!overlay_ || !designer_)
        return;
    QList<OverlayHandle> handles;
    if (const zel::form::TMultiHandler* h = designer_->Handler())
        for (const zel::form::THandlerRect& r : h->Rects()) {
            const zel::form::ControlId parent = designer_->tree().parentOf(r.SelectedControl);
            for (const zel::form::TSmallRect& handle : r.Handles)
                handles << OverlayHandle{toSurface(parent, handle.rect), handle.Color == h->ActiveColor};
        }
    overlay_->setHandles(handles);
    QList<QRect> outlines;
    if (const zel::form::TMultiShape* drag = designer_->DragOutline())
        for (const QRect& r : drag->Rects())
            outlines << toSurface(designer_->Container(), r);
    // A resize outline is relative to resizeParent_, while move outlines and the band are relative
    // to Container(). resizeParent_ therefore has to be set before the drawing is synchronized
    // during a resize.
    if (const zel::form::TMultiHandler* h = designer_->Handler(); h && h->ResizeOutline())
        for (const QRect& r : h->ResizeOutline()->Rects())
            outlines << toSurface(resizeParent_, r);
    overlay_->setOutlines(outlines);
    std::optional<QRect> band;
    if (const zel::form::TMultiShape* b = designer_->RubberBand(); b && !b->Rects().isEmpty())
        band = toSurface(designer_->Container(), b->Rects().first());
    overlay_->setBand(band);
}

void TSizerPanel::setDesigning(bool on)
{
    if (on == Designing)
        return;
    Designing = on;
    if (on) {
        // The order matters: the tree must exist before input is redirected, as the handlers look
        // widgets up in it. The overlay is created last because a new child is stacked above its
        // siblings.
        buildTree();
        designer_->SetDesigning(true);
        if (!client_)
            client_ = new TpanelClient(surface_, isElement, this, this);
        client_->install();
        overlay_ = new DesignOverlay(surface_);
    } else {
        // The client is only uninstalled and serves again next time, while the overlay is made
        // anew. Clearing resizeParent_ keeps an interrupted handle drag from continuing in the
        // next session.
        if (client_)
            client_->uninstall();
        if (designer_)
            designer_->SetDesigning(false);
        delete overlay_;
        overlay_ = nullptr;
        resizeParent_ = zel::form::NoControl;
    }
}

namespace {

// Keyboard modifiers do not include the mouse button, so callers state it: true for a press, false
// for a release, and the actual button state for a move.
zel::form::ShiftState shiftOf(Qt::KeyboardModifiers keys, bool left)
{
    return {keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::ControlModifier), left};
}

} // namespace

// Handles are tried before controls, so a press on a handle does not select what lies beneath it.
// If nothing is hit, or BeginResize() declines, the press is handled as an ordinary one.
void TSizerPanel::DesignMouseDown(QWidget* wrapped, QWidget* target, Qt::KeyboardModifiers keys, QPoint at)
{
    if (!designer_)
        return;
    // A press on a black handle resizes its control.
    if (zel::form::TMultiHandler* h = designer_->Handler(); h && !h->Rects().isEmpty()) {
        const zel::form::ControlId control = h->Rects().first().SelectedControl;
        const zel::form::ControlId parent = designer_->tree().parentOf(control);
        const QPoint p = pointIn(parent, wrapped, at);
        if (const std::optional<zel::form::HandleHit> hit = h->HitTest(parent, p)) {
            const QRect handle = h->Rects()[hit->rect].Handles[size_t(hit->corner)].rect;
            // The whole drag is measured from the handle's place at the press. With the handle at
            // (100, 50), a press at (103, 52) gives (3, 2), and moving to (123, 52) gives (23, 2):
            // 20 pixels to the right.
            handleOrigin_ = handle.topLeft();
            if (h->BeginResize(*hit, p - handleOrigin_)) {
                resizeParent_ = parent;
                syncOverlay();
                return;
            }
        }
    }
    designer_->DesignMouseDown(idOf(wrapped), idOf(target), shiftOf(keys, true), at);
    // Takes the control the designer settled on, which need not be the target passed in.
    LastTarget = widgets_.value(designer_->LastTarget());
    syncOverlay();
}

void TSizerPanel::DesignMouseMove(QWidget* wrapped, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys)
{
    if (!designer_)
        return;
    // While resizeParent_ is set, moves belong to the handle drag, whichever widget reports them.
    if (resizeParent_ != zel::form::NoControl) {
        if (zel::form::TMultiHandler* h = designer_->Handler())
            h->ResizeMove(pointIn(resizeParent_, wrapped, at) - handleOrigin_);
        syncOverlay();
        return;
    }
    designer_->DesignMouseMove(idOf(wrapped), at, shiftOf(keys, buttons.testFlag(Qt::LeftButton)));
    syncOverlay();
}

void TSizerPanel::DesignMouseUp(QWidget* wrapped, QPoint at, Qt::KeyboardModifiers keys)
{
    if (!designer_)
        return;
    if (resizeParent_ != zel::form::NoControl) {
        if (zel::form::TMultiHandler* h = designer_->Handler())
            h->EndResize(pointIn(resizeParent_, wrapped, at) - handleOrigin_);
        // Reset even without a handler; otherwise later moves would still count as resizing.
        resizeParent_ = zel::form::NoControl;
        syncOverlay();
        return;
    }
    designer_->DesignMouseUp(idOf(wrapped), at, shiftOf(keys, false));
    syncOverlay();
}

void TSizerPanel::DesignRightClick(QWidget* wrapped, QWidget* target, QPoint at)
{
    if (!designer_)
        return;
    designer_->DesignRightClick(idOf(wrapped), idOf(target), at);
    syncOverlay();
}

// The pointer serves only as a key and is not dereferenced, as the widget may be in the middle of
// its destruction. A widget without an id is ignored.
void TSizerPanel::DesignControlGone(QWidget* control)
{
    const zel::form::ControlId id = ids_.take(control);
    if (id == zel::form::NoControl || !designer_)
        return;
    if (resizeParent_ != zel::form::NoControl && designer_->Handler() && !designer_->Handler()->resizing())
        resizeParent_ = zel::form::NoControl;
    designer_->RemoveControl(id);
    widgets_.remove(id);
    syncOverlay();
}

// Needs no designer: the widget goes straight to the callback, if one is set.
void TSizerPanel::DesignDoubleClick(QWidget* wrapped)
{
    if (controlDoubleClicked && wrapped)
        controlDoubleClicked(wrapped);
}
