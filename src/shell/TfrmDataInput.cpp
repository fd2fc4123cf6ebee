/*
 * Imports rows from an Excel workbook into the modules whose titles match its sheet names. The two
 * steps share file_ and the check list: OpenImportWorkbook lists the matching titles, then stores
 * the path and enables btnImport; ImportCheckedModules opens that path again and hands the checked
 * titles to the global import function. Titles that come back as failed, or the text of an
 * exception, end up in one closing message.
 */
#include "shell/TfrmDataInput.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "shell/WorkbookImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

TfrmDataInput::TfrmDataInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDataInput"));
    setWindowTitle(QStringLiteral("数据导入"));
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("     数据导入"), this));
    CheckListBox1 = new QListWidget(this);
    layout->addWidget(CheckListBox1, 1);
    auto* row = new QHBoxLayout;
    chkAll = new QCheckBox(QStringLiteral("全选"), this);
    chkAll->setToolTip(QStringLiteral("全选/全清"));
    chkDelete = new QCheckBox(QStringLiteral("导入时清除原数据"), this);
    chkDelete->setToolTip(QStringLiteral("删除模块对应的原数据，再导入"));
    row->addWidget(chkAll);
    row->addWidget(chkDelete);
    layout->addLayout(row);
    progress = new QProgressBar(this);
    progress->hide();
    layout->addWidget(progress);
    auto* buttons = new QHBoxLayout;
    btnFile = new QPushButton(QStringLiteral("选择文件..."), this);
    btnFile->setToolTip(QStringLiteral("选择Excel文件,得到Excel中Sheet名字与模块名字相同的作为导入数据源"));
    // Choosing a file needs UserLevel 0. As btnImport stays disabled until a workbook has been
    // opened, the dialog's own buttons start no import at other levels.
    btnFile->setEnabled(session().UserLevel == 0);
    btnImport = new QPushButton(QStringLiteral("导入"), this);
    btnImport->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(btnFile);
    buttons->addWidget(btnImport);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    status = new QLabel(QStringLiteral("自动识别Excel文件中Sheet名称与模板名称相同作为导入数据源"), this);
    layout->addWidget(status);

    connect(chkAll, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < CheckListBox1->count(); ++i)
            CheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    connect(chkDelete, &QCheckBox::toggled, this, [](bool on) {
        if (on)
            ShowMessageBox(QStringLiteral("选择该选项，导入时将会删除模块对应的原数据。不确定可以先进行数据备份!"),
                           MessageIcon::Information, QStringLiteral("重要提示 "));
    });
    connect(btnFile, &QPushButton::clicked, this, Guarded([this] { OpenImportWorkbook(); }));
    connect(btnImport, &QPushButton::clicked, this, Guarded([this] { ImportCheckedModules(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDataInput::OpenImportWorkbook(const QString& file)
{
    // Import goes off first, so a cancelled file dialog, an unreadable workbook and one without a
    // matching sheet all return with it disabled.
    btnImport->setEnabled(false);
    QString chosen = file;
    if (chosen.isEmpty()) {
        FileDialogRequest request;
        request.title = QStringLiteral("选择Excel文件");
        request.filter = QStringLiteral("*.xls;*.xlsx|*.xls;*.xlsx");
        request.folder = ProgramDir;
        chosen = FileDialogHook(request);
        if (chosen.isEmpty())
            return;
    }
    CheckListBox1->clear();
    QStringList titles;
    try {
        auto book = zel::sources::openSourceFile(chosen);
        titles = WorkbookModuleTitles(*book, *DModule->ADOConnection);
    } catch (const std::exception& e) {
        ShowMessageBox(zel::sources::readErrorText(e, chosen), MessageIcon::Error);
        return;
    }
    for (const QString& t : titles) {
        auto* item = new QListWidgetItem(t, CheckListBox1);
        // A list item shows a check box only once it has a check state, so the state is set even
        // for unchecked.
        item->setCheckState(Qt::Unchecked);
    }
    if (titles.isEmpty()) {
        ShowMessageBox(QStringLiteral("选择的表中没有发现与模块名称相同的sheet，请检查!"), MessageIcon::Information);
        return;
    }
    // file_ changes only after titles were found, so while the button is enabled the path belongs
    // to the titles in the list.
    file_ = chosen;
    status->setText(chosen);
    btnImport->setEnabled(true);
}

void TfrmDataInput::ImportCheckedModules()
{
    QStringList titles;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            titles << CheckListBox1->item(i)->text();
    if (titles.isEmpty()) {
        ShowMessageBox(QStringLiteral("请先选中模块"), MessageIcon::Error, QStringLiteral("系统提示 "));
        return;
    }
    const QString question = chkDelete->isChecked() ? QStringLiteral("确定要删除后(不确定请先进行备份)再导入吗?")
                                                    : QStringLiteral("确定要导入数据吗?");
    if (!AskYesNo(question, QStringLiteral("系统提示 ")))
        return;
    QStringList failed;
    WorkbookFiles files;
    files.folder = QFileInfo(file_).absolutePath();
    // arg fills the lowest numbered marker first: the count replaces %1, then the path %2. With
    // the path last, a percent sign in a file name is not read as a marker.
    files.readOutside = [](int count, const QString& first) {
        return AskYesNo(QStringLiteral(
                            "导入的数据指向%1个工作簿所在文件夹以外的文件，第一个是：\n%2\n要把这些文件读入数据表吗？"
                            "（选“否”时这些字段留空）")
                            .arg(count)
                            .arg(QDir::toNativeSeparators(first)),
                        QStringLiteral("系统提示 "));
    };
    progress->setMaximum(int(titles.size()));
    progress->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The workbook opened for the list was local to OpenImportWorkbook, so the file is read
        // again here and must still exist under the same path.
        auto book = zel::sources::openSourceFile(file_);
        // The leading :: selects the free function; without it the name would find this method,
        // which takes no arguments, and the call would not compile.
        failed = ::ImportCheckedModules(
            *book, *DModule->ADOConnection, titles, chkDelete->isChecked(),
            [this](int done) {
                // With 4 checked titles the maximum is 4, and a done of 2 fills half the bar.
                // Processing events repaints it, while clicks and keys wait, so Import cannot be
                // pressed again during the run.
                progress->setValue(done);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            &files);
    } catch (const std::exception& e) {
        // An exception leaves failed unassigned, so this text becomes the sole entry of the
        // closing message. Catching it here also lets the code reach restoreOverrideCursor;
        // otherwise the wait cursor would stay.
        failed << zel::sources::readErrorText(e, file_);
    }
    QApplication::restoreOverrideCursor();
    progress->hide();
    if (failed.isEmpty())
        ShowMessageBox(QStringLiteral("数据导入完成!") + FilesReadText(files.read), MessageIcon::Information);
    else
        ShowMessageBox(QStringLiteral("以下模块的数据没有导入（原数据未改变）：\r\n")
                           + failed.join(QStringLiteral("\r\n")),
                       MessageIcon::Error);
}
