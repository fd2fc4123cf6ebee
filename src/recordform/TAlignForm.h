#pragma once
// "排列对象": lines the selected controls of the page being designed up with the first one, and
// gives them one width and one height. Nothing changes until 确定, and then only when both sizes
// asked for are whole numbers of at least 1.

#include "recordform/core/AlignRules.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TAlignForm : public QDialog {
    Q_OBJECT
public:
    // The selection in its order (the first is the reference); `refresh` runs after the controls
    // moved or changed size (the handles follow them).
    explicit TAlignForm(const QList<QWidget*>& selection, std::function<void()> refresh = {},
                        QWidget* parent = nullptr);

    void FormActivate();
    void OKButtonClick();
    // The choices as the dialog shows them.
    zel::form::AlignChoice choice() const;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* hNoChange = nullptr;
    QRadioButton* hLeftSides = nullptr;
    QRadioButton* hCenters = nullptr;
    QRadioButton* hRightSides = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* vNoChange = nullptr;
    QRadioButton* vTops = nullptr;
    QRadioButton* vCenters = nullptr;
    QRadioButton* vBottoms = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* WidthItems = nullptr; // 0 保持不变, 1 宽度
    QLineEdit* Edit1 = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    QButtonGroup* HeightItems = nullptr; // 0 保持不变, 1 高度
    QLineEdit* Edit2 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected controls that still exist, in order.
    QList<QWidget*> liveSelection() const;

    QList<QPointer<QWidget>> selection_;
    std::function<void()> refresh_;
    bool activated_ = false;
};
