#pragma once
// The formatting controls of the record form's design tool bar: font name, size, colour and style,
// back colour, border, alignment and the caption editor. Each acts on the control the tool bar
// follows (the one last pressed on the page being designed), changes the element the form reads
// from that control and puts the element back on it; once a second the tool bar shows the
// formatting of the control last pressed.

#include "recordform/core/DesignTools.h"

#include <QObject>
#include <QPointer>
#include <functional>

class FormDesigner;
class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TfrmMdiChildNew;

class FormFormatTools : public QObject {
    Q_OBJECT
public:
    FormFormatTools(TfrmMdiChildNew& form, FormDesigner& designer);

    // Appends the controls to the design tool bar (disabled until design mode is on); run when
    // the bar is made.
    void install();

    // What the timer runs: follows the control last pressed and shows its formatting.
    void SyncDesignToolbar();

    void FontNameChange();
    void FontSizeChange();
    void ToolButton5Click();  // font colour
    void ToolButton14Click(); // back colour
    void btnEditStyleClick();
    void StyleClick(zel::form::FontStyle style);
    void ApplyAlignment(int alignment);
    void Label_CaptionChange();

    zel::form::DesignToolState State;

    QComboBox* FontName = nullptr;
    QSpinBox* FontSize = nullptr; // its arrows are the up-down of the size
    QAction* ToolButton5 = nullptr;
    QAction* ToolButton14 = nullptr;
    QAction* btnEditStyle = nullptr;
    QAction* btnBold = nullptr;
    QAction* btnItalic = nullptr;
    QAction* btnUnderline = nullptr;
    QAction* btnLeft = nullptr;
    QAction* btnCenter = nullptr;
    QAction* btnRight = nullptr;
    QLineEdit* Label_Caption = nullptr;

    // Asks for a colour starting from the given one; an invalid colour is a cancel (replaced by
    // tests).
    std::function<QColor(const QColor& initial)> chooseColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The control the tools act on: the form's control of the current name, or none.
    QWidget* currentControl() const;
    // Runs the tool on the element of the current control and puts the element back when the
    // tool changed it.
    void change(const std::function<bool(zel::form::LayoutElement&)>& tool);
    // Takes the last target of the current page as the current control (the colour tools).
    void takeLastTarget();
    // A colour tool: the dialog opens with the control's colour, and a confirmed colour is put
    // on it; nothing for a kind without that colour.
    void pickColor(std::optional<qint64> (*colorOf)(const zel::form::LayoutElement&),
                   bool (*apply)(zel::form::LayoutElement&, qint64));
    // Shows the element's formatting without running the tools.
    void show(const zel::form::ToolbarView& view);
    bool designing() const;
    // Lists the desktop's font families in FontName, once: when the tool bar is first shown or a
    // control's formatting is first shown.
    void fillFontNames();

    TfrmMdiChildNew& form_;
    FormDesigner& designer_;
    bool fontNamesFilled_ = false;
};
