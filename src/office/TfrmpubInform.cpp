/*
 * Collects one message from the current user and hands it to SendMessage. Who receives it is
 * decided by two things that are read together only on sending: the radio button chooses between
 * everybody and a choice, and chosen keeps the last confirmed choice. Sending checks the input,
 * asks for confirmation and then sends; the dialog closes as accepted only when SendMessage
 * returns without refusing.
 */
#include "office/TfrmpubInform.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "office/TfrmRecord.h"
#include "office/UserMessages.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace zel;

TfrmpubInform::TfrmpubInform(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmpubInform"));
    setWindowTitle(QStringLiteral("消息发送"));
    resize(560, 460);

    edtSender = new QLineEdit(session().CurrentUserName, this);
    edtSender->setObjectName(QStringLiteral("edtSender"));
    edtSender->setReadOnly(true);
    // Painted in the window colour so that the field looks as fixed as it is; btnSendClick takes
    // the sender from this text.
    QPalette p = edtSender->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    edtSender->setPalette(p);

    rbAll = new QRadioButton(QStringLiteral("全部"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbChoose = new QRadioButton(QStringLiteral("设置"), this);
    rbChoose->setObjectName(QStringLiteral("rbChoose"));
    auto* group = new QButtonGroup(this);
    group->addButton(rbAll);
    group->addButton(rbChoose);

    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtTitle->setMaxLength(40);
    memContent = new QPlainTextEdit(this);
    memContent->setObjectName(QStringLiteral("memContent"));
    edtAttach = new QLineEdit(this);
    edtAttach->setObjectName(QStringLiteral("edtAttach"));
    btnAttach = officeui::button(QStringLiteral("添加(&A)"), "btnAttach", this);
    btnSend = officeui::button(QStringLiteral("发消息"), "btnSend", this, QStringLiteral("发送消息"));
    btnCancel = officeui::button(QStringLiteral("取消发送"), "btnCancel", this);

    auto* recipients = new QHBoxLayout;
    recipients->addWidget(rbAll);
    recipients->addWidget(rbChoose);
    recipients->addStretch(1);
    auto* attach = new QHBoxLayout;
    attach->addWidget(edtAttach, 1);
    attach->addWidget(btnAttach);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("发送人"), edtSender);
    form->addRow(QStringLiteral("接受对象"), recipients);
    form->addRow(QStringLiteral("标题"), edtTitle);
    form->addRow(QStringLiteral("内容"), memContent);
    form->addRow(QStringLiteral("附件"), attach);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);

    // Qt would otherwise give the first focus to the first control in tab order, the read-only
    // sender.
    edtTitle->setFocus();

    // Connected to clicked, not toggled, so a second click on the selected button opens the
    // chooser again to change the choice.
    connect(rbChoose, &QRadioButton::clicked, this, Guarded([this] { rbChooseClick(); }));
    connect(btnAttach, &QPushButton::clicked, this, Guarded([this] { btnAttachClick(); }));
    connect(btnSend, &QPushButton::clicked, this, Guarded([this] { btnSendClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Works on a copy, and only a confirmed chooser replaces chosen. After a cancel the button stays
// selected with the earlier list, and if that is empty CheckOutgoingMessage refuses the message.
void TfrmpubInform::rbChooseClick()
{
    QStringList list = chosen;
    if (PickUsersAndGroups(list, false))
        chosen = list;
}

void TfrmpubInform::btnAttachClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), edtAttach->text());
    // A cancelled file dialog returns an empty string, and the path already entered stays.
    if (!file.isEmpty())
        edtAttach->setText(QDir::toNativeSeparators(file));
}

void TfrmpubInform::btnSendClick()
{
    OutgoingMessage message;
    message.title = edtTitle->text();
    message.content = memContent->toPlainText();
    message.sender = edtSender->text();
    message.everyone = rbAll->isChecked();
    message.chosen = chosen;
    // Blanks alone become an empty path, which means no attachment.
    message.attachmentPath = QDir::fromNativeSeparators(edtAttach->text().trimmed());
    if (const std::optional<QString> problem = CheckOutgoingMessage(message)) {
        ShowMessageBox(*problem, MessageIcon::Information);
        if (message.title.trimmed().isEmpty())
            edtTitle->setFocus();
        else if (message.content.trimmed().isEmpty())
            memContent->setFocus();
        return;
    }
    if (!officeui::askYesNo(QStringLiteral("确定要发送吗？"), QStringLiteral("系统提示"), this))
        return;
    try {
        // SendMessage repeats the checks, since the file or the departments may have changed while
        // the question was open; a refusal leaves the dialog and its text in place.
        SendMessage(message);
    } catch (const MessageRefused& refused) {
        ShowMessageBox(refused.reason(), MessageIcon::Information);
        return;
    }
    accept();
}

void ShowMessageComposer()
{
    TfrmpubInform dialog;
    dialog.exec();
}
