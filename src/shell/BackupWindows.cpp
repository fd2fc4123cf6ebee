/*
 * Builds two dialogs around the library file: one backs it up or restores it, the other imports
 * and exports system files. The copying itself is done by the library's maintenance functions; the
 * code here gathers the input, asks and reports. Backup and restore both pass FileBackupRefused
 * first, so a library on a PostgreSQL server gets a message instead. After a restore the dialog
 * closes and RestoreDoneHook runs, which by default ends the program.
 */
#include "shell/BackupWindows.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/maintenance/LibraryExchange.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "shell/LaunchRules.h"
#include "shell/ShellWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

// QCoreApplication::exit only tells the event loop to stop and then returns, so code after a call
// of this hook still runs.
std::function<void()> RestoreDoneHook = [] { QCoreApplication::exit(0); };
// The active window is looked up when the question is asked, so the box belongs to the dialog then
// in front. Any result other than Yes counts as a no.
std::function<bool(const QString&)> BackupQuestionHook = [](const QString& text) {
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("系统提示"), text,
                                 QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
};

bool FileBackupRefused()
{
    // The order matters: DModule may be null and is tested before its connection is used. Without
    // an open connection the answer is false and no message appears, so the caller carries on.
    if (!DModule || !DModule->ADOConnection->isOpen()
        || DModule->ADOConnection->kind() != zel::db::BackendKind::PostgresServer)
        return false;
    ShowMessageBox(LaunchMessageText(LaunchMessage::M4Server), MessageIcon::Information);
    return true;
}

// Builds both pages and connects the buttons. Widgets and layouts end up owned by the dialog
// through their parents, so nothing is deleted by hand.
Tfrmbfhf::Tfrmbfhf(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbfhf"));
    setWindowTitle(QStringLiteral("数据备份/恢复"));
    resize(520, 300);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("数据库备份与恢复"), this), 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    head->addWidget(close);
    layout->addLayout(head);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages, 1);

    auto* backupPage = new QWidget(pages);
    auto* b = new QVBoxLayout(backupPage);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("缺省目录："), backupPage));
    Edit1 = new QLineEdit(ProgramDir + QStringLiteral("backup/"), backupPage);
    row1->addWidget(Edit1, 1);
    b->addLayout(row1);
    b->addWidget(new QLabel(QStringLiteral("备份当前的库文件到指定的目录！"), backupPage));
    btnBackup = new QPushButton(QStringLiteral("开始备份"), backupPage);
    b->addWidget(btnBackup, 0, Qt::AlignRight);
    b->addStretch();
    pages->addTab(backupPage, QStringLiteral("数据备份"));

    auto* restorePage = new QWidget(pages);
    auto* r = new QVBoxLayout(restorePage);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("恢复文件："), restorePage));
    Edit2 = new QLineEdit(restorePage);
    row2->addWidget(Edit2, 1);
    auto* choose = new QToolButton(restorePage);
    choose->setText(QStringLiteral("..."));
    choose->setToolTip(QStringLiteral("选择待恢复的数据库文件"));
    row2->addWidget(choose);
    r->addLayout(row2);
    r->addWidget(new QLabel(QStringLiteral("用备份的库文件替换当前的库文件！"), restorePage));
    btnRestore = new QPushButton(QStringLiteral("开始恢复"), restorePage);
    r->addWidget(btnRestore, 0, Qt::AlignRight);
    r->addStretch();
    pages->addTab(restorePage, QStringLiteral("数据恢复"));

    auto* status = new QStatusBar(this);
    // The path is read once, while the window is built. The tooltip repeats it for when the bar is
    // too narrow to show it whole.
    status->showMessage(LibraryFilePath());
    status->setToolTip(LibraryFilePath());
    layout->addWidget(status);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The server check runs at each click, not when the window is built, so it judges the
    // connection as it is at that moment.
    connect(btnBackup, &QPushButton::clicked, this, Guarded([] {
                if (!FileBackupRefused())
                    BackupLibraryAs();
            }));
    connect(choose, &QToolButton::clicked, this, Guarded([this] {
                FileDialogRequest request;
                request.title = QStringLiteral("选择待恢复的数据库文件");
                request.filter = QStringLiteral("vobn*.zel|vobn*.zel");
                request.folder = ProgramDir + QStringLiteral("backup");
                const QString file = FileDialogHook(request);
                // An empty result means that no file was chosen; a path already in the field then
                // stays.
                if (!file.isEmpty())
                    Edit2->setText(file);
            }));
    connect(btnRestore, &QPushButton::clicked, this, Guarded([this] { RestoreClick(); }));
}

// Runs the checks from the cheapest to the final question, and each one that fails leaves before
// RestoreLibrary is called. Only a completed restore closes the dialog.
void Tfrmbfhf::RestoreClick()
{
    if (FileBackupRefused())
        return;
    const QString file = Edit2->text().trimmed();
    // An empty field, a missing file or a folder ends the click without a message.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // The format is tested before the question, so the user is never asked to confirm a file that
    // cannot be opened as a library.
    if (!CanOpenLibraryFile(file)) {
        ShowMessageBox(QStringLiteral("无效的数据库格式，请确认!"), MessageIcon::Error);
        return;
    }
    if (!BackupQuestionHook(QStringLiteral("确认将选中的库件恢复到系统中吗?")))
        return;
    QString error;
    if (!RestoreLibrary(file, error)) {
        // The library stays as it was; the user learns why the restore did not happen.
        ShowMessageBox(QStringLiteral("数据库恢复失败，原库文件未改变：") + error, MessageIcon::Error);
        return;
    }
    ShowMessageBox(QStringLiteral("数据库文件") + LibraryFilePath()
                       + QStringLiteral("恢复成功! \r\n系统关闭后，请重新登录!"),
                   MessageIcon::Information);
    // The dialog is closed before the hook runs, since the hook may end the program.
    accept();
    RestoreDoneHook();
}

TfrmUpdateSystem::TfrmUpdateSystem(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdateSystem"));
    setWindowTitle(QStringLiteral("系统文件更新"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("系统导入/导出范围"), this);
    auto* g = new QHBoxLayout(group);
    chkDict = new QCheckBox(QStringLiteral("数据字典"), group);
    chkDict->setChecked(true);
    chkModules = new QCheckBox(QStringLiteral("模块数据表"), group);
    // Checked and disabled together: the user cannot clear it, so the handlers below pass true for
    // the modules as long as no code changes the box.
    chkModules->setChecked(true);
    chkModules->setEnabled(false);
    g->addWidget(chkDict);
    g->addWidget(chkModules);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    auto* import = new QPushButton(QStringLiteral("导入系统文件"), this);
    auto* exportButton = new QPushButton(QStringLiteral("导出系统文件"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(import);
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The boxes are read at the click, so each import or export uses the range chosen at that
    // time.
    connect(import, &QPushButton::clicked, this,
            Guarded([this] { UpdateFromSystemLibrary(chkModules->isChecked(), chkDict->isChecked()); }));
    connect(exportButton, &QPushButton::clicked, this,
            Guarded([this] { ExportSystemLibrary(chkModules->isChecked(), chkDict->isChecked()); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
