#pragma once
// The surface of a record form's page: controls are placed on it at absolute positions, and it
// scrolls when they reach beyond the visible area (it grows to hold its children).

#include "recordform/DesignInput.h"
#include "recordform/core/DesignSurface.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>

class DesignOverlay;

class TSizerPanel : public QScrollArea, public DesignReceiver {
    Q_OBJECT
public:
    explicit TSizerPanel(QWidget* parent = nullptr);
    ~TSizerPanel() override;

    // The widget the page's controls are children of.
    QWidget* surface() const { return surface_; }
    // Whether a widget on the surface is one of the page's controls (the designer moves those,
    // not their parts): IsDesignedControl unless the form placing the controls answers from its
    // own list.
    std::function<bool(const QWidget*)> isElement;
    // Makes the surface large enough for every child (called after controls were placed or moved).
    void fitChildren();
    // Holds the page's touch panning while its controls are made and first shown, and gives it
    // back: while the page takes the pan gesture, every event of each of its controls is first
    // offered to the gesture recognizers.
    void holdPanning(bool hold);

    // The run-time designer is on (the design tools switch it): the controls on the page stop
    // taking input, which goes to the designer instead.
    bool Designing = false;
    void setDesigning(bool on);
    // While designing: the designer takes the bounds the widgets have now (a tool moved or sized
    // them), and the handles follow.
    void followControls();
    // The control last pressed while designing (the page's surface for its empty part); it stays
    // after design mode ends, and is dropped when its control is destroyed.
    QPointer<QWidget> LastTarget;
    // The drawing above the controls while designing, or none.
    DesignOverlay* overlay() const { return overlay_; }

    // The designer's rules for this page (its controls mirrored as a tree of ids while designing).
    zel::form::DesignSurface& designer() { return *designer_; }
    // The designed control of an id, or none once it is gone.
    QWidget* controlOf(zel::form::ControlId id) const { return widgets_.value(id); }
    // The selected controls that still exist, in selection order.
    QList<QWidget*> selectedControls() const;
    // Opens the align dialog on the selection (a right click); replaced by tests.
    std::function<void(const QList<QWidget*>& selection, const std::function<void()>& refresh)> alignDialog;

    // What the input of the designed page reports.
    void DesignMouseDown(QWidget* wrapped, QWidget* target, Qt::KeyboardModifiers keys, QPoint at) override;
    void DesignMouseMove(QWidget* wrapped, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) override;
    void DesignMouseUp(QWidget* wrapped, QPoint at, Qt::KeyboardModifiers keys) override;
    void DesignRightClick(QWidget* wrapped, QWidget* target, QPoint at) override;
    void DesignControlGone(QWidget* control) override;
    void DesignDoubleClick(QWidget* wrapped) override;
    // What a double click on a designed control opens (a calculated field's definition), or none.
    std::function<void(QWidget* control)> controlDoubleClicked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Mirrors the surface and its designed controls into the designer's tree.
    void buildTree();
    zel::form::ControlId idOf(QWidget* widget) const { return ids_.value(widget, zel::form::NoControl); }
    // The widget the tree takes as a control's parent: its nearest designed ancestor, or the surface.
    QWidget* treeParentOf(QWidget* widget) const;
    // Shows the handles and outlines the designer holds.
    void syncOverlay();
    QRect toSurface(zel::form::ControlId parent, const QRect& rect) const;
    QPoint pointIn(zel::form::ControlId parent, QWidget* wrapped, QPoint at) const;

    QWidget* surface_;
    TpanelClient* client_ = nullptr;
    DesignOverlay* overlay_ = nullptr;
    std::unique_ptr<zel::form::DesignSurface> designer_;
    QHash<zel::form::ControlId, QPointer<QWidget>> widgets_;
    QHash<QWidget*, zel::form::ControlId> ids_;
    zel::form::ControlId nextId_ = 1;
    bool panningHeld_ = false;
    // A handle drag: the parent the handle lies on and the handle's place when it began.
    zel::form::ControlId resizeParent_ = zel::form::NoControl;
    QPoint handleOrigin_;
};

// Whether a widget is marked as a control of a page (not a part of one) by its "elementKind"
// property: what a page asks unless it is told otherwise (TSizerPanel::isElement).
bool IsDesignedControl(const QWidget* widget);
