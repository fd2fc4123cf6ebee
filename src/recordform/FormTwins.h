#pragma once
// What the twins of the record form have of their own around the engine: the design twin's title
// panel ("【<title>】模块窗体设计" with 关闭 and 说明) and its explanation panel.

#include <QObject>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TfrmMdiChildNew;

class FormTwins : public QObject {
    Q_OBJECT
public:
    explicit FormTwins(TfrmMdiChildNew& form);

    // Builds the parts the form's configuration asks for.
    void install();

    void SpeedButton1Click(); // 关闭
    void btnDetailClick();    // 说明: shows or hides the explanation panel

    QWidget* PanelTop = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* TitleCaption = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* btnDetail = nullptr;
    QWidget* PanelSM = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

private:
    void buildTitlePanel();

    TfrmMdiChildNew& form_;
};
