/*
 * Builds the system settings dialog, fills it from the program's ini file and writes the values
 * back on OK. The constructor creates all four pages whatever pageSet shows, calls FormCreate to
 * load the values and then connects the controls that act at once. Skin, window style, navigator
 * colour, icon, menu and address bar are applied while the dialog is open; their handlers here
 * change the running program and leave the ini file alone. Paths, colour and flags without a
 * control of their own wait in members until btnOkClick stores them. btnCancelClick applies the
 * skin number held in the ini file again.
 */
#include "shell/TfrmSysSet.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "platform/sys/DesktopWallpaper.h"
#include "platform/sys/Paths.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/OutlookBar.h"
#include "shell/ShellWindows.h"
#include "shell/Skins.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmSplash.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace zel;

namespace {

QCheckBox* check(const QString& text, const char* name, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    return new QPushButton(text, parent);
}

// Makes the preview box for a picture. Its minimum size of 240x150 is also the size to which
// showPicture and btnSplashDefaultClick scale, so changing it here changes the previews too.
// Scaled contents stay off because stretching to the label would lose the picture's proportions.
QLabel* picture(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(240, 150);
    l->setScaledContents(false);
    return l;
}

// Shows a file in a preview label. An empty name, a missing file and a file that cannot be decoded
// all end with a null pixmap and clear the label, so an earlier picture never stays behind.
void showPicture(QLabel* label, const QString& file)
{
    QPixmap pix;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        pix.load(file);
    if (pix.isNull()) {
        label->clear();
        return;
    }
    // Scales to the label's minimum size and not its current size, so the preview does not depend
    // on the layout. The proportions are kept: an 800x600 picture becomes 200x150 inside the
    // 240x150 box.
    label->setPixmap(pix.scaled(label->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The default navigator colour, TColor $CC5E2E: a strong blue.
QColor DefaultTitleColor()
{
    // A TColor holds blue, green and red from the high byte to the low one, so 0xCC5E2E means red
    // 0x2E, green 0x5E and blue 0xCC.
    return zel::text::colorFromDelphi(0xCC5E2E);
}

// Filter text in pairs of description and masks, separated by |, with several masks of one entry
// joined by a semicolon. This one has three pairs; an odd number of parts would shift descriptions
// into the place of masks.
const QString PictureFilter = QStringLiteral(
    "图片文件|*.bmp;*.jpg;*.jpeg|位图文件 (*.bmp)|*.bmp|JPEG 文件交换格式(*.jpg;*.jpeg)|*.jpg;*.jpeg");

// Asks for a file through FileDialogHook, starting in ProgramDir when no folder is given. The
// callers take an empty result as no choice and leave their setting as it was.
QString choose(const QString& filter, const QString& folder)
{
    FileDialogRequest request;
    request.title = QStringLiteral("打开");
    request.filter = filter;
    request.folder = folder.isEmpty() ? ProgramDir : folder;
    return FileDialogHook(request);
}

// Gives the folder in which a file dialog should start for a stored path. The path is first
// resolved against ProgramDir, because settings may hold it relative to the program, and then the
// file name is cut off.
QString folderOf(const QString& stored)
{
    if (stored.isEmpty())
        return ProgramDir;
    return QFileInfo(zel::sys::nativePath(stored, ProgramDir)).absolutePath();
}

} // namespace

TfrmSysSet::TfrmSysSet(int pageSet, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    // The ini file object lives as long as the dialog: FormCreate, btnOkClick and btnCancelClick
    // all work through it, so it has to exist before FormCreate is called below.
    ini_ = std::make_unique<zel::text::IniFile>(settings::programFilePath());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // ---- 系统属性 ----
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    {
        auto* form = new QVBoxLayout(TabSheet1);
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(new QLabel(QStringLiteral("系统标题"), TabSheet1));
        Edit1 = new QLineEdit(TabSheet1);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        titleRow->addWidget(Edit1, 1);
        form->addLayout(titleRow);
        auto* grid = new QGridLayout;
        chkExit = check(QStringLiteral("退出提示(&E)"), "chkExit", TabSheet1);
        chkMutex = check(QStringLiteral("单个实例(&S)"), "chkMutex", TabSheet1);
        chkWebOpen = check(QStringLiteral("Web导航页(&W)"), "chkWebOpen", TabSheet1);
        chkUserList = check(QStringLiteral("登录列表(&U)"), "chkUserList", TabSheet1);
        chkUserCancel = check(QStringLiteral("登录不成功退出(&X)"), "chkUserCancel", TabSheet1);
        chkModifyPass = check(QStringLiteral("允许修改密码"), "chkModifyPass", TabSheet1);
        chkSplashUser = check(QStringLiteral("保存登录用户名(&P)"), "chkSplashUser", TabSheet1);
        QCheckBox* boxes[] = {chkExit, chkMutex, chkWebOpen, chkUserList, chkUserCancel, chkModifyPass, chkSplashUser};
        int i = 0;
        for (QCheckBox* c : boxes) {
            // Fills two columns row by row. The fourth box, with i = 3, lands in row 1, column 1,
            // and the seventh, with i = 6, stands alone in row 3, column 0.
            grid->addWidget(c, i / 2, i % 2);
            ++i;
        }
        form->addLayout(grid);
        auto* countRow = new QHBoxLayout;
        auto* countLabel = new QLabel(QStringLiteral("登录限制(&C)"), TabSheet1);
        countRow->addWidget(countLabel);
        LoginCount = new QSpinBox(TabSheet1);
        countLabel->setBuddy(LoginCount);
        LoginCount->setObjectName(QStringLiteral("LoginCount"));
        // The range has to be set before FormCreate calls setValue, because the spin box clamps to
        // it. A stored 50 is shown as 20 and a stored 0 as 1, and OK then writes the clamped
        // number.
        LoginCount->setRange(1, 20);
        countRow->addWidget(LoginCount);
        countRow->addStretch();
        form->addLayout(countRow);
        form->addStretch();
    }

    // ---- 界面风格 ----
    TabSheet8 = new QWidget;
    TabSheet8->setObjectName(QStringLiteral("TabSheet8"));
    {
        auto* form = new QFormLayout(TabSheet8);
        ComboBoxSKin = new QComboBox(TabSheet8);
        ComboBoxSKin->setObjectName(QStringLiteral("ComboBoxSKin"));
        // The captions count from 1 but the item index from 0, and the index is what gets stored:
        // 第3套 is item 2 and is saved as SkinID 2.
        for (int n = 1; n <= 10; ++n)
            ComboBoxSKin->addItem(QStringLiteral("第%1套").arg(n));
        form->addRow(QStringLiteral("皮肤"), ComboBoxSKin);
        ComboBox1 = new QComboBox(TabSheet8);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->addItems({QStringLiteral("Outlook风格"), QStringLiteral("Office 2000风格"),
                             QStringLiteral("ExplorerBar风格"), QStringLiteral("ExplorerBar XP风格")});
        auto* styleRow = new QHBoxLayout;
        styleRow->addWidget(ComboBox1, 1);
        auto* styleDefault = button(QStringLiteral("缺省"), TabSheet8);
        styleRow->addWidget(styleDefault);
        form->addRow(QStringLiteral("窗口风格"), styleRow);
        Panel9 = new QLabel(QStringLiteral("颜色"), TabSheet8);
        Panel9->setObjectName(QStringLiteral("Panel9"));
        // The label shows the title colour as its background. Without auto-fill, the palette's
        // Window colour set in FormCreate, Panel9Click and btnDefaultColorClick would not be
        // painted.
        Panel9->setAutoFillBackground(true);
        Panel9->setAlignment(Qt::AlignCenter);
        Panel9->setMinimumSize(80, 22);
        Panel9->setFrameShape(QFrame::Panel);
        Panel9->setCursor(Qt::PointingHandCursor);
        // A QLabel sends no clicked signal, so a mouse release on it reaches Panel9Click through
        // eventFilter.
        Panel9->installEventFilter(this);
        auto* colorRow = new QHBoxLayout;
        colorRow->addWidget(Panel9);
        auto* colorDefault = button(QStringLiteral("缺省"), TabSheet8);
        colorRow->addWidget(colorDefault);
        colorRow->addStretch();
        form->addRow(QStringLiteral("标题颜色"), colorRow);
        iconfilename = new QLineEdit(TabSheet8);
        iconfilename->setObjectName(QStringLiteral("iconfilename"));
        // Read-only, so within the dialog the path changes through btnIconClick alone, which first
        // checks that the file really yields an icon.
        iconfilename->setReadOnly(true);
        auto* iconRow = new QHBoxLayout;
        iconRow->addWidget(iconfilename, 1);
        auto* iconChoose = button(QStringLiteral("选择"), TabSheet8);
        iconRow->addWidget(iconChoose);
        form->addRow(QStringLiteral("程序图标"), iconRow);
        chkMenu = check(QStringLiteral("创建应用菜单"), "chkMenu", TabSheet8);
        chkAddress = check(QStringLiteral("显示地址栏"), "chkAddress", TabSheet8);
        form->addRow(chkMenu);
        form->addRow(chkAddress);
        connect(styleDefault, &QPushButton::clicked, this, [this] {
            RunGuarded([this] {
                if (frmMain)
                    frmMain->ApplyOutlookStyle(9);
            });
        });
        connect(colorDefault, &QPushButton::clicked, this, Guarded([this] { btnDefaultColorClick(); }));
        connect(iconChoose, &QPushButton::clicked, this, Guarded([this] { btnIconClick(); }));
    }

    // ---- 背景属性 ----
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    {
        auto* form = new QVBoxLayout(TabSheet2);
        ImageBack = picture("ImageBack", TabSheet2);
        ImageBack->installEventFilter(this);
        form->addWidget(ImageBack);
        auto* row = new QHBoxLayout;
        auto* change = button(QStringLiteral("更换"), TabSheet2);
        auto* def = button(QStringLiteral("默认"), TabSheet2);
        auto* clear = button(QStringLiteral("清除"), TabSheet2);
        auto* desktop = button(QStringLiteral("系统背景"), TabSheet2);
        desktop->setObjectName(QStringLiteral("btnBackSystem"));
        row->addWidget(change);
        row->addWidget(def);
        row->addWidget(clear);
        row->addWidget(desktop);
        row->addStretch();
        form->addLayout(row);
        auto* musicBox = new QGroupBox(QStringLiteral("背景音乐"), TabSheet2);
        auto* musicRow = new QHBoxLayout(musicBox);
        Edit5 = new QLineEdit(musicBox);
        Edit5->setObjectName(QStringLiteral("Edit5"));
        auto* musicChoose = button(QStringLiteral("选择"), musicBox);
        auto* musicClear = button(QStringLiteral("清除"), musicBox);
        musicRow->addWidget(Edit5, 1);
        musicRow->addWidget(musicChoose);
        musicRow->addWidget(musicClear);
        form->addWidget(musicBox);
        chkStartMusic = check(QStringLiteral("播放启动音乐(&C)"), "chkStartMusic", TabSheet2);
        chkRepeatMusic = check(QStringLiteral("音乐重复播放(&M)"), "chkRepeatMusic", TabSheet2);
        form->addWidget(chkStartMusic);
        form->addWidget(chkRepeatMusic);
        connect(change, &QPushButton::clicked, this, Guarded([this] { btnBackChangeClick(); }));
        connect(def, &QPushButton::clicked, this, Guarded([this] { btnBackDefaultClick(); }));
        connect(clear, &QPushButton::clicked, this, Guarded([this] { btnBackClearClick(); }));
        connect(desktop, &QPushButton::clicked, this, Guarded([this] { btnBackSystemClick(); }));
        connect(musicChoose, &QPushButton::clicked, this, Guarded([this] { btnMusicClick(); }));
        // Emptying the field is enough here: btnOkClick reads the music path straight from Edit5,
        // so no member needs resetting.
        connect(musicClear, &QPushButton::clicked, Edit5, &QLineEdit::clear);
    }

    // ---- 启动界面 ----
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    {
        auto* form = new QVBoxLayout(TabSheet3);
        ImageSplash = picture("ImageSplash", TabSheet3);
        ImageSplash->installEventFilter(this);
        form->addWidget(ImageSplash);
        chkSplash = check(QStringLiteral("显示启动界面(&D)"), "chkSplash", TabSheet3);
        form->addWidget(chkSplash);
        auto* size = new QHBoxLayout;
        size->addWidget(new QLabel(QStringLiteral("宽度"), TabSheet3));
        SplashWidth = new QSpinBox(TabSheet3);
        SplashWidth->setObjectName(QStringLiteral("SplashWidth"));
        // These limits also hold for ShowSplash in the preview. A stored width of 1000 becomes
        // 800, and a stored height of 100 becomes 200 in the box below.
        SplashWidth->setRange(200, 800);
        size->addWidget(SplashWidth);
        size->addWidget(new QLabel(QStringLiteral("高度"), TabSheet3));
        SplashHeight = new QSpinBox(TabSheet3);
        SplashHeight->setObjectName(QStringLiteral("SplashHeight"));
        SplashHeight->setRange(200, 600);
        size->addWidget(SplashHeight);
        size->addStretch();
        form->addLayout(size);
        auto* row = new QHBoxLayout;
        auto* change = button(QStringLiteral("更换"), TabSheet3);
        auto* def = button(QStringLiteral("默认"), TabSheet3);
        auto* preview = button(QStringLiteral("预览"), TabSheet3);
        auto* desktop = button(QStringLiteral("系统背景"), TabSheet3);
        desktop->setObjectName(QStringLiteral("btnSplashSystem"));
        row->addWidget(change);
        row->addWidget(def);
        row->addWidget(desktop);
        row->addWidget(preview);
        row->addStretch();
        form->addLayout(row);
        connect(change, &QPushButton::clicked, this, Guarded([this] { btnSplashChangeClick(); }));
        connect(def, &QPushButton::clicked, this, Guarded([this] { btnSplashDefaultClick(); }));
        connect(preview, &QPushButton::clicked, this, Guarded([this] { btnPreviewClick(); }));
        connect(desktop, &QPushButton::clicked, this, Guarded([this] { btnSplashSystemClick(); }));
    }

    // Page set 3 shows the start-up page alone, 2 the style page alone, and any other number all
    // four. addTab gives a page its parent, which the loop below uses to find the pages that were
    // not added.
    if (pageSet == 3) {
        PageControl1->addTab(TabSheet3, QStringLiteral("启动界面"));
    } else if (pageSet == 2) {
        PageControl1->addTab(TabSheet8, QStringLiteral("界面风格"));
    } else {
        PageControl1->addTab(TabSheet1, QStringLiteral("系统属性"));
        PageControl1->addTab(TabSheet8, QStringLiteral("界面风格"));
        PageControl1->addTab(TabSheet2, QStringLiteral("背景属性"));
        PageControl1->addTab(TabSheet3, QStringLiteral("启动界面"));
    }
    // The pages left out still own their controls: their values are written back as read.
    for (QWidget* page : {TabSheet1, TabSheet8, TabSheet2, TabSheet3})
        if (!page->parent())
            page->setParent(this), page->hide();

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(cancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(buttons);
    resize(520, 440);

    // Loads the values before the connections below are made. Those use activated and clicked,
    // which report user actions and not setCurrentIndex or setChecked, so filling the controls
    // does not apply a skin, style or menu change.
    FormCreate();

    connect(ComboBoxSKin, &QComboBox::activated, this, [this](int i) { RunGuarded([&] { ComboBoxSKinChange(i); }); });
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { RunGuarded([&] { ComboBox1Change(i); }); });
    connect(chkMenu, &QCheckBox::clicked, this, Guarded([this] { chkMenuClick(); }));
    connect(chkAddress, &QCheckBox::clicked, this, Guarded([this] { chkAddressClick(); }));
}

// Defined here, where IniFile is a complete type, as the smart pointer ini_ needs when it deletes
// the object.
TfrmSysSet::~TfrmSysSet() = default;

void TfrmSysSet::FormCreate()
{
    const zel::text::IniFile& ini = *ini_;
    PageControl1->setCurrentIndex(0);
    QString title;
    // The title comes from GetSystemTitle. If that throws, the copy in the ini file is used, and
    // SystemSettings.Title serves as its default, so the dialog still opens with a title.
    try {
        title = GetSystemTitle();
    } catch (const std::exception&) {
        title = ini.readString(QStringLiteral("Control"), QStringLiteral("AppTitle"), SystemSettings.Title);
    }
    Edit1->setText(title);
    // Level 0 may edit the title. For other levels the field is read-only, so the text that
    // btnOkClick later writes to the ini file is the one loaded here.
    if (session().UserLevel != 0) {
        Edit1->setReadOnly(true);
        Edit1->setToolTip(QStringLiteral("系统管理员可以修改程序应用标题"));
    }
    backgroundPict_ = ini.readString(QStringLiteral("Application"), QStringLiteral("BackgroundPict"));
    chkExit->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("Exit"), true));
    chkRepeatMusic->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("RepeatMusic"), false));
    chkStartMusic->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("StartMusic"), false));
    chkMutex->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("Mutex"), true));
    chkWebOpen->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("WebOpen"), true));
    // No control on the pages shows this flag. It is kept in a member so that btnOkClick writes
    // back the value that was read.
    navigatorValue_ = ini.readBool(QStringLiteral("Control"), QStringLiteral("Navigator"), false);
    chkUserList->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("UserList"), true));
    chkUserCancel->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("UserCancel"), false));
    LoginCount->setValue(ini.readInteger(QStringLiteral("Control"), QStringLiteral("LoginCount"), 3));
    chkModifyPass->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("modifypass"), true));
    chkSplash->setChecked(ini.readBool(QStringLiteral("Splash"), QStringLiteral("Display"), true));
    SplashWidth->setValue(ini.readInteger(QStringLiteral("Splash"), QStringLiteral("Width"), 450));
    SplashHeight->setValue(ini.readInteger(QStringLiteral("Splash"), QStringLiteral("Height"), 300));
    splashFile_ = ini.readString(QStringLiteral("Splash"), QStringLiteral("FileName"));
    chkSplashUser->setChecked(ini.readBool(QStringLiteral("Splash"), QStringLiteral("UserName"), true));
    iconfilename->setText(ini.readString(QStringLiteral("Control"), QStringLiteral("icon")));
    // Takes the colour the navigator shows now and not the ini entry. Without a main window or
    // navigator bar the QColor stays invalid, and the default blue takes its place.
    titleColor_ = frmMain && frmMain->mxOutlookBarPro ? frmMain->mxOutlookBarPro->navigatorColor() : QColor();
    if (!titleColor_.isValid())
        titleColor_ = DefaultTitleColor();
    QPalette pal = Panel9->palette();
    pal.setColor(QPalette::Window, titleColor_);
    Panel9->setPalette(pal);
    chkMenu->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("menu"), false));
    // The stored style number is not the item index: it is translated here, and storedStyleForItem
    // translates it back when OK saves it.
    ComboBox1->setCurrentIndex(
        skins::styleItemForStoredStyle(ini.readInteger(QStringLiteral("OutLook"), QStringLiteral("style"), 0)));
    chkAddress->setChecked(ini.readBool(QStringLiteral("Control"), QStringLiteral("address"), true));
    Edit5->setText(ini.readString(QStringLiteral("Control"), QStringLiteral("music")));
    const int skin = ini.readInteger(QStringLiteral("vobn"), QStringLiteral("SkinID"), 0);
    // A number outside the list falls back to the first item. With ten skins 0 to 9 are accepted,
    // while -1 and 12 both select item 0.
    ComboBoxSKin->setCurrentIndex(skin >= 0 && skin < ComboBoxSKin->count() ? skin : 0);
    showBackground();
    showSplashPicture();
}

void TfrmSysSet::showBackground()
{
    showPicture(ImageBack, backgroundPict_.isEmpty() ? QString() : zel::sys::nativePath(backgroundPict_, ProgramDir));
}

// Resolves the stored name for the preview but shows it unresolved as the tooltip, so the user
// sees the text as it is kept in splashFile_.
void TfrmSysSet::showSplashPicture()
{
    const QString file = splashFile_.isEmpty() ? QString() : zel::sys::nativePath(splashFile_, ProgramDir);
    showPicture(ImageSplash, file);
    ImageSplash->setToolTip(splashFile_);
}

// Turns mouse events on labels into actions: a release on the colour box opens the colour chooser,
// a double click on a preview opens its file dialog. Returning true ends the event there; the rest
// goes on to QDialog.
bool TfrmSysSet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == Panel9) {
        RunGuarded([this] { Panel9Click(); });
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ImageBack) {
            RunGuarded([this] { btnBackChangeClick(); });
            return true;
        }
        if (watched == ImageSplash) {
            RunGuarded([this] { btnSplashChangeClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSysSet::ComboBoxSKinChange(int index)
{
    skins::applySkin(skins::skinForNumber(index));
}

// Applies the chosen style to the main window at once. For items 2 and 3, the two ExplorerBar
// styles, titleColor_ is applied after the style so that the colour in the box is the last one
// set.
void TfrmSysSet::ComboBox1Change(int index)
{
    if (!frmMain)
        return;
    frmMain->ApplyOutlookStyle(skins::storedStyleForItem(index));
    if (index == 2 || index == 3)
        frmMain->ApplyNavigatorColor(titleColor_);
}

void TfrmSysSet::Panel9Click()
{
    // The main window's colour chooser applies the colour to the navigator; the box takes it.
    if (!frmMain || !frmMain->Panel9Click())
        return;
    // Read after Panel9Click of the main window has returned true; on false the colour box and
    // both members stay as they were. colorChanged_ tells btnOkClick to write the colour, which
    // otherwise leaves the "color" entry untouched.
    titleColor_ = frmMain->ColorDialog1Color;
    colorChanged_ = true;
    QPalette pal = Panel9->palette();
    pal.setColor(QPalette::Window, titleColor_);
    Panel9->setPalette(pal);
    if (ComboBox1->currentIndex() == 2 || ComboBox1->currentIndex() == 3)
        frmMain->ApplyNavigatorColor(titleColor_);
}

void TfrmSysSet::btnDefaultColorClick()
{
    // Headers from white to the default blue, the ground from a deep blue to white; the colour
    // counts as not chosen.
    titleColor_ = DefaultTitleColor();
    QPalette pal = Panel9->palette();
    pal.setColor(QPalette::Window, titleColor_);
    Panel9->setPalette(pal);
    if (frmMain && frmMain->mxOutlookBarPro)
        frmMain->mxOutlookBarPro->setNavigatorColors(titleColor_, zel::text::colorFromDelphi(0x9F4406));
}

void TfrmSysSet::btnIconClick()
{
    const QString file = choose(QStringLiteral("Icons (*.ico)|*.ico"), folderOf(iconfilename->text()));
    if (file.isEmpty())
        return;
    // QIcon can be non-null for a file it cannot decode, since it loads lazily. The list of
    // available sizes is therefore checked too, before the application icon is replaced.
    const QIcon icon(file);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return; // a file that is no icon leaves icon and path as they were
    QApplication::setWindowIcon(icon);
    // The icon is already in use at this point; the path in the field is what OK saves, in the
    // form storedPath gives relative to ProgramDir.
    iconfilename->setText(zel::sys::storedPath(file, ProgramDir));
}

// Applies the menu choice to the main window at once and does nothing while its menu bars are
// missing. When the classic menu does not hold the navigator's menus, MainMenu1 keeps its present
// state. That is asked with isHidden, because isVisible would also be false for a bar whose window
// is not on screen.
void TfrmSysSet::chkMenuClick()
{
    if (!frmMain || !frmMain->ActionMainMenuBar1 || !frmMain->MainMenu1)
        return;
    // "创建应用菜单" shows the command menus in place of the navigator's classic menu; unchecked,
    // the classic menu comes back when it holds the navigator's menus (more than the file menu
    // and one other), else the command menus stay.
    if (chkMenu->isChecked())
        frmMain->ShowMenuRows(false, true);
    else if (!frmMain->WindowMenuHoldsNavigator())
        frmMain->ShowMenuRows(!frmMain->MainMenu1->isHidden(), true);
    else
        frmMain->ShowMenuRows(true, false);
}

void TfrmSysSet::chkAddressClick()
{
    if (frmMain && frmMain->ToolBar2)
        frmMain->ToolBar2->setVisible(chkAddress->isChecked());
}

void TfrmSysSet::btnBackChangeClick()
{
    const QString file = choose(PictureFilter, folderOf(backgroundPict_));
    if (file.isEmpty())
        return;
    // Changes the member and the preview; the ini file gets the new path when btnOkClick runs.
    backgroundPict_ = file;
    showBackground();
}

void TfrmSysSet::btnBackDefaultClick()
{
    backgroundPict_ = zel::sys::joinPath(ProgramDir, QStringLiteral("picture\\zel2000bg.bmp"));
    showBackground();
}

void TfrmSysSet::btnBackClearClick()
{
    // With the path empty, btnOkClick writes an empty BackgroundPict entry, and showBackground
    // would clear the preview as well.
    backgroundPict_.clear();
    ImageBack->clear();
}

namespace {

// The desktop's wallpaper; empty, with the reason said, when it has none.
QString desktopPicture()
{
    // The message is shown here, so btnBackSystemClick and btnSplashSystemClick just return on an
    // empty path and keep their current picture.
    const zel::sys::DesktopWallpaperResult wallpaper = zel::sys::DesktopWallpaper();
    if (wallpaper.path.isEmpty())
        ShowMessageBox(wallpaper.reason + QStringLiteral("图片没有改变。"), MessageIcon::Information);
    return wallpaper.path;
}

} // namespace

void TfrmSysSet::btnBackSystemClick()
{
    const QString file = desktopPicture();
    if (file.isEmpty())
        return;
    backgroundPict_ = file;
    showBackground();
}

void TfrmSysSet::btnSplashSystemClick()
{
    const QString file = desktopPicture();
    if (file.isEmpty())
        return;
    splashFile_ = zel::sys::storedPath(file, ProgramDir);
    showSplashPicture();
}

void TfrmSysSet::btnMusicClick()
{
    const QString file = choose(QStringLiteral("声音文件 (*.wav)|*.wav|*.mp3|*.mp3"), folderOf(Edit5->text()));
    // An empty result keeps the text of Edit5, which the user may also type into directly.
    if (!file.isEmpty())
        Edit5->setText(zel::sys::storedPath(file, ProgramDir));
}

void TfrmSysSet::btnSplashChangeClick()
{
    const QString file = choose(PictureFilter, folderOf(splashFile_));
    if (file.isEmpty())
        return;
    splashFile_ = zel::sys::storedPath(file, ProgramDir);
    showSplashPicture();
}

void TfrmSysSet::btnSplashDefaultClick()
{
    // Uses the same scaling as showPicture: 450x300 becomes 225x150 in the 240x150 box. The size
    // fields take the 450 and 300 that FormCreate uses as defaults.
    ImageSplash->setPixmap(DefaultSplashPicture(QSize(450, 300))
                               .scaled(ImageSplash->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    SplashWidth->setValue(450);
    SplashHeight->setValue(300);
}

void TfrmSysSet::btnPreviewClick()
{
    // The size fields are spin boxes: always whole numbers in range, so the dialog never stays hidden.
    // QDialog::hide() would end the dialog's own exec() and leave it shown without its modal loop;
    // the plain widget visibility hides and shows the window while the dialog stays open.
    QWidget::setVisible(false);
    // The preview uses the values now in the dialog, saved or not. An empty name makes ShowSplash
    // use the built-in picture. ShowSplash returns after the splash has closed, so the dialog
    // comes back after it and not on top of it.
    const QString file = splashFile_.isEmpty() ? QString() : zel::sys::nativePath(splashFile_, ProgramDir);
    ShowSplash(SplashWidth->value(), SplashHeight->value(), file);
    QWidget::setVisible(true);
}

// Saves every setting, including those on pages that were not shown. The title and the exit prompt
// also go into SystemSettings, so the running program has them without reading the file again.
void TfrmSysSet::btnOkClick()
{
    zel::text::IniFile& ini = *ini_;
    SystemSettings.Title = Edit1->text();
    SystemSettings.ConfirmExit = chkExit->isChecked();
    const QString control = QStringLiteral("Control");
    bool ok = true;
    // The three helpers collect the results in ok. &= does not short-circuit, so a failed write
    // does not stop the later ones, and one message after the last write covers them all.
    auto b = [&](const QString& section, const char* key, bool v) {
        ok &= ini.writeBool(section, QString::fromLatin1(key), v);
    };
    auto s = [&](const QString& section, const char* key, const QString& v) {
        ok &= ini.writeString(section, QString::fromLatin1(key), v);
    };
    auto n = [&](const QString& section, const char* key, int v) {
        ok &= ini.writeInteger(section, QString::fromLatin1(key), v);
    };
    s(control, "AppTitle", Edit1->text());
    s(QStringLiteral("Application"), "BackgroundPict", backgroundPict_);
    b(control, "Exit", chkExit->isChecked());
    b(control, "RepeatMusic", chkRepeatMusic->isChecked());
    b(control, "StartMusic", chkStartMusic->isChecked());
    b(control, "Mutex", chkMutex->isChecked());
    b(control, "WebOpen", chkWebOpen->isChecked());
    b(control, "Navigator", navigatorValue_);
    b(control, "UserList", chkUserList->isChecked());
    b(control, "UserCancel", chkUserCancel->isChecked());
    n(control, "LoginCount", LoginCount->value());
    b(control, "modifypass", chkModifyPass->isChecked());
    const QString splash = QStringLiteral("Splash");
    b(splash, "Display", chkSplash->isChecked());
    n(splash, "Width", SplashWidth->value());
    n(splash, "Height", SplashHeight->value());
    const bool splashExists = !splashFile_.isEmpty()
        && QFileInfo(zel::sys::nativePath(splashFile_, ProgramDir)).isFile();
    // A splash file that does not exist is stored as an empty name.
    s(splash, "FileName", splashExists ? splashFile_ : QString());
    b(splash, "UserName", chkSplashUser->isChecked());
    // Unlike the splash name, an icon path that is empty or names no file is not written, so the
    // entry already in the ini file stays.
    const QString icon = iconfilename->text();
    if (!icon.isEmpty() && QFileInfo(zel::sys::nativePath(icon, ProgramDir)).isFile())
        s(control, "icon", icon);
    if (colorChanged_) {
        n(control, "color", int(zel::text::colorToDelphi(titleColor_)));
        if (frmMain)
            frmMain->ApplyNavigatorColor(titleColor_);
    }
    b(control, "menu", chkMenu->isChecked());
    n(QStringLiteral("OutLook"), "style", skins::storedStyleForItem(ComboBox1->currentIndex()));
    b(control, "address", chkAddress->isChecked());
    s(control, "music", Edit5->text());
    // The level is tested first, so SetSystemTitle is called for level 0 alone. A failure there
    // gives a warning of its own and does not touch ok, which stands for the ini file.
    if (session().UserLevel == 0 && !SetSystemTitle(Edit1->text()))
        ShowMessageBox(QStringLiteral("系统标题未能保存到资源库。"), MessageIcon::Warning);
    n(QStringLiteral("vobn"), "SkinID", ComboBoxSKin->currentIndex());
    if (!ok)
        ShowMessageBox(QStringLiteral("设置文件") + ini.fileName() + QStringLiteral("无法写入，部分设置未能保存。"),
                       MessageIcon::Error);
    // The dialog closes as accepted even after a failed write; the user has been told by then, and
    // the entries that could be written remain.
    accept();
}

void TfrmSysSet::btnCancelClick()
{
    // ComboBoxSKinChange applies skins at once without writing the number, so the ini file still
    // tells which skin was saved, and that one is applied again.
    const int stored = ini_->readInteger(QStringLiteral("vobn"), QStringLiteral("SkinID"), 1);
    skins::applySkin(skins::skinForNumber(stored));
    reject();
}

// Runs the dialog modally and returns true when it was closed with 确定; 取消 and Escape both give
// false. pageSet goes straight to the constructor.
bool ShowSystemSettings(int pageSet)
{
    TfrmSysSet dialog(pageSet);
    return dialog.exec() == QDialog::Accepted;
}
