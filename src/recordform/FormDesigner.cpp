/*
 * Switches a record form between use and layout design, and puts new labels, frames, lines,
 * pictures and videos on the current layout page or deletes the control last pressed. install()
 * makes the actions, the timer and the formatting tools; placeTools() moves them onto a bar later,
 * so the code in between must cope with a null ToolBar2. An element tool asks a library function
 * for the new element, hands it to the form to place, then makes the page take over its changed
 * children. The element numbers come from Counters, which the tools share and which starts from
 * the loaded layout.
 */
#include "recordform/FormDesigner.h"

#include "recordform/FormControls.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "platform/db/DataSet.h"
#include "platform/text/IniFile.h"
#include "recordform/FormDateEditors.h"
#include "recordform/FormDetails.h"
#include "recordform/FormFormatTools.h"
#include "recordform/FormLookups.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/DesignTools.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace zel;

// The three dialogs are held as replaceable functions, so the handlers below never open one
// directly and can run without a user.
FormDesigner::FormDesigner(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormDesigner"));
    chooseColor = [this](const QColor& initial) {
        return QColorDialog::getColor(initial, &form_, QStringLiteral("颜色"));
    };
    chooseFile = [this](const QString& filter, const QString& title) {
        // The static Qt call takes the title before the filter, the reverse of this function's own
        // parameters. The dialog starts in the program directory.
        return QFileDialog::getOpenFileName(&form_, title, ProgramDir, filter);
    };
    ask = [](const QString& text) { return AskYesNo(text); };
}

// Needs form_.Plan to be loaded, because the counters are taken from its model. The order of the
// tool() calls is the order of the actions on the bar, since each call appends to tools_.
void FormDesigner::install()
{
    // The tools wait for the tool bar, which is made when first wanted (placeTools()).
    const auto tool = [this](const char* name, const char* text, const char* hint) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        tools_ << a;
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        return a;
    };
    Design1 = tool("Design1", "设计", "窗体设计");
    Design1->setCheckable(true);
    Design2 = tool("Design2", "标签", "添加标签");
    Design3 = tool("Design3", "框线", "添加画线");
    Design6 = tool("Design6", "画线", "添加画线");
    Design5 = tool("Design5", "图片", "添加图片");
    Design7 = tool("Design7", "视频", "添加视频");
    Design4 = tool("Design4", "删除", "删除控件");
    btnBackColor = tool("btnBackColor", "背景", "设置窗体背景颜色");
    ToolButton31 = tool("ToolButton31", "主子表", "主子表设置");
    connect(Design1, &QAction::triggered, this, Guarded([this] { Design1Click(); }));
    connect(Design2, &QAction::triggered, this, Guarded([this] { Design2Click(); }));
    connect(Design3, &QAction::triggered, this, Guarded([this] { Design3Click(); }));
    connect(Design6, &QAction::triggered, this, Guarded([this] { Design6Click(); }));
    connect(Design5, &QAction::triggered, this, Guarded([this] { Design5Click(); }));
    connect(Design7, &QAction::triggered, this, Guarded([this] { Design7Click(); }));
    connect(Design4, &QAction::triggered, this, Guarded([this] { Design4Click(); }));
    connect(ToolButton31, &QAction::triggered, this, Guarded([this] { ToolButton31Click(); }));
    // Counting what the layout already holds lets the numbers of new elements continue from there
    // rather than start again.
    Counters = zel::form::CountElements(form_.Plan.model);
    connect(btnBackColor, &QAction::triggered, this, Guarded([this] { btnBackColorClick(); }));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    FormatTools = new FormFormatTools(form_, *this);
    // No bar exists yet at this point, so this works on tools_ and leaves only Design1 enabled.
    EnableDesignToolbar();
}

void FormDesigner::placeTools(QToolBar* bar)
{
    // A bar already set means the tools are placed; a second pass would install the formatting
    // controls again.
    if (ToolBar2)
        return;
    ToolBar2 = bar;
    ToolBar2->setWindowTitle(QStringLiteral("设计工具条"));
    ToolBar2->addActions(tools_);
    // Runs after addActions so that the formatting controls follow the tools on the bar.
    FormatTools->install();
}

void FormDesigner::EnableDesignToolbar()
{
    const bool on = Design1->isChecked();
    // Once there is a bar, its own action list is used, which also covers what was added to it
    // besides tools_.
    for (QAction* a : ToolBar2 ? ToolBar2->actions() : tools_)
        a->setEnabled(on);
    // The loop has just disabled the switch along with the rest when designing is off; without
    // this line design mode could not be entered again.
    Design1->setEnabled(true);
    // Designing starts at the font name.
    if (on && FormatTools && FormatTools->FontName)
        FormatTools->FontName->setFocus();
}

TSizerPanel* FormDesigner::currentSurface() const
{
    // The layout pages are the tabs of PageControl2 (the details have tabs of their own).
    if (form_.PageControl2 && form_.PageControl2->isVisible() && form_.PageControl2->count() > 1) {
        const int page = form_.PageControl2->currentIndex();
        if (page >= 0 && page < form_.PagePanels.size())
            return form_.PagePanels[page];
    }
    // Covers a hidden or single-tab page control and an index outside PagePanels. With no page
    // panels at all the form's SizerPanel1 is the answer, so callers still check for null.
    return form_.PagePanels.value(0, form_.SizerPanel1);
}

// Turns design mode on or off by flipping InDesignMode; the button's check mark, the tools, the
// surface and the timer are then brought in line with that flag.
void FormDesigner::Design1Click()
{
    // Designing works with the formatting tools, which stand on the tool bar.
    form_.designBar();
    if (form_.Lookups && form_.Lookups->SearchList)
        form_.Lookups->SearchList->hide();
    if (form_.DateEditors && form_.DateEditors->DateTimePicker1)
        form_.DateEditors->DateTimePicker1->hide();
    // Set on entering as well as on leaving, whether or not an element was touched.
    form_.LayoutChanged = true;
    InDesignMode = !InDesignMode;
    // Design mode goes off on the page it was switched on for, wherever the user went meanwhile.
    TSizerPanel* surface = !InDesignMode && designing_ ? designing_.data() : currentSurface();
    if (surface) {
        surface->setDesigning(InDesignMode);
        // Remembered only while designing. The guarded pointer turns null if the panel is
        // destroyed meanwhile, and leaving then falls back to the current surface.
        designing_ = InDesignMode ? surface : nullptr;
    }
    // Must come before EnableDesignToolbar(), which reads the check mark. A click has already
    // toggled it, but a direct call of this method has not; setChecked() does not emit triggered,
    // so the handler is not entered again.
    Design1->setChecked(InDesignMode);
    EnableDesignToolbar();
    // Page numbers count from 1: tab index 2 gives 3, and a form without several layout pages
    // gives 1.
    form_.CurrentPage = (form_.PageControl2 && form_.PageControl2->count() > 1 ? form_.PageControl2->currentIndex() : 0)
        + 1;
    // Leaving design mode opens a dataset that is not active, so that the form has its records
    // again.
    if (!InDesignMode) {
        if (zel::db::DataSet* ds = form_.dataSet(); ds && !ds->isActive())
            ds->open();
    }
    if (InDesignMode)
        Timer1->start();
    else
        Timer1->stop();
}

void FormDesigner::ToolButton31Click()
{
    if (form_.Details)
        form_.Details->ToolButton31Click();
}

void FormDesigner::btnBackColorClick()
{
    TSizerPanel* surface = currentSurface();
    if (!surface)
        return;
    // The dialog starts on the page's present colour; an invalid colour is the answer to a
    // cancelled dialog and changes nothing.
    const QColor chosen = chooseColor(surface->surface()->palette().color(QPalette::Window));
    if (!chosen.isValid())
        return;
    // The detail area takes the same colour as the page. It is null on a form without details,
    // hence the check inside the loop.
    for (QWidget* w :
         {static_cast<QWidget*>(surface->surface()), form_.Details ? form_.Details->detailArea() : nullptr}) {
        if (!w)
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::Window, chosen);
        w->setPalette(p);
        // A plain child widget does not paint its palette's window colour by itself, so without
        // this the new colour could stay unseen.
        w->setAutoFillBackground(true);
    }
}

void FormDesigner::Timer1Timer()
{
    FormatTools->SyncDesignToolbar();
}

// ---- The element tools -----------------------------------------------------------------------

zel::form::ElementFolders FormDesigner::folders() const
{
    zel::form::ElementFolders f;
    f.programDir = ProgramDir;
    // Read at each call, so the folders follow a change of the current directory.
    f.workingDir = QDir::currentPath();
    f.loads = [](const QString& file) {
        // A picture must decode; any other file need only be readable.
        const QString lower = file.toLower();
        // The suffix is compared in lower case, so "A.JPG" counts as a picture too.
        const bool picture = lower.endsWith(QLatin1String(".bmp")) || lower.endsWith(QLatin1String(".jpg"))
            || lower.endsWith(QLatin1String(".jpeg")) || lower.endsWith(QLatin1String(".png"))
            || lower.endsWith(QLatin1String(".gif"));
        return !picture || !QImage(file).isNull();
    };
    return f;
}

void FormDesigner::refreshSurface()
{
    if (TSizerPanel* surface = currentSurface(); surface && surface->Designing) {
        // Switching off and on again makes the surface start designing with its present children,
        // the new one included. Outside design mode nothing is done.
        surface->setDesigning(false);
        surface->setDesigning(true);
    }
}

QWidget* FormDesigner::addElement(const zel::form::LayoutElement& element)
{
    TSizerPanel* surface = currentSurface();
    if (!surface)
        return nullptr;
    QWidget* w = form_.placeElement(element, surface);
    surface->fitChildren();
    return w;
}

void FormDesigner::countInLayout(const QString& key)
{
    if (key.isEmpty() || !form_.LayoutIni)
        return;
    // A missing key reads as 0, so the first element of a kind writes 1 and a stored 3 becomes 4.
    const int count = form_.LayoutIni->readInteger(form_.LayoutSection, key, 0);
    form_.LayoutIni->writeInteger(form_.LayoutSection, key, count + 1);
}

void FormDesigner::Design2Click()
{
    const ElementMetrics metrics;
    const zel::form::NewElement made = zel::form::NewUserLabel(Counters, form_.Plan.controlFont,
                                                               form_.Plan.spacedCaptions, metrics);
    addElement(made.element);
    countInLayout(made.countKey);
    refreshSurface();
}

void FormDesigner::Design3Click()
{
    const zel::form::NewElement made = zel::form::NewBevelFrame(Counters);
    if (QWidget* w = addElement(made.element))
        w->lower(); // frames lie behind the controls
    countInLayout(made.countKey);
    refreshSurface();
}

void FormDesigner::Design6Click()
{
    const zel::form::NewElement made = zel::form::NewShapeLine(Counters);
    if (QWidget* w = addElement(made.element))
        w->lower();
    countInLayout(made.countKey);
    refreshSurface();
}

void FormDesigner::Design5Click()
{
    const QString file = chooseFile(QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif)"),
                                    QStringLiteral("打开"));
    if (file.isEmpty())
        return;
    // NewPicture is given the layout file and section itself, so no countInLayout() follows as it
    // does for labels, frames and lines. An empty result places nothing and is reported on the
    // status bar.
    const std::optional<zel::form::LayoutElement> made = zel::form::NewPicture(Counters, file, folders(),
                                                                               form_.LayoutIni.get(),
                                                                               form_.LayoutSection);
    if (!made) {
        form_.StatusBar->showMessage(QStringLiteral("图片文件无法读取: ") + file);
        return;
    }
    addElement(*made);
    refreshSurface();
}

void FormDesigner::Design7Click()
{
    const QString file = chooseFile(QStringLiteral("视频文件 (*.avi *.AVI)"), QStringLiteral("选择Avi文件"));
    if (file.isEmpty())
        return;
    const std::optional<zel::form::LayoutElement> made = zel::form::NewVideo(Counters, file, folders(),
                                                                             form_.LayoutIni.get(),
                                                                             form_.LayoutSection);
    if (!made) {
        form_.StatusBar->showMessage(QStringLiteral("视频文件无法读取: ") + file);
        return;
    }
    addElement(*made);
    refreshSurface();
}

void FormDesigner::Design4Click()
{
    TSizerPanel* surface = currentSurface();
    QWidget* target = surface ? surface->LastTarget.data() : nullptr;
    // The page's own surface can be the last target as well; it yields an empty name, like no
    // target at all, so its name is never put up for deletion.
    const QString name = target && target != surface->surface() ? target->objectName() : QString();
    switch (zel::form::DecideDelete(name)) {
    case zel::form::DeleteDecision::Ignore:
        return;
    case zel::form::DeleteDecision::Refuse:
        ShowMessageBox(zel::form::DeleteRefusedMessage, MessageIcon::Information);
        return;
    case zel::form::DeleteDecision::Ask:
        break;
    }
    if (!ask(zel::form::DeleteQuestion))
        return;
    // Designing is off while the control is destroyed and comes back on with the children that
    // remain.
    surface->setDesigning(false);
    delete target; // every guarded reference to it clears itself
    surface->setDesigning(true);
}
