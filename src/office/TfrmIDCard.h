#pragma once
// The identity-card check "身份证信息验证查询系统": what a number encodes, as IdCardInfo reports it.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmIDCard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIDCard(QWidget* parent = nullptr);

    QLineEdit* edtCard = nullptr;
    QPushButton* btnQuery = nullptr; // 查询
    QPlainTextEdit* Memo1 = nullptr;

    void btnQueryClick();
};
