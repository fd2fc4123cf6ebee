/*
 * Turns actions on the design tool bar into changes of one layout element, and shows that
 * element's formatting back on the bar. Towards the form, a slot reads its tool and change() lets
 * a form::Apply function alter a copy of the element, which is put back if it changed; colours go
 * through pickColor(). Towards the bar, SyncDesignToolbar() settles which control to follow and
 * show() sets the tools without running them, so the two directions do not feed each other. Both
 * share State.currentControlName. install() must have run before the tools are used.
 */
#include "recordform/FormFormatTools.h"

#include "library/core/SlotGuard.h"
#include "platform/text/DelphiColor.h"
#include "recordform/FormDesigner.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>

using namespace zel;
using zel::form::FontStyle;
using zel::form::LayoutElement;

// The designer is the QObject parent and deletes this object; the form is held by reference and
// must outlive it. The tool pointers stay null until install().
FormFormatTools::FormFormatTools(TfrmMdiChildNew& form, FormDesigner& designer)
    : QObject(&designer), form_(form), designer_(designer)
{
    setObjectName(QStringLiteral("FormFormatTools"));
    chooseColor = [this](const QColor& initial) {
        return QColorDialog::getColor(initial, &form_, QStringLiteral("颜色"));
    };
}

// Needs the designer's ToolBar2 to exist. Starting values are set before the signals are
// connected, so they run no tool.
void FormFormatTools::install()
{
    QToolBar* bar = designer_.ToolBar2;
    bar->addSeparator();
    // A checkable action flips its state before it emits triggered; the click methods rely on that
    // when they read isChecked().
    const auto tool = [bar](const char* name, const char* text, const char* hint, bool checkable) {
        QAction* a = bar->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(checkable);
        return a;
    };

    FontName = new QComboBox(bar);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setToolTip(QStringLiteral("字体名称"));
    // The desktop's font families are listed when the tool bar is first shown; no font is shown
    // before a control is pressed.
    bar->installEventFilter(this);
    bar->addWidget(FontName);
    FontSize = new QSpinBox(bar);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setToolTip(QStringLiteral("字体大小"));
    FontSize->setRange(0, 100);
    FontSize->setValue(12);
    // The size changes only through the arrows.
    FontSize->findChild<QLineEdit*>()->setReadOnly(true);
    bar->addWidget(FontSize);

    ToolButton5 = tool("ToolButton5", "字色", "字体颜色", false);
    ToolButton14 = tool("ToolButton14", "底色", "背景颜色", false);
    btnEditStyle = tool("btnEditStyle", "边框", "控件的显示风格", true);
    btnBold = tool("btnBold", "粗", "粗体", true);
    btnItalic = tool("btnItalic", "斜", "斜体", true);
    btnUnderline = tool("btnUnderline", "线", "下画线", true);
    btnLeft = tool("btnLeft", "左", "居左", true);
    btnCenter = tool("btnCenter", "中", "居中", true);
    btnRight = tool("btnRight", "右", "居右", true);
    auto* group = new QActionGroup(this);
    // Optional, so that show() can leave all three up. The price is that a click on the pressed
    // button would release it, which the align slot undoes.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {btnLeft, btnCenter, btnRight})
        group->addAction(a);
    btnLeft->setChecked(true);

    Label_Caption = new QLineEdit(bar);
    Label_Caption->setObjectName(QStringLiteral("Label_Caption"));
    Label_Caption->setToolTip(QStringLiteral("修改标签信息,按回车确认"));
    Label_Caption->setFixedWidth(72);
    Label_Caption->installEventFilter(this);
    bar->addWidget(Label_Caption);

    // The signals of the font box, the size box and the caption also fire when code sets a value,
    // so show() has to block them. The buttons use triggered, which setChecked() does not emit, so
    // show() can set them freely.
    connect(FontName, &QComboBox::currentTextChanged, this, Guarded([this] { FontNameChange(); }));
    connect(FontSize, &QSpinBox::valueChanged, this, Guarded([this] { FontSizeChange(); }));
    connect(ToolButton5, &QAction::triggered, this, Guarded([this] { ToolButton5Click(); }));
    connect(ToolButton14, &QAction::triggered, this, Guarded([this] { ToolButton14Click(); }));
    connect(btnEditStyle, &QAction::triggered, this, Guarded([this] { btnEditStyleClick(); }));
    connect(btnBold, &QAction::triggered, this, Guarded([this] { StyleClick(FontStyle::Bold); }));
    connect(btnItalic, &QAction::triggered, this, Guarded([this] { StyleClick(FontStyle::Italic); }));
    connect(btnUnderline, &QAction::triggered, this, Guarded([this] { StyleClick(FontStyle::Underline); }));
    const auto align = [this](QAction* button, int alignment) {
        connect(button, &QAction::triggered, this, Guarded([this, button, alignment] {
                    button->setChecked(true); // a click on the pressed one keeps it pressed
                    ApplyAlignment(alignment);
                }));
    };
    // The codes are 0 for left, 1 for right and 2 for centre, so the order on the bar is not the
    // numeric one. show() reads them the same way.
    align(btnLeft, 0);
    align(btnCenter, 2);
    align(btnRight, 1);
    connect(Label_Caption, &QLineEdit::textChanged, this, Guarded([this] { Label_CaptionChange(); }));
    // The text has already been applied keystroke by keystroke through textChanged; Enter only
    // restarts the timer that the focus had stopped.
    connect(Label_Caption, &QLineEdit::returnPressed, this, [this] {
        if (designing())
            designer_.Timer1->start();
    });
    // Comes last, when the tools it switches are on the bar.
    designer_.EnableDesignToolbar();
}

// As long as Design1 is not made, the form counts as not designing.
bool FormFormatTools::designing() const
{
    return designer_.Design1 && designer_.Design1->isChecked();
}

void FormFormatTools::fillFontNames()
{
    if (fontNamesFilled_)
        return;
    fontNamesFilled_ = true;
    // Filling is no change of the font: the current name stays the current one.
    const QSignalBlocker blocker(FontName);
    // Adding items to an empty combo box makes one of them current; without the blocker that would
    // run FontNameChange() on the control being followed.
    FontName->insertItems(0, QFontDatabase::families());
}

bool FormFormatTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == designer_.ToolBar2 && event->type() == QEvent::Show)
        fillFontNames();
    // While the caption is being typed the sync would overwrite it: the timer waits.
    if (watched == Label_Caption) {
        // Leaving the field restarts the timer only in design mode, so it does not start on a form
        // in normal use.
        if (event->type() == QEvent::FocusIn)
            designer_.Timer1->stop();
        else if (event->type() == QEvent::FocusOut && designing())
            designer_.Timer1->start();
    }
    return QObject::eventFilter(watched, event);
}

// Looking the name up on each call finds a control again after it was made anew under the same
// name. Destroyed controls read null and are skipped.
QWidget* FormFormatTools::currentControl() const
{
    if (State.currentControlName.isEmpty())
        return nullptr;
    for (const QPointer<QWidget>& w : form_.ElementWidgets)
        if (w && w->objectName() == State.currentControlName)
            return w;
    return nullptr;
}

// The tool works on a copy: when it returns false, the copy is dropped and the control stays
// untouched. The callers' lambdas may capture locals by reference because the tool has run before
// this returns.
void FormFormatTools::change(const std::function<bool(LayoutElement&)>& tool)
{
    QWidget* control = currentControl();
    std::optional<LayoutElement> element = form_.ElementOf(control);
    if (!element || !tool(*element))
        return;
    form_.PutElement(control, *element);
    // A label fits its height to its text: the handles follow.
    if (TSizerPanel* surface = designer_.currentSurface())
        surface->followControls();
}

// Without a surface or a target on it, the current control stays as it was.
void FormFormatTools::takeLastTarget()
{
    TSizerPanel* surface = designer_.currentSurface();
    if (surface && surface->LastTarget)
        State.takeLastTarget(surface->LastTarget->objectName());
}

// Runs from a press too, through FormFieldClicks::showStatus(), so the bar need not wait for the
// timer. When SyncTakesTarget() returns false, the bar is left as it is.
void FormFormatTools::SyncDesignToolbar()
{
    if (!FontName)
        return; // not placed on the tool bar yet
    TSizerPanel* surface = designer_.currentSurface();
    std::optional<QString> lastTarget;
    if (surface && surface->LastTarget)
        lastTarget = surface->LastTarget->objectName();
    // The detail tables have a tab control of their own: a page without a surface stands for them.
    const bool shiftOnly = QGuiApplication::keyboardModifiers() == Qt::ShiftModifier;
    if (!form::SyncTakesTarget(State, !surface, lastTarget, shiftOnly))
        return;
    const std::optional<LayoutElement> element = form_.ElementOf(currentControl());
    // Without an element the view is made from a null pointer, so the bar is still refreshed
    // instead of keeping the last control's formatting.
    show(form::ToolbarViewOf(element ? &*element : nullptr, designing()));
}

// The families must be listed before the name is looked up: a name added to a still empty list
// would appear a second time once they were filled in.
void FormFormatTools::show(const form::ToolbarView& view)
{
    // Showing a control's formatting is not a change of it.
    fillFontNames();
    const QSignalBlocker nameBlocker(FontName);
    const QSignalBlocker sizeBlocker(FontSize);
    const QSignalBlocker captionBlocker(Label_Caption);
    btnBold->setChecked(view.bold);
    btnItalic->setChecked(view.italic);
    btnUnderline->setChecked(view.underline);
    if (view.fontName) {
        // A stored name the desktop lacks ("宋体") is shown as it is.
        int i = FontName->findText(*view.fontName);
        // With 40 families at indexes 0 to 39, an unknown name is appended at index 40, which is
        // count() - 1. The next lookup finds it there, so it is added only once.
        if (i < 0) {
            FontName->addItem(*view.fontName);
            i = FontName->count() - 1;
        }
        FontName->setCurrentIndex(i);
    }
    // A view without a size leaves the old number standing. The box holds 0 to 100, so a size of
    // 120 would show as 100; the blocker keeps that number from being written to the control.
    if (view.fontSize)
        FontSize->setValue(*view.fontSize);
    // An alignment other than these three codes leaves all the buttons up.
    btnLeft->setChecked(view.alignment == 0);
    btnRight->setChecked(view.alignment == 1);
    btnCenter->setChecked(view.alignment == 2);
    btnEditStyle->setChecked(view.editStyleDown);
    btnEditStyle->setEnabled(view.editStyleEnabled);
    Label_Caption->setText(view.caption);
    Label_Caption->setEnabled(view.captionEnabled);
}

// Reached by the user's choice only, since fillFontNames() and show() hold the signal back.
void FormFormatTools::FontNameChange()
{
    const QString name = FontName->currentText();
    change([&name](LayoutElement& e) { return form::ApplyFontName(e, name); });
}

void FormFormatTools::FontSizeChange()
{
    // The page being designed wraps its controls again, so that the frames follow the new size.
    TSizerPanel* surface = designer_.currentSurface();
    const bool rewrap = surface && surface->Designing;
    // The wrapping comes off before the size changes. The surface is remembered, so the same page
    // gets it back afterwards.
    if (rewrap)
        surface->setDesigning(false);
    const int size = FontSize->value();
    change([size](LayoutElement& e) { return form::ApplyFontSize(e, size); });
    // Design mode is asked for again, so a page is not wrapped once the mode has ended.
    if (rewrap && designing())
        surface->setDesigning(true);
}

// The two functions must be a pair that reads and writes the same colour. The last target is taken
// first, so the colour goes to the control last pressed even when the timer has not caught up with
// it yet.
void FormFormatTools::pickColor(std::optional<qint64> (*colorOf)(const LayoutElement&),
                                bool (*apply)(LayoutElement&, qint64))
{
    takeLastTarget();
    QWidget* control = currentControl();
    std::optional<LayoutElement> element = form_.ElementOf(control);
    const std::optional<qint64> color = element ? colorOf(*element) : std::nullopt;
    if (!color)
        return;
    // Delphi colours hold blue, green and red from the high byte down, so pure blue is 0xFF0000,
    // or 16711680. They are converted on the way into the dialog and back again.
    const QColor chosen = chooseColor(text::colorFromDelphi(*color));
    if (chosen.isValid() && apply(*element, text::colorToDelphi(chosen)))
        form_.PutElement(control, *element);
}

void FormFormatTools::ToolButton5Click()
{
    pickColor(form::FontColorOf, form::ApplyFontColor);
}

void FormFormatTools::ToolButton14Click()
{
    pickColor(form::BackColorOf, form::ApplyBackColor);
}

// A click on a raised button therefore passes true, and the next click passes false.
void FormFormatTools::btnEditStyleClick()
{
    // The button has flipped its pressed state already.
    const bool down = btnEditStyle->isChecked();
    change([down](LayoutElement& e) { return form::ApplyEditStyle(e, down); });
}

// A style other than bold and italic falls to the underline button; install() passes just these
// three.
void FormFormatTools::StyleClick(FontStyle style)
{
    QAction* button = style == FontStyle::Bold ? btnBold : style == FontStyle::Italic ? btnItalic : btnUnderline;
    // A click flips the button: the state its press gave it is the style's.
    State.nextStyleDown = button->isChecked();
    const bool down = State.nextStyleDown;
    change([style, down](LayoutElement& e) { return form::ApplyFontStyle(e, style, down); });
}

// Takes the codes set up in install(). The form:: prefix is required because this method hides the
// free function of the same name.
void FormFormatTools::ApplyAlignment(int alignment)
{
    change([alignment](LayoutElement& e) { return form::ApplyAlignment(e, alignment); });
}

// Runs on each change of the text, so the control follows the typing letter by letter while the
// timer is held.
void FormFormatTools::Label_CaptionChange()
{
    const QString text = Label_Caption->text();
    change([&text](LayoutElement& e) { return form::ApplyCaption(e, text); });
}
