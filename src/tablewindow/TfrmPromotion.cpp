/*
 * Lets the user pick one class from a drop-down list in a modal dialog. The constructor builds the
 * widgets and ties the two buttons to accept and reject; ChooseClass fills the list, waits in
 * exec() and reads the choice back. `chosen` is written only after 确认, so after a cancel the
 * caller's old value stands.
 */
#include "tablewindow/TfrmPromotion.h"

#include "platform/ui/DialogButtons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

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
    const zel::ui::DialogButtons buttons = zel::ui::addDialogButtons(this, layout, QStringLiteral("确认"));
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

int ChooseClass(const QStringList& classes, QString& chosen)
{
    TfrmPromotion dialog;
    dialog.ComboBox1->addItems(classes);
    const int result = dialog.exec();
    // With an empty list nothing is selected, and 确认 then yields an empty string.
    if (result == QDialog::Accepted)
        chosen = dialog.ComboBox1->currentText();
    return result;
}
