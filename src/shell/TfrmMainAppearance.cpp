// The main window's look while it runs: background picture and colour, skins, outlook styles, the
// outlook settings panel with the bar's background picture, and the background music's pause
// switch. "使用Windows背景图片" takes the running desktop's wallpaper (platform/sys/DesktopWallpaper.h).

#include "shell/TfrmMain.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/maintenance/LibraryFiles.h"
#include "platform/sys/DesktopWallpaper.h"
#include "platform/sys/Paths.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/OutlookBar.h"
#include "shell/PortalView.h"
#include "shell/Skins.h"
#include "shell/SoundPlayer.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

namespace {

// Builds the menu actions for the main window's look, handles their clicks, and creates the
// floating panel that sets the navigator bar's style, colour and picture. createAppearanceCommands
// is the entry point: it fills the menus, then calls createOutlookSettingsPanel and
// ApplyStoredSkin, and it relies on the menu bar's view menu and the Panel6 header existing
// already. The handlers mostly follow one path: ask for a file or colour, leave everything alone
// if nothing usable comes back, then update the member, the display and the stored setting.
// Background handlers share backgroundPicture_ and backgroundColor_, which applyBackground is
// called to show, while the bar handlers share ColorDialog1Color and mxOutlookBarPro.
QString chooseFile(const QString& title, const QString& filter)
{
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.folder = ProgramDir;
    // An empty result means no file was picked, and the callers here treat it as a cancelled
    // dialog.
    return FileDialogHook(request);
}

} // namespace

void TfrmMain::createAppearanceCommands()
{
    // Each action is a child of the window and carries an object name, so it can be looked up
    // later with findChild, as CloseWavExecute does for "CloseWav".
    auto cmd = [this](const char* name, const QString& caption, std::function<void()> f) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, Guarded(std::move(f)));
        return a;
    };
    QAction* setPicture = cmd("SetBgPicture", QStringLiteral("设置背景图片(&S)"), [this] { SetBgPictureExecute(); });
    QAction* removePicture = cmd("RemovePict", QStringLiteral("移去背景图片(&M)"), [this] { RemovePictExecute(); });
    QAction* desktop = cmd("UseBgPicture", QStringLiteral("使用Windows背景图片(&U)"),
                           [this] { UseBgPictureExecute(); });
    QAction* colour = cmd("BGColor", QStringLiteral("背景颜色(&C)..."), [this] { BGColorExecute(); });
    QAction* skin = cmd("Action7", QStringLiteral("更换皮肤"), [this] { Action7Execute(); });
    QAction* music = cmd("Music", QStringLiteral("选择背景音乐"), [this] { MusicExecute(); });
    QAction* play = cmd("OpenBGMusic", QStringLiteral("播放背景音乐"), [this] { OpenBGMusicExecute(); });
    play->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QAction* stop = cmd("CloseMusic", QStringLiteral("关闭背景音乐"), [this] { CloseMusicExecute(); });
    stop->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    QAction* pause = cmd("CloseWav", QStringLiteral("关闭音乐"), [this] { CloseWavExecute(); });
    pause->setToolTip(QStringLiteral("关闭音乐"));

    // The menu belongs to the window, not to the view menu, because it is used twice: as a submenu
    // of the view menu and as the popup on the navigator header. Check marks are therefore the
    // same in both places.
    barStyle = new QMenu(QStringLiteral("风格"), this);
    barStyle->setObjectName(QStringLiteral("barStyle"));
    // The tag is kept as the action's data so that StyleItemClick can match items by it. The
    // connection is to triggered, not toggled, so the setChecked calls in StyleItemClick do not
    // call the handler again.
    auto styleItem = [this](QMenu* menu, const QString& caption, int tag) {
        QAction* a = menu->addAction(caption);
        a->setCheckable(true);
        a->setData(tag);
        connect(a, &QAction::triggered, this, Guarded([this, tag] { StyleItemClick(tag); }));
    };
    // The numbers are the tags handed to ApplyOutlookStyle and stored in OutlookStyle. They are
    // not menu positions, so reordering the entries is harmless but renumbering them changes what
    // a stored setting selects.
    const std::pair<const char*, int> items[] = {
        {"缺省风格", 1}, {"Outlook风格", 2}, {"Office 2000", 5}, {"ExplorerBar风格", 8}, {"ExplorerBar XP风格", 9}};
    for (const auto& [caption, tag] : items)
        styleItem(barStyle, QString::fromUtf8(caption), tag);
    QAction* tree = barStyle->addAction(QStringLiteral("树型窗口"));
    tree->setObjectName(QStringLiteral("mnuTree"));
    connect(tree, &QAction::triggered, this, Guarded([this] { btnTreeClick(); }));
    barStyle->addSeparator();
    mnuBK = barStyle->addAction(QStringLiteral("显示背景图片"));
    mnuBK->setObjectName(QStringLiteral("mnuBK"));
    // This item is checkable like the style items but carries no tag, so StyleItemClick has to
    // leave it out by pointer.
    mnuBK->setCheckable(true);
    connect(mnuBK, &QAction::triggered, this, Guarded([this] { mnuBKClick(); }));
    QAction* openPicture = barStyle->addAction(QStringLiteral("设置背景图片"));
    openPicture->setObjectName(QStringLiteral("mnuOpenPict"));
    connect(openPicture, &QAction::triggered, this, Guarded([this] { mnuOpenPictClick(); }));
    QAction* n53 = barStyle->addAction(QStringLiteral("背景图片"));
    n53->setObjectName(QStringLiteral("N53"));
    connect(n53, &QAction::triggered, this, Guarded([this] { N53Click(); }));
    auto* shown = new QMenu(QStringLiteral("显示风格"), this);
    // StyleItemClick finds this menu by its object name. That works because the window is its
    // parent; adding it to the view menu does not change the parent.
    shown->setObjectName(QStringLiteral("mnuShowStyle"));
    styleItem(shown, QStringLiteral("Outlook风格"), 3);
    styleItem(shown, QStringLiteral("2000风格"), 9);
    styleItem(shown, QStringLiteral("XP风格"), 10);

    // In the view menu of the command menus, beside the navigator commands.
    for (QAction* top : ActionMainMenuBar1->actions()) {
        // The match is on the exact caption, mnemonic included. If the caption of the view menu
        // changes, none of these submenus is attached to it.
        if (top->menu() && top->text() == QStringLiteral("视图(&V)")) {
            QMenu* view = top->menu();
            view->addSeparator();
            view->addMenu(barStyle);
            view->addMenu(shown);
            QMenu* look = view->addMenu(QStringLiteral("背景与音乐"));
            look->setObjectName(QStringLiteral("mnuAppearance"));
            look->addActions({setPicture, removePicture, desktop, colour, skin});
            look->addSeparator();
            look->addActions({music, play, stop, pause});
        }
    }
    createOutlookSettingsPanel();
    ApplyStoredSkin();
}

// Picks the skin in two steps: the number in VobnSkinID wins, and the file name that
// Action7Execute stores is used only when the number gives no skin. If neither does, the empty
// name goes to applySkin, the same call Action7Execute makes before it opens its dialog.
void TfrmMain::ApplyStoredSkin()
{
    QString skin = skins::skinForNumber(settings::VobnSkinID.read(*SettingsIni));
    if (skin.isEmpty())
        skin = skins::skinForFileName(settings::ViewSkinFileName.read(*GridIni));
    skins::applySkin(skin);
}

void TfrmMain::SetBgPictureExecute()
{
    const QString file = chooseFile(QStringLiteral("选择背景图片"),
                                    QStringLiteral("图片文件(*.Bmp;*.jpg;*.jpge)|*.bmp;*.jpg;*.jpge"));
    if (file.isEmpty())
        return;
    // The picture is loaded into a local first, so a file that cannot be read changes neither the
    // shown background nor the stored path.
    QPixmap picture;
    if (!picture.load(file))
        return; // no picture: the background stays as it was
    backgroundPicture_ = picture;
    settings::ApplicationBackgroundPict.write(*SettingsIni, zel::sys::storedPath(file, ProgramDir));
    applyBackground();
    // The portal page would hide the new background.
    if (WebPanel)
        WebPanel->hide();
}

// Works like SetBgPictureExecute with the desktop's wallpaper as the source, but tells the user
// when it fails, since no dialog was shown that could explain why nothing happened. The
// wallpaper's path is stored as it was returned, without storedPath.
void TfrmMain::UseBgPictureExecute()
{
    const zel::sys::DesktopWallpaperResult wallpaper = zel::sys::DesktopWallpaper();
    // An empty path means no wallpaper was found; reason then holds the first part of the message,
    // and the sentence saying that the background is unchanged is appended to it.
    if (wallpaper.path.isEmpty()) {
        ShowMessageBox(wallpaper.reason + QStringLiteral("背景没有改变。"), MessageIcon::Information);
        return;
    }
    QPixmap picture;
    if (!picture.load(wallpaper.path)) {
        ShowMessageBox(QStringLiteral("桌面的背景图片%1不能显示，背景没有改变。").arg(wallpaper.path),
                       MessageIcon::Information);
        return;
    }
    backgroundPicture_ = picture;
    settings::ApplicationBackgroundPict.write(*SettingsIni, wallpaper.path);
    applyBackground();
    if (WebPanel)
        WebPanel->hide();
}

// Clears the stored path as well as the picture in memory, then reads the colour back from the
// settings, so the plain background is the stored colour.
void TfrmMain::RemovePictExecute()
{
    settings::ApplicationBackgroundPict.write(*SettingsIni, QString());
    backgroundPicture_ = QPixmap();
    backgroundColor_ = settings::ApplicationBackgroundColor.read(*SettingsIni);
    applyBackground();
    update();
}

void TfrmMain::BGColorExecute()
{
    QColor start = zel::text::colorFromDelphi(backgroundColor_);
    // A stored value that does not convert to a valid colour would give the dialog no usable
    // start, so the window's palette colour is used instead.
    if (!start.isValid())
        start = palette().color(QPalette::Window);
    const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("背景颜色"));
    // QColorDialog returns an invalid colour when it is cancelled; the picture and the colour are
    // then both kept.
    if (!chosen.isValid())
        return;
    backgroundColor_ = int(zel::text::colorToDelphi(chosen));
    // The colour shows where no picture covers the area.
    backgroundPicture_ = QPixmap();
    applyBackground();
    settings::ApplicationBackgroundColor.write(*SettingsIni, backgroundColor_);
    if (WebPanel)
        WebPanel->hide();
}

// Starts the chosen file at once and remembers it in ControlMusic. Clearing MusicStopped records
// that music is running again.
void TfrmMain::MusicExecute()
{
    const QString file = chooseFile(QStringLiteral("打开"),
                                    QStringLiteral(
                                        "音乐文件(*.wav;*.mp3;*.mid;*.midi;*.asf)|*.wav;*.mp3;*.mid;*.midi;*.asf|"
                                        "声音文件 (*.wav)|*.wav|MP3|*.mp3"));
    if (file.isEmpty())
        return;
    MediaPlayer1->play(file);
    MusicStopped = false;
    settings::ControlMusic.write(*SettingsIni, zel::sys::storedPath(file, ProgramDir));
}

// Toggles between pause and resume. The action's text names what the next click will do: after
// pausing it reads "打开音乐", after resuming "关闭音乐". The action is looked up by name, and playback is
// still switched if it is not found.
void TfrmMain::CloseWavExecute()
{
    MediaPaused = !MediaPaused;
    QAction* a = findChild<QAction*>(QStringLiteral("CloseWav"));
    if (MediaPaused) {
        if (a)
            a->setToolTip(QStringLiteral("打开音乐")), a->setText(QStringLiteral("打开音乐"));
        MediaPlayer1->pause();
    } else {
        if (a)
            a->setToolTip(QStringLiteral("关闭音乐")), a->setText(QStringLiteral("关闭音乐"));
        MediaPlayer1->resume();
    }
}

// Takes the current skin off before the dialog opens, so cancelling leaves the window without a
// skin. Picking "无.skn" has the same effect on screen, but its name is stored, whereas a cancel
// stores an empty string. The name is saved without its folder, which is the form ApplyStoredSkin
// reads back.
void TfrmMain::Action7Execute()
{
    skins::applySkin(QString());
    QString file = chooseFile(QStringLiteral("打开"), QStringLiteral("*.skn|*.skn"));
    if (!file.isEmpty() && QFileInfo(file).fileName() != QStringLiteral("无.skn"))
        skins::applySkin(skins::skinForFileName(file));
    // The choice is stored, a cancelled dialog included.
    settings::ViewSkinFileName.write(*GridIni, file.isEmpty() ? QString() : QFileInfo(file).fileName());
}

// A click on a checkable action has already flipped its check, so setting every item anew also
// restores the mark when the current style is clicked again. A tag may occur in both menus: for 9,
// "ExplorerBar XP风格" and "2000风格" are both checked.
void TfrmMain::StyleItemClick(int tag)
{
    // The style items of both menus: only the items of the tag stay checked.
    for (QMenu* menu : {barStyle, findChild<QMenu*>(QStringLiteral("mnuShowStyle"))})
        if (menu)
            for (QAction* a : menu->actions())
                if (a->isCheckable() && a != mnuBK)
                    a->setChecked(a->data().toInt() == tag);
    // The styles concern the bar, so btnTreeClick is called first when the navigator is showing
    // its tree.
    if (navigatorTreeShown())
        btnTreeClick();
    ApplyOutlookStyle(tag);
    settings::OutlookStyle.write(*SettingsIni, tag);
    // Tags 2 and 5 do not get the chosen navigator colour applied on top of the style; the other
    // tags do.
    if (tag != 2 && tag != 5)
        ApplyNavigatorColor(ColorDialog1Color);
}

// Steps through the tags 0 to 10, one per click. StyleBoxTag holds the tag for the next click, and
// that is the number the box shows: at 10, a click applies style 10, the counter goes to 11 and
// wraps to 0, and the box reads "0".
void TfrmMain::Panel5Click()
{
    ApplyOutlookStyle(StyleBoxTag);
    ++StyleBoxTag;
    ApplyNavigatorColor(ColorDialog1Color);
    if (StyleBoxTag > 10)
        StyleBoxTag = 0;
    if (Panel5)
        Panel5->setText(QString::number(StyleBoxTag));
}

// ---- Outlook settings panel ---------------------------------------------------------------------

namespace {

// Clicks on a box of the settings panel, and dragging the panel by its caption strip.
class PanelMouse : public QObject {
public:
    // The watched widget becomes the parent and deletes the filter with itself, which is why
    // callers use a bare new and keep no pointer. Either click or dragged may be left empty; the
    // header and the boxes pass only a click, the caption strip only a widget to drag.
    PanelMouse(QWidget* watched, std::function<void()> click, QWidget* dragged = nullptr)
        : QObject(watched), click_(std::move(click)), dragged_(dragged)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Other buttons pass through untouched, which lets a right click on the navigator
            // header still reach its context menu.
            if (e->button() != Qt::LeftButton)
                return false;
            pressed_ = true;
            // The offset between the global mouse position and the panel's position in its parent
            // stays fixed during a drag. With the press at (500, 300) and the panel at (12, 12),
            // grab_ is (488, 288); moving the mouse to (520, 310) then puts the panel at (32, 22).
            if (dragged_)
                grab_ = e->globalPosition().toPoint() - dragged_->pos();
            return true;
        }
        case QEvent::MouseMove:
            if (pressed_ && dragged_) {
                QWidget* host = dragged_->parentWidget();
                QPoint to = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_;
                // The caption strip stays within the host, where it can be taken again.
                to.setX(qBound(0, to.x(), qMax(0, host->width() - 40)));
                // The inner qMax keeps the upper bound from going below zero when the host is
                // smaller than the margin. A host 600 high allows y from 0 to 580; one 15 high
                // allows only 0.
                to.setY(qBound(0, to.y(), qMax(0, host->height() - 20)));
                dragged_->move(to);
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease: {
            // The flag is cleared before click_ runs, because the click may open a modal dialog
            // whose event loop delivers further events. A release outside the widget ends the
            // press without a click, as with a normal button.
            const bool wasPressed = pressed_;
            pressed_ = false;
            if (wasPressed && click_ && w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                RunGuarded(click_);
            return wasPressed;
        }
        default:
            return false;
        }
    }

private:
    std::function<void()> click_;
    QWidget* dragged_;
    QPoint grab_;
    bool pressed_ = false;
};

QLabel* settingsBox(const QString& caption, const char* name, QWidget* parent)
{
    auto* box = new QLabel(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(Qt::AlignCenter);
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    box->setAutoFillBackground(true);
    box->setMinimumSize(72, 24);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

// Fills a box with a colour and chooses readable text for it: navy (0, 0, 128) has lightness 64
// and gets white text, white has 255 and gets black.
void paintBox(QLabel* box, const QColor& colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText, colour.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    box->setPalette(p);
}

} // namespace

void TfrmMain::createOutlookSettingsPanel()
{
    // The fallback covers a stored value that does not convert to a valid colour, so the box and
    // the colour dialog start from the setting's default.
    ColorDialog1Color = zel::text::colorFromDelphi(settings::ControlColor.read(*SettingsIni));
    if (!ColorDialog1Color.isValid())
        ColorDialog1Color = zel::text::colorFromDelphi(settings::ControlColor.defaultValue);

    // The panel is a child of the central widget but is not put in a layout here, so it floats
    // over the client area and can be moved freely. The central widget is also the host that
    // limits dragging.
    PanelOutLookset = new QFrame(centralWidget());
    PanelOutLookset->setObjectName(QStringLiteral("PanelOutLookset"));
    PanelOutLookset->setFrameShape(QFrame::Panel);
    PanelOutLookset->setFrameShadow(QFrame::Raised);
    PanelOutLookset->setLineWidth(2);
    PanelOutLookset->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(PanelOutLookset);
    layout->setContentsMargins(0, 0, 0, 10);

    auto* strip = new QFrame(PanelOutLookset);
    strip->setObjectName(QStringLiteral("Panel8"));
    strip->setAutoFillBackground(true);
    strip->setCursor(Qt::SizeAllCursor);
    QPalette sp = strip->palette();
    sp.setColor(QPalette::Window, QColor(0x2E, 0x5E, 0xCC));
    sp.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(sp);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 3, 3, 3);
    auto* title = new QLabel(QStringLiteral("设置左侧窗口属性"), strip);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    stripLayout->addWidget(title, 1);
    auto* close = new QToolButton(strip);
    close->setObjectName(QStringLiteral("SpeedButton1"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    connect(close, &QToolButton::clicked, PanelOutLookset, &QWidget::hide);
    stripLayout->addWidget(close);
    new PanelMouse(strip, {}, PanelOutLookset);
    layout->addWidget(strip);

    auto* form = new QFormLayout;
    form->setContentsMargins(12, 8, 12, 0);
    form->setHorizontalSpacing(12);
    Panel9 = settingsBox(QStringLiteral("颜色"), "Panel9", PanelOutLookset);
    paintBox(Panel9, ColorDialog1Color);
    new PanelMouse(Panel9, [this] { Panel9Click(); });
    form->addRow(QStringLiteral("标题颜色"), Panel9);
    Panel5 = settingsBox(QStringLiteral("风格"), "Panel5", PanelOutLookset);
    new PanelMouse(Panel5, [this] { Panel5Click(); });
    form->addRow(QStringLiteral("窗口风格"), Panel5);
    auto* pictureBox = new QFrame(PanelOutLookset);
    pictureBox->setObjectName(QStringLiteral("Panel10"));
    pictureBox->setFrameShape(QFrame::Panel);
    pictureBox->setFrameShadow(QFrame::Sunken);
    auto* pictureLayout = new QVBoxLayout(pictureBox);
    pictureLayout->setContentsMargins(1, 1, 1, 1);
    Image7 = new QLabel(QStringLiteral("图片"), pictureBox);
    Image7->setObjectName(QStringLiteral("Image7"));
    Image7->setAlignment(Qt::AlignCenter);
    // The size is fixed so that a picture set later by Image7Click cannot stretch the panel.
    Image7->setFixedSize(72, 48);
    Image7->setCursor(Qt::PointingHandCursor);
    pictureLayout->addWidget(Image7);
    new PanelMouse(Image7, [this] { Image7Click(); });
    form->addRow(QStringLiteral("背景图片"), pictureBox);
    layout->addLayout(form);
    // The panel is sized by hand, from its finished contents. Hiding it explicitly keeps it from
    // appearing together with the main window; Panel6Click shows it.
    PanelOutLookset->adjustSize();
    PanelOutLookset->hide();

    // The navigator header opens the panel; its right click offers the outlook styles, except
    // over an external source, whose navigator is a list of tables.
    if (auto* head = findChild<QFrame*>(QStringLiteral("Panel6"))) {
        new PanelMouse(head, [this] { Panel6Click(); });
        head->setContextMenuPolicy(Qt::CustomContextMenu);
        // The source mode is checked at each right click rather than here, so the menu follows a
        // change of mode while the program runs.
        connect(head, &QWidget::customContextMenuRequested, this, [this, head](const QPoint& pos) {
            if (!session().ExternalSourceMode)
                barStyle->popup(head->mapToGlobal(pos));
        });
    }
}

void TfrmMain::Panel6Click()
{
    // The colour may have changed since the box was last painted, so it is refreshed each time the
    // panel opens.
    paintBox(Panel9, ColorDialog1Color);
    // Beside the navigator panel at the top of the client area the first time, where it was
    // dragged to afterwards.
    if (!PanelOutLookset->property("placed").toBool()) {
        // The point is converted from the MDI area's coordinates to those of the central widget,
        // the panel's parent, which move() expects.
        const QPoint at = mdiArea()->mapTo(centralWidget(), QPoint(12, 12));
        PanelOutLookset->move(at);
        PanelOutLookset->setProperty("placed", true);
    }
    PanelOutLookset->show();
    // Siblings in the central widget could otherwise cover the panel.
    PanelOutLookset->raise();
}

// Returns whether a colour was chosen; a cancelled dialog leaves the current colour in place.
bool TfrmMain::Panel9Click()
{
    const QColor chosen = QColorDialog::getColor(ColorDialog1Color, this, QStringLiteral("颜色"));
    if (!chosen.isValid())
        return false;
    ColorDialog1Color = chosen;
    ApplyNavigatorColor(chosen);
    return true;
}

// Returns false for an empty name, which is what a cancelled dialog gives, and for a file that
// does not load; the bar then keeps its previous picture. It does not switch the picture's display
// on, so callers that want that also call SetOutlookBackground.
bool TfrmMain::loadOutlookBackground(const QString& file)
{
    QPixmap picture;
    if (file.isEmpty() || !picture.load(file))
        return false;
    mxOutlookBarPro->setBackgroundPicture(picture);
    return true;
}

// Shows or hides the bar's picture and changes the header tint with it, dark blue over a picture
// and white without one.
void TfrmMain::SetOutlookBackground(bool shown)
{
    mxOutlookBarPro->setBackgroundShown(shown);
    if (shown)
        mxOutlookBarPro->setHeaderTint(QColor(0x00, 0x00, 0x80), 255);
    else
        mxOutlookBarPro->setHeaderTint(QColor(0xFF, 0xFF, 0xFF), 150);
    // setChecked emits toggled but not triggered, so updating the mark here does not run
    // mnuBKClick again.
    if (mnuBK)
        mnuBK->setChecked(shown);
}

void TfrmMain::mnuBKClick()
{
    // The item's check was toggled by the click.
    SetOutlookBackground(mnuBK->isChecked());
}

// Replaces the picture without changing whether it is shown; N53Click does the same and also turns
// it on.
void TfrmMain::mnuOpenPictClick()
{
    loadOutlookBackground(chooseFile(QStringLiteral("打开"), QStringLiteral("*.bmp|*.bmp")));
}

void TfrmMain::N53Click()
{
    if (loadOutlookBackground(chooseFile(QStringLiteral("打开"), QStringLiteral("Bitmaps (*.bmp)|*.bmp"))))
        SetOutlookBackground(true);
}

// Does what N53Click does and then puts a preview in the box. The preview is scaled from the bar's
// own picture and keeps its proportions: a 1200 by 300 picture becomes 72 by 18 in the 72 by 48
// box.
void TfrmMain::Image7Click()
{
    if (!loadOutlookBackground(chooseFile(QStringLiteral("打开"), QStringLiteral("Bitmaps (*.bmp)|*.bmp"))))
        return;
    SetOutlookBackground(true);
    Image7->setPixmap(
        mxOutlookBarPro->backgroundPicture().scaled(Image7->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
