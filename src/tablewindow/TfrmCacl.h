#pragma once
// The party-fee calculator ("党费计算器").

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCacl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCacl(QWidget* parent = nullptr);

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* status = nullptr; // 0 在职, 1 离退休
    QLineEdit* MaskEdit1 = nullptr; // the income
    QPushButton* BitBtn1 = nullptr; // 计算
    QLineEdit* Edit1 = nullptr;     // the fee
    QLabel* comment = nullptr;      // the rates

    void RadioGroup1Click();
    void BitBtn1Click();
};

void ShowPartyFeeCalculator(QWidget* parent = nullptr);
