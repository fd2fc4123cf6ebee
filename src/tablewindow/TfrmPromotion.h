#pragma once
// The class chooser "班级调整处理" of the student functions: a drop-down list of classes with
// 确认 and 取消.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

class TfrmPromotion : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPromotion(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // 确认
    QPushButton* BitBtn2 = nullptr; // 取消
};

// Shows the chooser with the classes; on 确认 `chosen` receives the class shown in the list.
// Returns the dialog's result (QDialog::Accepted after 确认).
int ChooseClass(const QStringList& classes, QString& chosen);
