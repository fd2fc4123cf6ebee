/*
 * Checks a user's old password, compares the two entries of the new one and stores it. The
 * constructor builds the widgets, connects the buttons and ends with FormCreate, which empties the
 * new-password fields. The opener has to fill lblUsername before 确定 is clicked, because btnOkClick
 * takes the user from that label. A wrong password, a mismatch or a database error shows a message
 * and returns with the dialog still open; accept() is reached after the new password has been
 * stored.
 */
#include "shell/TfrmPassword.h"

#include "library/core/Messages.h"
#include "library/directory/Users.h"
#include "platform/db/DbTypes.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace zel;

namespace {

QLineEdit* passwordEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TfrmPassword::TfrmPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("更改密码"));
    // CustomizeWindowHint turns off the default title bar buttons and WindowTitleHint brings back
    // the caption, so the user leaves through the two buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    imgKey = new QLabel(this);
    imgKey->setObjectName(QStringLiteral("imgKey"));
    imgKey->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    Label1 = label(QStringLiteral("更改密码:"), "Label1", this);
    lblUsername = label(QString(), "lblUsername", this);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    Label4 = label(QStringLiteral("旧密码(&O):"), "Label4", this);
    OldPassword = passwordEdit("OldPassword", this);
    Label2 = label(QStringLiteral("新密码(&P):"), "Label2", this);
    edtPassword1 = passwordEdit("edtPassword1", this);
    Label3 = label(QStringLiteral("确认新密码(&C):"), "Label3", this);
    edtPassword2 = passwordEdit("edtPassword2", this);
    // The & in a label works as a shortcut through its buddy: Alt+O goes to OldPassword, Alt+P to
    // edtPassword1 and Alt+C to edtPassword2. Without a buddy the & would be shown as plain text.
    Label4->setBuddy(OldPassword);
    Label2->setBuddy(edtPassword1);
    Label3->setBuddy(edtPassword2);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* head = new QHBoxLayout;
    head->addWidget(imgKey);
    head->addWidget(Label1);
    head->addWidget(lblUsername, 1);
    auto* fields = new QGridLayout;
    fields->addWidget(Label4, 0, 0);
    fields->addWidget(OldPassword, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(edtPassword1, 1, 1);
    fields->addWidget(Label3, 2, 0);
    fields->addWidget(edtPassword2, 2, 1);
    fields->setColumnMinimumWidth(1, 160);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Bevel1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmPassword::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPassword::btnCancelClick);

    // Must come after the edit fields are created, since FormCreate clears them through pointers
    // that start as null.
    FormCreate();
}

void TfrmPassword::FormCreate()
{
    edtPassword1->clear();
    edtPassword2->clear();
}

void TfrmPassword::btnOkClick()
{
    const QString user = lblUsername->text();
    // The old password is checked without touching the login state.
    if (!VerifyPassword(user, OldPassword->text())) {
        ShowMessageBox(QStringLiteral("密码不正确，请重新输入密码。密码的字母必须使用正确的大小写。"
                                      "请确定是否因为疏忽而按下了Caps Lock"),
                       MessageIcon::Error, QStringLiteral("应用已琐定"));
        WriteLog(QStringLiteral("更改密码"), QStringLiteral("失败"));
        return;
    }
    // The comparison is exact, so "Abc" and "abc" do not match. Both new fields are emptied
    // because masked text does not show which one was mistyped; OldPassword keeps its text.
    if (edtPassword1->text() != edtPassword2->text()) {
        ShowMessageBox(QStringLiteral("您输入的密码不匹配。请在两个文本框中输入新密码。"), MessageIcon::Warning);
        edtPassword1->clear();
        edtPassword2->clear();
        edtPassword1->setFocus();
        return;
    }

    // Override cursors form a stack, so each way out pops this one once: the catch block for a
    // DbError, the line after the try for success. Popping before ShowMessageBox lets the message
    // appear with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        SetUserPassword(user, edtPassword1->text());
    } catch (const zel::db::DbError& e) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(e.message(), MessageIcon::Error);
        return;
    }
    QApplication::restoreOverrideCursor();
    ShowMessageBox(QStringLiteral("【") + user + QStringLiteral("】密码修改成功!"), MessageIcon::Information);
    WriteLog(QStringLiteral("更改密码"), QStringLiteral("成功"));
    accept();
}

void TfrmPassword::btnCancelClick()
{
    reject();
}
