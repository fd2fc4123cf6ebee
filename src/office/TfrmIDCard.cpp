/*
 * Takes an identity-card number typed by the user and shows what it encodes as read-only text. The
 * query button hands the number to IdCardInfo, which fills a report or rejects the input, and a
 * mismatch of the check character is put in front of the report.
 */
#include "office/TfrmIDCard.h"

#include "library/core/SlotGuard.h"
#include "library/records/IdCards.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

TfrmIDCard::TfrmIDCard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIDCard"));
    setWindowTitle(QStringLiteral("身份证信息验证查询系统"));
    resize(460, 300);

    auto* label = officeui::label(QStringLiteral("请输入18位身份证号："), "Label1", this);
    edtCard = new QLineEdit(this);
    edtCard->setObjectName(QStringLiteral("edtCard"));
    edtCard->setMaxLength(18);
    label->setBuddy(edtCard);
    btnQuery = officeui::button(QStringLiteral("查询"), "btnQuery", this);
    // As the default button it also runs when Enter is pressed in the number box.
    btnQuery->setDefault(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);

    auto* input = new QHBoxLayout;
    input->addWidget(label);
    input->addWidget(edtCard, 1);
    input->addWidget(btnQuery);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(input);
    layout->addWidget(Memo1, 1);

    connect(btnQuery, &QPushButton::clicked, this, Guarded([this] { btnQueryClick(); }));
}

void TfrmIDCard::btnQueryClick()
{
    QString report;
    if (IdCardInfo(edtCard->text(), report)) {
        // Brings the report to the same line ending as the warning that may be put before it.
        report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // A number whose check character disagrees with its digits is no valid number: said
        // first, above what the number would say.
        const QString typed = edtCard->text().trimmed();
        // The message quotes the 18th character with at(17), so this test may answer true only for
        // a trimmed number of 18 characters. The expected character is shown in upper case, an x
        // as X, while the typed one is quoted as entered.
        if (IdCardCheckCharacterWrong(typed))
            report.prepend(QStringLiteral("校验码错误：最后一位应为“%1”，输入的是“%2”，这个身份证号码无效！\n")
                               .arg(IdCardCheckCharacter(typed).toUpper())
                               .arg(typed.at(17)));
        Memo1->setPlainText(report);
    } else {
        // Replaces the whole text, so the report of an earlier number does not stay beside a
        // rejected one.
        Memo1->setPlainText(QStringLiteral("错误的省份证信息!"));
    }
}

void ShowIdCardCheck()
{
    TfrmIDCard dialog;
    dialog.exec();
}
