/*
 * Exports the ticked modules to one Excel file, or makes an empty template for them. The
 * constructor fills the list with every module ticked; both export buttons share exportClick,
 * which asks, checks the selection and gets a file name before ExportModules does the work. Status
 * and progress come back through callbacks during the export. The file is opened only when the
 * export reports success.
 */
#include "dataview/TfrmExport.h"

#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "library/output/ModuleExport.h"
#include "platform/office/OfficeError.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zel {

TfrmExport::TfrmExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("数据导出"));
    auto* box = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("     数据导出"), this);
    QFont hf = heading->font();
    hf.setPointSize(hf.pointSize() + 6);
    hf.setBold(true);
    heading->setFont(hf);
    box->addWidget(heading);
    box->addWidget(new QLabel(QStringLiteral("导出数据列表："), this));
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    box->addWidget(CheckListBox1, 1);
    auto* options = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("全选"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("导出图片及附件"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setChecked(true);
    CheckBox2->setToolTip(QStringLiteral("系统中包含了图片及附件信息，将被导出到download目录中"));
    options->addWidget(CheckBox1);
    options->addWidget(CheckBox2);
    options->addStretch();
    box->addLayout(options);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    box->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setToolTip(QStringLiteral("数据导出到Excel文件中"));
    btnEmpty = new QPushButton(QStringLiteral("空表"), this);
    btnEmpty->setObjectName(QStringLiteral("btnEmpty"));
    btnEmpty->setToolTip(QStringLiteral("生成Excel空表格"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnExport, btnEmpty, btnClose})
        buttons->addWidget(b);
    box->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    box->addWidget(StatusBar1);

    // 全选 gives every item its own state.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // Runs only when the box changes state. Ticking a single item does not change the box, so
        // it can stay on while some items are off.
        for (int i = 0; i < CheckListBox1->count(); ++i)
            CheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    connect(btnExport, &QPushButton::clicked, this, Guarded([this] { exportClick(false); }));
    connect(btnEmpty, &QPushButton::clicked, this, Guarded([this] { exportClick(true); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    StatusBar1->showMessage(QStringLiteral("选择模块进行数据导出!"));
    // The list is empty until this call, which comes after the connections and goes through
    // RunGuarded like the clicks.
    RunGuarded([this] { LoadExportModules(); });
    resize(420, 460);
}

void TfrmExport::LoadExportModules()
{
    CheckListBox1->clear();
    // The qualifier picks the free function; the bare name would find this method.
    for (const QString& title : zel::LoadExportModules()) {
        // The list given as parent takes the item in and owns it.
        auto* item = new QListWidgetItem(title, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

QStringList TfrmExport::checkedTitles() const
{
    QStringList out;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            out << CheckListBox1->item(i)->text();
    return out;
}

bool TfrmExport::ExportModules(const QString& fileName, bool emptyTemplate)
{
    ModuleExportOptions options;
    options.emptyTemplate = emptyTemplate;
    options.withFiles = CheckBox2->isChecked();
    options.status = [this](const QString& s) { StatusBar1->showMessage(s); };
    options.progress = [this](int value, int maximum) {
        // A maximum of 0 would turn the bar into a busy indicator, so at least 1 is used and the
        // value is capped to it: value 3 of maximum 0 shows as 1 of 1, value 9 of 8 as 8 of 8.
        ProgressBar1->setMaximum(std::max(maximum, 1));
        ProgressBar1->setValue(std::min(value, std::max(maximum, 1)));
        // Lets the window repaint during the long call; user input is held back, so no click can
        // start a second export in the middle of the first.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ProgressBar1->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ExportModulesToExcel(checkedTitles(), fileName, options);
    QApplication::restoreOverrideCursor();
    ProgressBar1->hide();
    return ok;
}

void TfrmExport::exportClick(bool emptyTemplate)
{
    // The flag picks the question here, the name of the file below and the kind of export.
    const QString question = emptyTemplate ? QStringLiteral("确定要生成Excel空模板吗?")
                                           : QStringLiteral("确定要将选中模块的数据导出到Excel吗?");
    if (!AskYesNo(question, QStringLiteral("数据导出提示 ")))
        return;
    // Tested before a file name is asked for, so an empty selection never gets as far as the
    // output file.
    if (checkedTitles().isEmpty()) {
        ShowMessageBox(QStringLiteral("请选择要导出的模块。"), MessageIcon::Information);
        return;
    }
    QString file;
    // Only OfficeError is handled here, with its own text; other exceptions go up to the Guarded
    // wrapper of the button.
    try {
        file = NewOutputFile(emptyTemplate ? QStringLiteral("数据模板") : QStringLiteral("数据导出"),
                             QStringLiteral(".xlsx"));
    } catch (const zel::office::OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return;
    }
    if (ExportModules(file, emptyTemplate))
        OpenDocument(file);
}

void ShowDataExportWindow(QWidget* parent)
{
    // With neither a parent nor an active window the dialog simply has no parent. The caller waits
    // in exec until it is closed.
    TfrmExport dialog(parent ? parent : QApplication::activeWindow());
    dialog.exec();
}

} // namespace zel
