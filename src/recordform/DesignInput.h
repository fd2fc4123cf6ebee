#pragma once
// The input of a page while it is designed. An event filter on the page's surface and on every
// widget on it swallows the mouse, wheel, key and focus input of the controls (an edit takes no
// caret, a combo box does not drop down, a button does not press) and hands the presses, moves and
// releases to the designer instead. Inner widgets of a designed control (a combo box's line edit,
// a grid's viewport, the parts of a composite control) act as the control itself. The designed
// controls get no focus and the arrow cursor while designing, and their own back afterwards.

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QWidget;

// What the designer is told. Points are in the wrapped control's coordinates; the wrapped control
// is the designed control (or the surface) the input arrived at, the target the designed control
// under the pointer.
class DesignReceiver {
public:
    virtual ~DesignReceiver() = default;
    virtual void DesignMouseDown(QWidget* wrapped, QWidget* target, Qt::KeyboardModifiers keys, QPoint at) = 0;
    virtual void DesignMouseMove(QWidget* wrapped, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) = 0;
    virtual void DesignMouseUp(QWidget* wrapped, QPoint at, Qt::KeyboardModifiers keys) = 0;
    virtual void DesignRightClick(QWidget* wrapped, QWidget* target, QPoint at) = 0;
    // A left double click on a designed control (the surface's own double clicks are ignored).
    virtual void DesignDoubleClick(QWidget* wrapped) { Q_UNUSED(wrapped); }
    // A designed control is being destroyed: the pointer is its last value and is not to be read.
    virtual void DesignControlGone(QWidget* control) = 0;
};

class TpanelClient : public QObject {
    Q_OBJECT
public:
    // `designed` tells a control the form placed on the page from an inner widget.
    TpanelClient(QWidget* surface, std::function<bool(const QWidget*)> designed, DesignReceiver* receiver,
                 QObject* parent = nullptr);
    ~TpanelClient() override;

    // Design mode on: every widget on the surface is taken over. Off: each gets its focus policy,
    // cursor and input back.
    void install();
    void uninstall();
    bool installed() const { return installed_; }

    // The designed control a widget belongs to: itself, its nearest designed ancestor, or the
    // surface.
    QWidget* wrappedOf(QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Kept {
        Qt::FocusPolicy focus;
        bool hadCursor;
        Qt::CursorShape cursor;
    };
    void take(QWidget* widget);
    void takeTree(QWidget* widget);
    void release(QWidget* widget, const Kept& kept);

    QPointer<QWidget> surface_;
    std::function<bool(const QWidget*)> designed_;
    DesignReceiver* receiver_;
    QHash<QWidget*, Kept> kept_;                // the widgets taken over and what they had
    QHash<QWidget*, QPointer<QWidget>> guards_; // the same widgets, guarded
    bool installed_ = false;
    bool gesture_ = false; // a left-button gesture began on the surface
};
