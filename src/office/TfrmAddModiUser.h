#pragma once
// The user editor "新添用户": adds a user, or changes the user selected in the open user manager
// (frmUserManger). The login id of an existing user is not changed here.

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int UserEditorAdd = 3;
inline constexpr int UserEditorChange = 2;
inline constexpr int UserEditorSaved = 1;

// The editor's mode while it is open (UserEditorAdd or UserEditorChange); UserEditorSaved after a
// successful save.
extern int UserEditorMode;

class TfrmAddModiUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddModiUser(int mode, QWidget* parent = nullptr);

    QLineEdit* edtUserID = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QComboBox* cmbLevel = nullptr;
    QComboBox* cmbState = nullptr;
    QComboBox* ComboBox1 = nullptr; // departments
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();

private:
    void copyManagerRow();

    qint64 id_ = 0;
    QString shownPassword_;
    QByteArray storedPassword_;
};

// Shows the editor modally in the mode; the change mode needs the open user manager.
void ShowUserEditor(int mode);
