/*
 * Lets the user enter and try the FTP settings for template downloads, and shows the progress of a
 * download. The four edits hold the state: the constructor fills them from the stored settings,
 * Button1Click tries what is typed without saving it, and done saves it on the way out.
 * ShowDownloadProgress does not use this dialog; it returns a function for the downloading code to
 * call.
 */
#include "shell/TfrmDownload.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/output/FtpDocument.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace zel;

TfrmDownload::TfrmDownload(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(QStringLiteral("模板下载"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(13);
    setFont(f);
    auto* box = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Rows appear in the order of the calls below, so the port, Edit4, comes second despite its
    // number.
    auto edit = [this, form](const char* name, const QString& label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(label, e);
        return e;
    };
    Edit1 = edit("Edit1", QStringLiteral("主机地址"));
    Edit4 = edit("Edit4", QStringLiteral("端口"));
    Edit2 = edit("Edit2", QStringLiteral("用户名称"));
    Edit3 = edit("Edit3", QStringLiteral("密码"));
    Edit3->setEchoMode(QLineEdit::Password);
    box->addLayout(form);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    box->addWidget(Status);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    box->addWidget(ListBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("连接"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new QPushButton(QStringLiteral("关闭"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    box->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);

    const FtpSettings s = ReadFtpSettings();
    Edit1->setText(s.address);
    Edit4->setText(s.port);
    Edit2->setText(s.username);
    Edit3->setText(s.password);
    resize(333, 161);
}

void TfrmDownload::Button1Click()
{
    FtpSettings s;
    s.address = Edit1->text();
    s.port = Edit4->text();
    s.username = Edit2->text();
    s.password = Edit3->text();
    QStringList names;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FtpResult r = FtpListNames(s, &names);
    // Override cursors stack, so each needs its own restore. Doing it before the result is checked
    // covers both outcomes and gives the message box a normal pointer.
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        Status->clear();
        ShowMessageBox(r.error, MessageIcon::Warning);
        return;
    }
    ListBox1->clear();
    ListBox1->addItems(names);
    Status->setText(QStringLiteral("连接成功，服务器上有%1个文件。").arg(names.size()));
}

void TfrmDownload::FormClose()
{
    FtpSettings s;
    s.address = Edit1->text();
    s.port = Edit4->text();
    s.username = Edit2->text();
    s.password = Edit3->text();
    if (!WriteFtpSettings(s))
        ShowMessageBox(QStringLiteral("下载设置无法保存到设置文件。"), MessageIcon::Warning);
}

// The Close button, Escape and the title bar all end in done, so each of them stores the edits and
// none discards them. Saving comes first; when the write fails, FormClose shows a warning and the
// dialog still closes.
void TfrmDownload::done(int result)
{
    RunGuarded([this] { FormClose(); });
    QDialog::done(result);
}

void ShowTemplateDownload(QWidget* parent)
{
    TfrmDownload dialog(parent ? parent : QApplication::activeWindow());
    dialog.exec();
}

std::function<bool(qint64, qint64)> ShowDownloadProgress(const QString& fileName)
{
    // The range 0 to 0 shows a busy bar until a total is known. The returned function shares
    // ownership of the dialog, which lasts until the last copy of that function is gone.
    auto dialog = std::make_shared<QProgressDialog>(QStringLiteral("正在下载模板文件%1……").arg(fileName),
                                                    QStringLiteral("取消"), 0, 0, QApplication::activeWindow());
    dialog->setWindowTitle(QStringLiteral("模板下载"));
    dialog->setMinimumDuration(300);
    dialog->setWindowModality(Qt::WindowModal);
    return [dialog](qint64 done, qint64 total) {
        if (total > 0) {
            // QProgressDialog counts in int, so larger byte counts are capped: a total of
            // 3000000000 becomes 2147483647, and 1000000000 bytes done then show as about 47
            // percent.
            dialog->setMaximum(int(std::min<qint64>(total, INT_MAX)));
            dialog->setValue(int(std::min<qint64>(done, INT_MAX)));
        }
        // Delivers a pending Cancel click before wasCanceled is read, also when the total is
        // unknown and setValue is skipped.
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
}
