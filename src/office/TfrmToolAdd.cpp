/*
 * Collects a title and a program path or address in a modal dialog and returns them through the
 * reference arguments of EditToolEntry. Whether the title is empty decides between adding and
 * changing. A file picked with the browse button goes through takeFile, which fills the program
 * box and, if still needed, the title.
 */
#include "office/TfrmToolAdd.h"

#include "library/core/SlotGuard.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace zel;

TfrmToolAdd::TfrmToolAdd(const QString& title, const QString& program, bool showCategory, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmToolAdd"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(title.isEmpty() ? QStringLiteral("添加应用程序或网络资源")
                                   : QStringLiteral("修改应用程序或网络资源"));

    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtProgram = new QLineEdit(this);
    edtProgram->setObjectName(QStringLiteral("edtProgram"));
    edtProgram->setMinimumWidth(320);
    // When adding, a program passed by the caller is ignored and both boxes start empty.
    if (!title.isEmpty()) {
        edtTitle->setText(title);
        edtTitle->setReadOnly(true);
        edtProgram->setText(program);
    }
    btnBrowse = officeui::button(QStringLiteral("浏览..."), "btnBrowse", this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    cmbCategory = new QComboBox(Panel1);
    cmbCategory->setObjectName(QStringLiteral("cmbCategory"));
    auto* categoryLabel = new QLabel(QStringLiteral("所属类别(&C)"), Panel1);
    categoryLabel->setBuddy(cmbCategory);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(categoryLabel);
    panelLayout->addWidget(cmbCategory, 1);
    // Hiding the frame hides the label and the box together, and the layout then reserves no room
    // for them, which adjustSize below takes into account.
    Panel1->setVisible(showCategory);

    btnOk = officeui::button(QStringLiteral("确定"), "btnOk", this);
    btnOk->setDefault(true);
    btnCancel = officeui::button(QStringLiteral("取消"), "btnCancel", this);

    auto* titleLabel = new QLabel(QStringLiteral("标题(&T)"), this);
    titleLabel->setBuddy(edtTitle);
    auto* programLabel = new QLabel(QStringLiteral("程序名(&P)"), this);
    programLabel->setBuddy(edtProgram);
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(edtProgram, 1);
    programRow->addWidget(btnBrowse);
    auto* form = new QFormLayout;
    form->addRow(titleLabel, edtTitle);
    form->addRow(programLabel, programRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Panel1);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, Guarded([this] { btnBrowseClick(); }));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The size has to be final before the move, because the centre is computed from it: on an
    // available area of 1920 by 1040 at the origin, a 400 by 200 dialog goes to (959 - 199, 519 -
    // 99) = (760, 420).
    adjustSize();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmToolAdd::btnBrowseClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("增加实用程序"), QString(),
                                                      QStringLiteral("执行程序(*.exe);;其它(*)"));
    // A cancelled file dialog returns an empty name, and both boxes then keep their texts.
    if (!file.isEmpty())
        takeFile(file);
}

void TfrmToolAdd::takeFile(const QString& file)
{
    edtProgram->setText(QDir::toNativeSeparators(file));
    // A title already present is kept, which also covers the read-only title of an existing entry.
    // Only the last suffix is cut off: "tool.v2.exe" gives "tool.v2".
    if (edtTitle->text().isEmpty())
        edtTitle->setText(QFileInfo(file).completeBaseName());
}

// On cancel both arguments keep their values. After OK they receive the texts exactly as they
// stand in the boxes, neither trimmed nor checked.
int EditToolEntry(QString& title, QString& fileName, bool showCategory)
{
    TfrmToolAdd dialog(title, fileName, showCategory);
    if (dialog.exec() != QDialog::Accepted)
        return ModalResultCancel;
    title = dialog.edtTitle->text();
    fileName = dialog.edtProgram->text();
    return ModalResultOk;
}
