#pragma once
// The surface of a record form's page: controls are placed on it at absolute positions, and it
// scrolls when they reach beyond the visible area (it grows to hold its children).

#include "recordform/DesignInput.h"

#include <QPointer>
#include <QScrollArea>

class DesignOverlay;

class TSizerPanel : public QScrollArea, public DesignReceiver {
    Q_OBJECT
public:
    explicit TSizerPanel(QWidget* parent = nullptr);

    // The widget the page's controls are children of.
    QWidget* surface() const { return surface_; }
    // Makes the surface large enough for every child (called after controls were placed or moved).
    void fitChildren();

    // The run-time designer is on (the design tools switch it): the controls on the page stop
    // taking input, which goes to the designer instead.
    bool Designing = false;
    void setDesigning(bool on);
    // The control last pressed while designing (the page's surface for its empty part); it stays
    // after design mode ends, and is dropped when its control is destroyed.
    QPointer<QWidget> LastTarget;
    // The drawing above the controls while designing, or none.
    DesignOverlay* overlay() const { return overlay_; }

    // What the input of the designed page reports.
    void DesignMouseDown(QWidget* wrapped, QWidget* target, Qt::KeyboardModifiers keys, QPoint at) override;
    void DesignMouseMove(QWidget* wrapped, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) override;
    void DesignMouseUp(QWidget* wrapped, QPoint at, Qt::KeyboardModifiers keys) override;
    void DesignRightClick(QWidget* wrapped, QWidget* target, QPoint at) override;
    void DesignControlGone(QWidget* control) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* surface_;
    TpanelClient* client_ = nullptr;
    DesignOverlay* overlay_ = nullptr;
};

// Whether a widget is a control the form placed on a page (not a part of one).
bool IsDesignedControl(const QWidget* widget);
