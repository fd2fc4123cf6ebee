/*
 * Shows a modal calculator that works out a fee from an income and one of two statuses. The
 * checked button's id carries the status: it selects the rates text and goes into the fee
 * calculation, both of which come from PartyFee.h. The constructor builds the controls, connects
 * them and then fills the rates label once by hand.
 */
#include "tablewindow/TfrmCacl.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "tablewindow/PartyFee.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace zel;

TfrmCacl::TfrmCacl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCacl"));
    setWindowTitle(QStringLiteral("党费计算器"));
    auto* box = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QHBoxLayout(RadioGroup1);
    status = new QButtonGroup(this);
    // The ids follow the order of the captions, 0 for 在职 and 1 for 离退休. Both click handlers
    // compare with 1, so a changed order would swap the rates.
    int id = 0;
    for (const char* caption : {"在职", "离退休"}) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), RadioGroup1);
        status->addButton(r, id++);
        radios->addWidget(r);
    }
    status->button(0)->setChecked(true);
    box->addWidget(RadioGroup1);
    box->addWidget(new QLabel(QStringLiteral("固定、经常性工资收入（税后）："), this));
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    box->addWidget(MaskEdit1);
    BitBtn1 = new QPushButton(QStringLiteral("计算"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    box->addWidget(BitBtn1);
    box->addWidget(new QLabel(QStringLiteral("应交党费："), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    box->addWidget(Edit1);
    comment = new QLabel(this);
    comment->setObjectName(QStringLiteral("comment"));
    box->addWidget(comment);
    connect(status, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    // idClicked reports clicks by the user and not setChecked, so the first rates text needs this
    // direct call. It comes after the button with id 0 is checked.
    RadioGroup1Click();
}

void TfrmCacl::RadioGroup1Click()
{
    comment->setText(PartyFeeRates(status->checkedId() == 1));
}

void TfrmCacl::BitBtn1Click()
{
    const auto fee = PartyFeeText(status->checkedId() == 1, MaskEdit1->text());
    // No result means that the income text was refused. The focus returns to the input, and the
    // fee shown before stays as it was.
    if (!fee) {
        ShowMessageBox(QStringLiteral("输入错误!"), MessageIcon::Warning);
        MaskEdit1->setFocus();
        return;
    }
    Edit1->setText(*fee);
}

void ShowPartyFeeCalculator(QWidget* parent)
{
    TfrmCacl dialog(parent);
    dialog.exec();
}
