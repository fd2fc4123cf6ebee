/*
 * Asks whether to leave the program and offers a backup first. Exit and cancel close the dialog
 * with their own result, while the backup button leaves it open for a further choice. Whatever the
 * way out, done first runs a backup if one is due, and ShowExitPrompt then turns the result into
 * yes or no.
 */
#include "shell/TfrmExit.h"

#include "library/core/Messages.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/FileUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace zel;

TfrmExit::TfrmExit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExit"));
    setWindowTitle(QStringLiteral("退出提醒"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    Label1 = new QLabel(QStringLiteral("确定要退出本系统吗？请您选择："), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogYesButton), QStringLiteral("退出(&Y)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("退出系统"));
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("备份(&B)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("备份系统数据库文件"));
    // Backup is the default button; turning off autoDefault on the other two keeps them from
    // taking that role when they get the focus.
    BitBtn2->setDefault(true);
    QPalette red = BitBtn2->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    BitBtn2->setPalette(red);
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogNoButton), QStringLiteral("取消(&N)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setToolTip(QStringLiteral("取消退出"));
    BitBtn3->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(ResultExit); });
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmExit::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { done(ResultAbort); });

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addSpacing(12);
    top->addWidget(Label1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // sizeHint depends on the filled layouts, so the size can be fixed only after everything has
    // been added.
    setFixedSize(sizeHint());
}

// Stamps the date only when BackupLibraryAs returns true; otherwise the date stays as it was.
void TfrmExit::BitBtn2Click()
{
    if (BackupLibraryAs())
        StampBackupDate();
}

void TfrmExit::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// Runs on cancel as well as on exit. A FileError or a false result skips the stamp, and the error
// message does not keep the dialog from closing, since done carries on afterwards.
void TfrmExit::FormClose()
{
    if (!BackupIsDue())
        return;
    try {
        if (BackupLibraryToFolder())
            StampBackupDate();
    } catch (const FileError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
}

bool ShowExitPrompt()
{
    TfrmExit form;
    return form.exec() == TfrmExit::ResultExit;
}
