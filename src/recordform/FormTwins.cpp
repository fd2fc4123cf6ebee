/*
 * Turns a record form into one of its variants by adding panels and a design menu to the window
 * that is already built, as the form's Config asks. A click in the design menu goes through
 * AutoRowClick, which lets the layout engine decide the next state, to rebuild(), which passes the
 * layout on through the form's own fields and has the form make its controls again. AutoLayout
 * carries the outcome from one click to the next. MainArea and CoolBar have to exist before
 * install() reaches them.
 */
#include "recordform/FormTwins.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "platform/ui/StandardIcons.h"
#include "recordform/FormDesigner.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

namespace {

// The caption of a twin's top panel: bold, some points larger than the window's text.
QLabel* panelCaption(const QString& text, const char* name, int larger, QWidget* panel)
{
    auto* caption = new QLabel(text, panel);
    caption->setObjectName(QLatin1String(name));
    QFont big = caption->font();
    // The size is relative to the font the label starts with: from 9 points the close panel's
    // caption (+3) gets 12 and the title panel's (+4) gets 13.
    big.setPointSize(big.pointSize() + larger);
    big.setBold(true);
    caption->setFont(big);
    return caption;
}

} // namespace

// The form is the QObject parent, so this object goes with it and form_ stays valid for the slots.
// No widget is made until install().
FormTwins::FormTwins(TfrmMdiChildNew& form) : QObject(&form), form_(form) {}

// Each part depends on its own Config switch. The title and close panels both insert themselves at
// position 0 of the form's layout, so with both switched on the close panel, built last, stands
// above the title panel.
void FormTwins::install()
{
    if (form_.Config.titlePanel)
        buildTitlePanel();
    if (form_.Config.designMenu)
        buildDesignMenu();
    if (form_.Config.closePanel)
        buildClosePanel();
    // The display twin moves through the records only when no single record is named.
    if (form_.Config.navigator == zel::form::NavigatorRule::WithoutRecordCondition)
        form_.CoolBar->setVisible(!form_.RecordId);
}

void FormTwins::buildClosePanel()
{
    TopPanel = new QWidget(&form_);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    auto* row = new QHBoxLayout(TopPanel);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(panelCaption(form_.context().title, "TopPanelCaption", 3, TopPanel), 1);
    BitBtn2 = new QToolButton(TopPanel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setText(QStringLiteral("关闭"));
    BitBtn2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BitBtn2->setIcon(zel::ui::standardIcon(QStyle::SP_DialogCloseButton));
    row->addWidget(BitBtn2);
    connect(BitBtn2, &QToolButton::clicked, this, [this] { form_.close(); });
    // Only a vertical box layout can take the panel as its top row; with another layout, or none,
    // the panel stays a plain child of the form.
    if (auto* outer = qobject_cast<QVBoxLayout*>(form_.layout()))
        outer->insertWidget(0, TopPanel);
}

void FormTwins::buildDesignMenu()
{
    QMenu* design = form_.MainArea->menuBar()->addMenu(QStringLiteral("设计"));
    design->setObjectName(QStringLiteral("DesignMode"));
    QMenu* generate = design->addMenu(QStringLiteral("生成窗体"));
    generate->setObjectName(QStringLiteral("menuDesignMode1"));
    // Makes one entry of the generate menu. The column count is captured by value because the slot
    // runs long after this lambda has returned.
    auto item = [this, generate](const char* name, const QString& text, int columns) {
        QAction* a = generate->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, Guarded([this, columns] { AutoRowClick(columns); }));
        return a;
    };
    AutoRow = item("AutoRow", QStringLiteral("2列"), 2);
    N310 = item("N310", QStringLiteral("3列"), 3);
    N510 = item("N510", QStringLiteral("4列"), 4);
    N511 = item("N511", QStringLiteral("5列"), 5);
    generate->addSeparator();
    // The -1 stands in the place of a column count and marks the entry that drops the generated
    // layout. It starts disabled, as nothing has been generated yet; AutoRowClick enables it.
    DefaultModul = item("DefaultModul", QStringLiteral("放弃生成"), -1);
    DefaultModul->setEnabled(false);
}

// Returns true when the form now shows the requested layout. On an exception it reports the error,
// puts the stored layout section back, rebuilds from that and returns false, even when this second
// rebuild succeeds.
bool FormTwins::rebuild(const zel::form::AutoLayoutState& state, int columns)
{
    // RebuildFormControls takes no arguments, so these fields have to be set before it is called.
    form_.AutoLayoutColumns = columns;
    form_.AutoLayoutActive = state.generated;
    form_.LayoutSection = zel::form::AutoLayoutSection(state, form_.OwnLayoutSection);
    try {
        // The hook runs inside the try block, so an exception from it takes the same way back as a
        // failed rebuild.
        if (beforeLayout)
            beforeLayout(columns);
        form_.RebuildFormControls();
        // The flag covers the rebuild alone, so it is cleared here and again in the handler.
        form_.AutoLayoutActive = false;
        return true;
    } catch (const std::exception& e) {
        form_.AutoLayoutActive = false;
        const auto* error = dynamic_cast<const zel::Error*>(&e);
        ShowMessageBox(QStringLiteral("生成窗体失败，恢复原来的窗体：\n")
                           + (error ? error->message() : QString::fromLocal8Bit(e.what())),
                       MessageIcon::Error);
    }
    // Back to the stored layout.
    form_.AutoLayoutColumns = 0;
    // The stored section replaces the generated one before the second attempt, which would
    // otherwise build the failed layout again.
    form_.LayoutSection = form_.OwnLayoutSection;
    try {
        form_.RebuildFormControls();
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const zel::Error*>(&e);
        ShowMessageBox(error ? error->message() : QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
    return false;
}

// Handles every entry of the generate menu. AutoLayout is replaced only once the outcome of the
// rebuild is known; until then the work is done on copies.
void FormTwins::AutoRowClick(int columns)
{
    zel::form::AutoLayoutState before = AutoLayout;
    // Design mode can be switched outside this class, so it is read from the designer at each
    // click instead of being taken from the last state.
    before.designing = form_.Designer && form_.Designer->InDesignMode;
    const zel::form::AutoLayoutStep step = zel::form::AutoLayoutClick(before, columns);
    if (!step.acts)
        return;
    // A generated layout is laid out in the column style; dropped, the form has its own again,
    // so that the stored layout comes back as it was.
    if (!openedFormStyle_)
        openedFormStyle_ = form_.context().formStyle;
    // The opening style is remembered once, since later clicks would find the 1 set here. A form
    // opened with style 2 gets 1 for three columns, keeps 1 for four, and has 2 again when the
    // layout is dropped.
    form_.context().formStyle = step.state.generated ? 1 : *openedFormStyle_;
    if (!rebuild(step.state, columns)) {
        form_.context().formStyle = *openedFormStyle_;
        // After a failure the state starts afresh, as if nothing had been generated, and there is
        // no layout left to drop.
        AutoLayout = zel::form::AutoLayoutState{};
        DefaultModul->setEnabled(false);
        form_.LayoutChanged = false;
        return;
    }
    AutoLayout = step.state;
    DefaultModul->setEnabled(AutoLayout.discardEnabled);
    // The rebuild left design mode off: a generated layout is designed at once.
    if (AutoLayout.designing && form_.Designer && !form_.Designer->InDesignMode)
        form_.Designer->Design1Click();
    // Set last, so that the engine's answer stands whatever the rebuild and the switch to design
    // mode did to the flag.
    form_.LayoutChanged = AutoLayout.layoutChanged;
}

void FormTwins::buildTitlePanel()
{
    PanelTop = new QWidget(&form_);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(58);
    PanelTop->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(PanelTop);
    row->setContentsMargins(8, 4, 8, 4);
    Image2 = new QLabel(PanelTop);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(zel::ui::standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(40, 40));
    row->addWidget(Image2);
    TitleCaption = panelCaption(QStringLiteral("       【") + form_.context().title + QStringLiteral("】模块窗体设计"),
                                "PanelTopCaption", 4, PanelTop);
    row->addWidget(TitleCaption, 1);
    // The caption before them takes all spare width, so the buttons line up at the right edge in
    // the order of these calls.
    auto button = [this, row](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(PanelTop);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    btnDetail = button("btnDetail", QStringLiteral("说明"), QStringLiteral("说明"));
    btnDetail->setCheckable(true);
    SpeedButton1 = button("SpeedButton1", QStringLiteral("关闭"), QStringLiteral("关闭"));
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(btnDetail, &QToolButton::clicked, this, Guarded([this] { btnDetailClick(); }));
    if (auto* outer = qobject_cast<QVBoxLayout*>(form_.layout()))
        outer->insertWidget(0, PanelTop);

    // The explanation beside the pages, hidden until asked for.
    PanelSM = new QWidget;
    PanelSM->setObjectName(QStringLiteral("PanelSM"));
    PanelSM->setFixedWidth(313);
    auto* column = new QVBoxLayout(PanelSM);
    column->setContentsMargins(0, 0, 0, 0);
    Memo2 = new QPlainTextEdit(PanelSM);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setPlainText(
        QStringList{QStringLiteral("窗体设计说明："), QStringLiteral("当数据项变化，或模块需要进行修改时，"),
                    QStringLiteral("管理员用户可对窗体进行重新设计。"),
                    QStringLiteral("1.设计菜单，可选中字典生成窗体；"), QStringLiteral("2.修改窗体中标签内容；"),
                    QStringLiteral("3.拖动（调整）对象位置；"), QStringLiteral("4.按Shift键，鼠标右键可选中多个对象，"),
                    QStringLiteral("点击鼠标右键，多对象操作；"),
                    QStringLiteral("5.退出后，提示保存窗体，保存，即可完"), QStringLiteral("成窗体的更新。")}
            .join(QLatin1Char('\n')));
    column->addWidget(Memo2);
    // An explicit hide keeps the panel hidden when the widget around it is shown later.
    PanelSM->hide();
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("PagesAndExplanation"));
    auto* beside = new QHBoxLayout(holder);
    beside->setContentsMargins(0, 0, 0, 0);
    // The pages have to be taken out first, because setCentralWidget deletes the central widget it
    // replaces. The layout gives the pages and the explanation to holder, which MainArea then
    // owns; the pages get all the width the fixed panel leaves.
    beside->addWidget(form_.MainArea->takeCentralWidget(), 1);
    beside->addWidget(PanelSM);
    form_.MainArea->setCentralWidget(holder);
}

void FormTwins::SpeedButton1Click()
{
    form_.close();
}

// Does nothing when the title panel was not built, as PanelSM exists only then.
void FormTwins::btnDetailClick()
{
    if (!PanelSM)
        return;
    PanelSM->setVisible(!PanelSM->isVisible());
    // The checkable button has already flipped itself on the click; setting it from the panel
    // keeps the two in step.
    btnDetail->setChecked(PanelSM->isVisible());
}
