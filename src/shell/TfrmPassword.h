#pragma once
// The change-password dialog "更改密码": the old password of the user, then the new one twice.
// The new password is stored in the XOR form; the old one may be in either form.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

class TfrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* lblUsername = nullptr; // the login id, set by the opener
    QLabel* Label4 = nullptr;
    QLineEdit* OldPassword = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtPassword1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* edtPassword2 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* imgKey = nullptr;
    QFrame* Bevel1 = nullptr;

public Q_SLOTS:
    void btnOkClick();
    void btnCancelClick();

protected:
    void FormCreate();
};
