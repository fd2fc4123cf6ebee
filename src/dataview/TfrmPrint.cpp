/*
 * Builds the modal dialog for the output options and turns its controls into an OutputChoice. The
 * constructor lays out three range radios, three check boxes and the two closing buttons.
 * ShowOutputOptions runs the dialog on the stack and asks choice() for the result only after it
 * was accepted, so a cancelled dialog leaves the caller's struct as it was.
 */
#include "dataview/TfrmPrint.h"

#include "platform/ui/DialogButtons.h"

#include "library/output/TemplateOutput.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zel {

TfrmPrint::TfrmPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("输出选项"));
    auto* box = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("打印范围"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QVBoxLayout(RadioGroup1);
    range = new QButtonGroup(this);
    int id = 0;
    for (const char* caption : {"当前记录", "全部", "当前的N条记录"}) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), RadioGroup1);
        // The ids follow the caption order, 0 to 2, and selectedRange() hands them out as the
        // range, so reordering the captions changes the meaning of stored choices.
        range->addButton(r, id++);
        // id was already raised by addButton above, so 3 means the third radio (id 2), which
        // shares its line with the spin box for N.
        if (id == 3) {
            auto* line = new QHBoxLayout;
            line->addWidget(r);
            Edit1 = new QSpinBox(RadioGroup1);
            Edit1->setObjectName(QStringLiteral("Edit1"));
            Edit1->setRange(1, 100);
            Edit1->setValue(1);
            line->addWidget(Edit1);
            line->addStretch();
            radios->addLayout(line);
        } else {
            radios->addWidget(r);
        }
    }
    range->button(0)->setChecked(true);
    box->addWidget(RadioGroup1);
    CheckBox1 = new QCheckBox(QStringLiteral("直接打印"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("不生成预览文件，直接打印"));
    CheckBox2 = new QCheckBox(QStringLiteral("生成文件"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setToolTip(QStringLiteral("生成预览文件,不直接进行打印"));
    CheckBox2->setChecked(true);
    CheckBox3 = new QCheckBox(QStringLiteral("模板文件/套打"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setToolTip(QStringLiteral("模板用于数据交换"));
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3})
        box->addWidget(c);
    const zel::ui::DialogButtons buttons = zel::ui::addDialogButtons(this, box, QStringLiteral("确定"));
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmPrint::selectedRange() const
{
    // checkedId() is -1 when no radio is checked; that counts as range 0.
    return std::max(range->checkedId(), 0);
}

OutputChoice TfrmPrint::choice() const
{
    OutputChoice c;
    c.range = selectedRange();
    // N is copied for every range, not just range 2; the spin box keeps it within 1 to 100.
    c.recordCount = Edit1->value();
    // Direct printing and showing the document are opposites, hence the negation.
    c.showDocument = !CheckBox1->isChecked();
    c.formFields = CheckBox3->isChecked();
    return c;
}

bool ShowOutputOptions(QWidget* parent, OutputChoice& choice)
{
    TfrmPrint dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    return true;
}

} // namespace zel
