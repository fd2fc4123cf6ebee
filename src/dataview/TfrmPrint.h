#pragma once
// The output options of the template outputs ("输出选项"): the range of records, direct
// printing and the overprint of a template's form fields.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zel {

struct OutputChoice;

class TfrmPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrint(QWidget* parent = nullptr);

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* range = nullptr;  // ids 0 当前记录, 1 全部, 2 当前的N条记录
    QSpinBox* Edit1 = nullptr;      // the N of 当前的N条记录 (1 to 100; with UpDown1)
    QCheckBox* CheckBox1 = nullptr; // 直接打印
    QCheckBox* CheckBox2 = nullptr; // 生成文件
    QCheckBox* CheckBox3 = nullptr; // 模板文件/套打
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    int selectedRange() const;
    // The range, the N, whether the documents are shown and the overprint, as the dialog holds them.
    OutputChoice choice() const;
};

// Shows the dialog modally: true after 确定, with the dialog's choices in `choice`; false after
// 取消, changing nothing.
bool ShowOutputOptions(QWidget* parent, OutputChoice& choice);

} // namespace zel
