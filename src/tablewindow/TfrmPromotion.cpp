#include "tablewindow/TfrmPromotion.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPromotion::TfrmPromotion(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPromotion"));
    setWindowTitle(QStringLiteral("班级调整处理"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("要调整到的班级："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(160);
    row->addWidget(Label1);
    row->addWidget(ComboBox1, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("确认"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

int ChooseClass(const QStringList& classes, QString& chosen)
{
    TfrmPromotion dialog;
    dialog.ComboBox1->addItems(classes);
    const int result = dialog.exec();
    if (result == QDialog::Accepted)
        chosen = dialog.ComboBox1->currentText();
    return result;
}
