#pragma once
// The login dialog "用户登录"; for the lock command it is the unlock dialog of the logged-in user,
// which only a correct password closes.

#include <QDialog>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace zel::text {
class IniFile;
}

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // unlock: the unlock dialog of the lock command instead of the login.
    explicit TfrmLogin(bool unlock = false, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    // True after a successful login or unlock.
    bool LoggedIn = false;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr; // the login picture
    QLabel* Image2 = nullptr; // the locked picture
    QLineEdit* UName = nullptr;
    QComboBox* ComboUser = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnPass = nullptr;

    int failureCount() const { return failures_; }

public Q_SLOTS:
    void btnOkClick();
    void btnCancelClick();
    void btnPassClick();
    void ComboUserChange(int index);
    // Escape: the cancel button in a login, nothing while unlocking.
    void reject() override;

protected:
    void FormCreate();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool userListShown() const;

    std::unique_ptr<zel::text::IniFile> ini_;
    int failures_ = 0;
    bool locked_ = false;
};
