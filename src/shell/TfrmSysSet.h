#pragma once
// The system settings dialog "系统设置": the program settings of "ini\zel2000.ini". Skin, outlook
// style, navigator colour, icon, menu kind and address bar are previewed on the main window at
// once; the file is written only by "确定".

#include <QColor>
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
namespace zel::text {
class IniFile;
}

class TfrmSysSet : public QDialog {
    Q_OBJECT
public:
    // pageSet 3: only "启动界面"; 2: only "界面风格"; anything else: all four pages.
    explicit TfrmSysSet(int pageSet = 0, QWidget* parent = nullptr);
    ~TfrmSysSet() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // 系统属性
    QWidget* TabSheet8; // 界面风格
    QWidget* TabSheet2; // 背景属性
    QWidget* TabSheet3; // 启动界面

    QLineEdit* Edit1; // the system title
    QCheckBox* chkExit;
    QCheckBox* chkRepeatMusic;
    QCheckBox* chkStartMusic;
    QCheckBox* chkMutex;
    QCheckBox* chkWebOpen;
    QCheckBox* chkUserList;
    QCheckBox* chkUserCancel;
    QSpinBox* LoginCount;
    QCheckBox* chkModifyPass;
    QCheckBox* chkSplash;
    QSpinBox* SplashWidth;
    QSpinBox* SplashHeight;
    QCheckBox* chkSplashUser;
    QLineEdit* iconfilename;
    QLabel* Panel9; // title colour
    QCheckBox* chkMenu;
    QComboBox* ComboBox1; // window style
    QCheckBox* chkAddress;
    QLineEdit* Edit5; // music
    QComboBox* ComboBoxSKin;
    QLabel* ImageBack;   // background picture
    QLabel* ImageSplash; // start-up picture

    QString backgroundPict() const { return backgroundPict_; }
    QString splashFile() const { return splashFile_; }

public slots:
    void btnOkClick();
    void btnCancelClick();
    void ComboBoxSKinChange(int index);
    void ComboBox1Change(int index);
    void Panel9Click();
    void btnDefaultColorClick();
    void btnIconClick();
    void chkMenuClick();
    void chkAddressClick();
    void btnBackChangeClick();
    void btnBackDefaultClick();
    void btnBackClearClick();
    // The two "系统背景": the desktop's wallpaper becomes the background or start-up picture;
    // without one, a message and nothing changes.
    void btnBackSystemClick();
    void btnSplashSystemClick();
    void btnMusicClick();
    void btnSplashChangeClick();
    void btnSplashDefaultClick();
    void btnPreviewClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void showBackground();
    void showSplashPicture();
    std::unique_ptr<zel::text::IniFile> ini_;
    QString backgroundPict_;
    QString splashFile_;
    QColor titleColor_;
    bool colorChanged_ = false;
    bool navigatorValue_ = false;
};
