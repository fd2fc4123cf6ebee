// The main window's look while it runs: background picture and colour, skins, outlook styles and
// the background music's pause switch. The desktop wallpaper commands of the Windows program
// ("使用Windows背景图片", "系统背景") have no counterpart here and are left out.

#include "shell/TfrmMain.h"

#include "library/Globals.h"
#include "library/LibraryFiles.h"
#include "library/Settings.h"
#include "library/SlotGuard.h"
#include "platform/sys/Paths.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/OutlookBar.h"
#include "shell/Skins.h"
#include "shell/SoundPlayer.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace {

QString chooseFile(const QString& title, const QString& filter)
{
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.folder = ProgramDir;
    return FileDialogHook(request);
}

} // namespace

void TfrmMain::createAppearanceCommands()
{
    auto cmd = [this](const char* name, const QString& caption, std::function<void()> f) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, Guarded(std::move(f)));
        return a;
    };
    QAction* setPicture = cmd("SetBgPicture", QStringLiteral("设置背景图片(&S)"), [this] { SetBgPictureExecute(); });
    QAction* removePicture = cmd("RemovePict", QStringLiteral("移去背景图片(&M)"), [this] { RemovePictExecute(); });
    QAction* colour = cmd("BGColor", QStringLiteral("背景颜色(&C)..."), [this] { BGColorExecute(); });
    QAction* skin = cmd("Action7", QStringLiteral("更换皮肤"), [this] { Action7Execute(); });
    QAction* music = cmd("Music", QStringLiteral("选择背景音乐"), [this] { MusicExecute(); });
    QAction* play = cmd("OpenBGMusic", QStringLiteral("播放背景音乐"), [this] { OpenBGMusicExecute(); });
    play->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QAction* stop = cmd("CloseMusic", QStringLiteral("关闭背景音乐"), [this] { CloseMusicExecute(); });
    stop->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    QAction* pause = cmd("CloseWav", QStringLiteral("关闭音乐"), [this] { CloseWavExecute(); });
    pause->setToolTip(QStringLiteral("关闭音乐"));

    barStyle = new QMenu(QStringLiteral("风格"), this);
    barStyle->setObjectName(QStringLiteral("barStyle"));
    auto* styles = new QActionGroup(barStyle);
    const std::pair<const char*, int> items[] = {
        {"缺省风格", 1}, {"Outlook风格", 2}, {"Office 2000", 5}, {"ExplorerBar风格", 8}, {"ExplorerBar XP风格", 9}};
    for (const auto& [caption, tag] : items) {
        QAction* a = barStyle->addAction(QString::fromUtf8(caption));
        a->setCheckable(true);
        a->setData(tag);
        styles->addAction(a);
        connect(a, &QAction::triggered, this, Guarded([this, tag = tag] { StyleItemClick(tag); }));
    }
    QAction* tree = barStyle->addAction(QStringLiteral("树型窗口"));
    tree->setObjectName(QStringLiteral("mnuTree"));
    connect(tree, &QAction::triggered, this, Guarded([this] { btnTreeClick(); }));
    QAction* styleBox = cmd("Panel5", QStringLiteral("风格"), [this] { Panel5Click(); });
    barStyle->addSeparator();
    barStyle->addAction(styleBox);

    // In the view menu of the command menus, beside the navigator commands.
    for (QAction* top : ActionMainMenuBar1->actions()) {
        if (top->menu() && top->text() == QStringLiteral("视图(&V)")) {
            QMenu* view = top->menu();
            view->addSeparator();
            view->addMenu(barStyle);
            QMenu* look = view->addMenu(QStringLiteral("背景与音乐"));
            look->setObjectName(QStringLiteral("mnuAppearance"));
            look->addActions({setPicture, removePicture, colour, skin});
            look->addSeparator();
            look->addActions({music, play, stop, pause});
        }
    }
    ApplyStoredSkin();
}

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
    QPixmap picture;
    if (!picture.load(file))
        return; // no picture: the background stays as it was
    backgroundPicture_ = picture;
    settings::ApplicationBackgroundPict.write(*SettingsIni, zel::sys::storedPath(file, ProgramDir));
    applyBackground();
}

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
    if (!start.isValid())
        start = palette().color(QPalette::Window);
    const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("背景颜色"));
    if (!chosen.isValid())
        return;
    backgroundColor_ = int(zel::text::colorToDelphi(chosen));
    // The colour shows where no picture covers the area.
    backgroundPicture_ = QPixmap();
    applyBackground();
    settings::ApplicationBackgroundColor.write(*SettingsIni, backgroundColor_);
}

void TfrmMain::MusicExecute()
{
    const QString file = chooseFile(QStringLiteral("打开"),
                                    QStringLiteral("音乐文件(*.wav;*.mp3;*.mid;*.midi;*.asf)|*.wav;*.mp3;*.mid;*.midi;*.asf|"
                                                   "声音文件 (*.wav)|*.wav|MP3|*.mp3"));
    if (file.isEmpty())
        return;
    MediaPlayer1->play(file);
    MusicStopped = false;
    settings::ControlMusic.write(*SettingsIni, zel::sys::storedPath(file, ProgramDir));
}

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

void TfrmMain::Action7Execute()
{
    skins::applySkin(QString());
    QString file = chooseFile(QStringLiteral("打开"), QStringLiteral("*.skn|*.skn"));
    if (!file.isEmpty() && QFileInfo(file).fileName() != QStringLiteral("无.skn"))
        skins::applySkin(skins::skinForFileName(file));
    // The choice is stored, a cancelled dialog included.
    settings::ViewSkinFileName.write(*GridIni, file.isEmpty() ? QString() : QFileInfo(file).fileName());
}

// The navigator colour: the one stored by the settings dialog ([Control] color).
static QColor storedNavigatorColor(const zel::text::IniFile& ini)
{
    return zel::text::colorFromDelphi(settings::ControlColor.read(ini));
}

void TfrmMain::StyleItemClick(int tag)
{
    if (barStyle)
        for (QAction* a : barStyle->actions())
            if (a->isCheckable())
                a->setChecked(a->data().toInt() == tag);
    if (navigatorTreeShown())
        btnTreeClick();
    const QColor colour = storedNavigatorColor(*SettingsIni);
    ApplyOutlookStyle(tag);
    settings::OutlookStyle.write(*SettingsIni, tag);
    if (tag != 2 && tag != 5)
        ApplyNavigatorColor(colour);
}

void TfrmMain::Panel5Click()
{
    const QColor colour = storedNavigatorColor(*SettingsIni);
    ApplyOutlookStyle(StyleBoxTag);
    ++StyleBoxTag;
    ApplyNavigatorColor(colour);
    if (StyleBoxTag > 10)
        StyleBoxTag = 0;
}
