#pragma once
// The composer "消息发送": title, content and an optional attached file, to every user ("全部")
// or to the users and departments chosen in the recipient chooser ("设置").

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TfrmpubInform : public QDialog {
    Q_OBJECT
public:
    explicit TfrmpubInform(QWidget* parent = nullptr);

    QLineEdit* edtSender = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbChoose = nullptr;
    QLineEdit* edtTitle = nullptr;
    QPlainTextEdit* memContent = nullptr;
    QLineEdit* edtAttach = nullptr;
    QPushButton* btnAttach = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;

    // The chooser's result list of the last confirmed choice.
    QStringList chosen;

    void rbChooseClick();
    void btnAttachClick();
    void btnSendClick();
};
