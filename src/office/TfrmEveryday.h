#pragma once
// The tip window "每日一帖": the tips of usys_everyday, paged forwards and backwards with
// wrapping, and the check box "启动时显示每日一帖" ([application] everyday), stored by "关闭(&C)".

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmEveryday : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEveryday(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr; // "你知道吗?"
    QLabel* lblHint = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;

    void step(int direction);
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTip();

    bool opened_ = false;
    QStringList tips_;
    int current_ = 0;
};
